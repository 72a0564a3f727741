#include "app/views/tray/tray_types.h"

#include <QtQml/QQmlEngine>

#include "app/state/app_state.h"
#include "app/presenters/tray/menu_bar_presenter.h"

namespace ondrika {

void registerTrayTypes() {
    qmlRegisterType<MenuBarPresenter>("Ondrika.State", 1, 0, "MenuBarPresenter");
}

}  // namespace ondrika
