#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ondrika {

// The desktop's reduce-motion wish. Linux has no single accessibility switch for it; GNOME and
// the desktops that share its settings turn animations off with the key "enable-animations" of
// the schema "org.gnome.desktop.interface". Without that schema motion is never reduced.
// The value follows changes of the key while the application runs.
class DesktopMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    static DesktopMotion& instance();
    static DesktopMotion* create(QQmlEngine*, QJSEngine*);
    ~DesktopMotion() override;

    bool reduceMotion() const { return reduce_; }

Q_SIGNALS:
    void reduceMotionChanged();

private:
    DesktopMotion();
    void read();

    struct Settings;
    Settings* settings_ = nullptr;
    bool reduce_ = false;
};

}  // namespace ondrika
