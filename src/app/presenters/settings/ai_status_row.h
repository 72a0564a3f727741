#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include "app/presenters/shared/followed_state.h"
#include "app/state/model_status.h"

namespace ondrika {

class AppState;

// The row that tells where the built-in AI stands and offers the one action that moves it on.
namespace AIStatusForms {

// What the row shows for one status.
struct Form {
    std::string kind;    // the status: "notInstalled", "downloading", "paused", "ready", "engineMissing",
                         // "checking", "tooSmall"
    std::string text;    // the line shown; the meter's title while downloading
    std::string action;  // "Download now", "Pause", "Resume download", or empty for none
    std::string tint;    // "positive", "caution", "muted" or "text"
    std::int64_t received = 0;  // downloading: bytes so far
    std::int64_t total = 0;     // downloading: the model's size
    friend bool operator==(const Form&, const Form&) = default;
};

// The row for a status on a computer with `ramGB` of memory; Pause only when `detailed`. A
// missing engine names ONDRIKA_LLAMA_SERVER and the places the program is looked for.
Form form(const ModelStatus& status, std::int64_t ramGB, bool detailed,
          const std::vector<std::filesystem::path>& engineCandidates);

}  // namespace AIStatusForms

// The row over the state: follows its model status and starts, pauses or resumes the download.
class AIStatusRowPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(ondrika::AppState* state READ state WRITE setState NOTIFY stateChanged)
    Q_MOC_INCLUDE("app/state/app_state.h")
    Q_PROPERTY(bool detailed READ detailed WRITE setDetailed NOTIFY detailedChanged)
    Q_PROPERTY(QString kind READ kind NOTIFY formChanged)
    Q_PROPERTY(QString text READ text NOTIFY formChanged)
    Q_PROPERTY(QString action READ action NOTIFY formChanged)
    Q_PROPERTY(QString tint READ tint NOTIFY formChanged)
    Q_PROPERTY(double received READ received NOTIFY formChanged)
    Q_PROPERTY(double total READ total NOTIFY formChanged)

public:
    explicit AIStatusRowPresenter(QObject* parent = nullptr);

    AppState* state() const { return state_; }
    void setState(AppState* state);
    bool detailed() const { return detailed_; }
    void setDetailed(bool detailed);

    const AIStatusForms::Form& form() const { return form_; }
    QString kind() const { return QString::fromStdString(form_.kind); }
    QString text() const { return QString::fromStdString(form_.text); }
    QString action() const { return QString::fromStdString(form_.action); }
    QString tint() const { return QString::fromStdString(form_.tint); }
    double received() const { return static_cast<double>(form_.received); }
    double total() const { return static_cast<double>(form_.total); }

    // The action's button: download or resume, or pause a running download.
    Q_INVOKABLE void act();

Q_SIGNALS:
    void stateChanged();
    void detailedChanged();
    void formChanged();

private:
    void update();

    FollowedState state_;
    bool detailed_ = false;
    std::int64_t ramGB_ = 0;
    AIStatusForms::Form form_;
};

}  // namespace ondrika
