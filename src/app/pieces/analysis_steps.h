#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "app/state/navigation.h"

namespace ondrika {

class AppState;

// What the progress card of a running analysis shows, worked out from the live analysis: the
// steps reached with their times, the step under way and the five segments. With a `state` it
// follows the state's live analysis; without one it shows the `live` value it is given (a
// QVariant holding a LiveAnalysis). stop() ends the run through the state, as the card's Stop
// button and its shortcut do.
class AnalysisSteps : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QVariant live READ live WRITE setLive NOTIFY changed)
    Q_PROPERTY(bool marketFound READ marketFound NOTIFY changed)
    Q_PROPERTY(QVariant market READ market NOTIFY changed)
    Q_PROPERTY(QString marketKey READ marketKey NOTIFY changed)
    Q_PROPERTY(QDateTime started READ started NOTIFY changed)
    Q_PROPERTY(int currentId READ currentId NOTIFY changed)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY changed)
    Q_PROPERTY(QString currentDetail READ currentDetail NOTIFY changed)
    Q_PROPERTY(QVariantList finished READ finished NOTIFY changed)
    Q_PROPERTY(QStringList segments READ segments NOTIFY changed)

public:
    explicit AnalysisSteps(QObject* parent = nullptr);

    QObject* state() const;
    void setState(QObject* state);
    QVariant live() const;
    void setLive(const QVariant& live);

    bool marketFound() const;
    QVariant market() const;
    QString marketKey() const;
    QDateTime started() const;
    int currentId() const;
    // The current step's title with its ellipsis: "Finding the market…".
    QString currentTitle() const;
    QString currentDetail() const;
    // One map per finished step: `id`, `done` (the line) and `duration` ("2.3 s").
    QVariantList finished() const;
    // "done", "active" or "pending" for the segments 0 to 4.
    QStringList segments() const;

    Q_INVOKABLE void stop() const;

Q_SIGNALS:
    void stateChanged();
    void changed();

private:
    void follow();

    QPointer<AppState> state_;
    QMetaObject::Connection following_;
    std::optional<LiveAnalysis> live_;
};

}  // namespace ondrika
