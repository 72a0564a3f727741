#include "app/views/bigmoney/bigmoney_types.h"

#include <QtQml/qqml.h>

#include "app/state/app_state.h"
#include "app/state/big_money.h"
#include "app/state/copy_card.h"

namespace ondrika {

void registerBigmoneyTypes() {
    qmlRegisterType<BigMoney>("Ondrika.State", 1, 0, "BigMoney");
    qmlRegisterType<CopyCard>("Ondrika.State", 1, 0, "CopyCard");
}

}  // namespace ondrika
