#include "app/views/report/report_types.h"

#include <QtQml/QQmlEngine>

#include "app/presenters/report/report_presenter.h"

namespace ondrika {

void registerReportTypes() {
    qmlRegisterType<ReportPresenter>("Ondrika.State", 1, 0, "ReportPresenter");
}

}  // namespace ondrika
