#include "app/views/bigmoney/bigmoney_types.h"

#include <QtQml/qqml.h>

#include "app/state/app_state.h"
#include "app/presenters/bigmoney/big_money.h"
#include "app/presenters/bigmoney/copy_card.h"

namespace ondrika {

void registerBigmoneyTypes() {
    qmlRegisterType<BigMoney>("Ondrika.State", 1, 0, "BigMoney");
    qmlRegisterType<CopyCard>("Ondrika.State", 1, 0, "CopyCard");
}

}  // namespace ondrika
