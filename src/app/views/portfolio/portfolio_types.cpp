#include "app/views/portfolio/portfolio_types.h"

#include <QtQml/qqml.h>

#include "app/state/app_state.h"
#include "app/presenters/portfolio/portfolio_presenter.h"
#include "app/presenters/portfolio/track_record_presenter.h"
#include "app/presenters/portfolio/wallet_panel.h"

namespace ondrika {

void registerPortfolioTypes() {
    qmlRegisterType<PortfolioPresenter>("Ondrika.State", 1, 0, "PortfolioPresenter");
    qmlRegisterType<WalletPanel>("Ondrika.State", 1, 0, "WalletPanelPresenter");
    qmlRegisterType<TrackRecordPresenter>("Ondrika.State", 1, 0, "TrackRecordPresenter");
}

}  // namespace ondrika
