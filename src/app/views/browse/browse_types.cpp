#include "app/views/browse/browse_types.h"

#include <QtQml/QQmlEngine>

#include "app/presenters/browse/explore_presenter.h"
#include "app/presenters/browse/mistakes_presenter.h"
#include "app/presenters/browse/picks_presenter.h"

namespace ondrika {

void registerBrowseTypes() {
    qmlRegisterType<ExplorePresenter>("Ondrika.State", 1, 0, "ExplorePresenter");
    qmlRegisterType<PicksPresenter>("Ondrika.State", 1, 0, "PicksPresenter");
    qmlRegisterType<MistakesPresenter>("Ondrika.State", 1, 0, "MistakesPresenter");
}

}  // namespace ondrika
