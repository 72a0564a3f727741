#include "app/views/research/research_types.h"

#include <QtQml/QQmlEngine>

#include "app/presenters/research/research_sheet.h"

namespace ondrika {

void registerResearchTypes() {
    qmlRegisterType<ResearchSheet>("Ondrika.State", 1, 0, "ResearchSheet");
}

}  // namespace ondrika
