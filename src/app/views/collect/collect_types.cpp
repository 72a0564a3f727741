#include "app/views/collect/collect_types.h"

#include <QtQml/qqml.h>

#include "app/state/app_state.h"
#include "app/presenters/collect/collect_panel.h"
#include "app/presenters/collect/winnings_card.h"

namespace ondrika {

void registerCollectTypes() {
    qmlRegisterType<CollectPanel>("Ondrika.State", 1, 0, "CollectPanelController");
    qmlRegisterType<WinningsCard>("Ondrika.State", 1, 0, "WinningsCardPresenter");
}

}  // namespace ondrika
