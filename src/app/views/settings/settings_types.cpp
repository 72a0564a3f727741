#include "app/views/settings/settings_types.h"

#include <QtQml/qqml.h>

#include "app/state/app_state.h"

#include "app/presenters/settings/ai_status_row.h"
#include "app/presenters/settings/onboarding_texts.h"
#include "app/presenters/settings/settings_presenter.h"

namespace ondrika {

void registerSettingsTypes() {
    qmlRegisterType<SettingsPresenter>("Ondrika.State", 1, 0, "SettingsPresenter");
    qmlRegisterType<AIStatusRowPresenter>("Ondrika.State", 1, 0, "AIStatusRowPresenter");
    qmlRegisterType<OnboardingPresenter>("Ondrika.State", 1, 0, "OnboardingPresenter");
}

}  // namespace ondrika
