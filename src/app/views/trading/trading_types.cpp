#include "app/views/trading/trading_types.h"

#include <QtQml/QQmlEngine>

#include "app/presenters/trading/buy_panel.h"
#include "app/presenters/trading/sell_panel.h"

namespace ondrika {

void registerTradingTypes() {
    qmlRegisterType<BuyPanel>("Ondrika.State", 1, 0, "BuyPanel");
    qmlRegisterType<SellPanel>("Ondrika.State", 1, 0, "SellPanel");
}

}  // namespace ondrika
