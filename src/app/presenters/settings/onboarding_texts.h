#pragma once

#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include "app/presenters/shared/followed_state.h"
#include "app/state/model_status.h"

namespace ondrika {

class AppState;

// The first-run sheet's wording, by the built-in AI's status: it never promises a download that
// cannot happen on this computer.
namespace OnboardingTexts {

bool done(const ModelStatus& status);           // the step's check mark: the model is ready
std::string stepTitle(const ModelStatus& status);
std::string footer(const ModelStatus& status);

}  // namespace OnboardingTexts

// The sheet over the state: its texts follow the model status; Start records that the sheet was
// seen and lowers it.
class OnboardingPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    Q_MOC_INCLUDE("app/state/app_state.h")
    Q_PROPERTY(bool done READ done NOTIFY textsChanged)
    Q_PROPERTY(QString stepTitle READ stepTitle NOTIFY textsChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY textsChanged)

public:
    explicit OnboardingPresenter(QObject* parent = nullptr) : QObject(parent) {}

    AppState* state() const { return state_; }
    void setState(AppState* state);
    bool done() const;
    QString stepTitle() const;
    QString footer() const;

    // Saves onboardingDone and lowers the state's flag, which closes the sheet.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void stateChanged();
    void textsChanged();

private:
    ModelStatus status() const;

    FollowedState state_;
};

}  // namespace ondrika
