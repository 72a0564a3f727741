#pragma once

#include <QtCore/QObject>
#include <QtCore/QUrl>

namespace ondrika {

// Opens web pages outside the application (in the user's browser). The design kit's `Links` and
// the state hand every address here; only what the core takes for a web address (an absolute
// http or https address with a host, written with URL characters only) is passed on, so text from
// outside cannot make a click open a local file or start a custom handler. The program's form
// opens on the desktop (DesktopOpener, above this library, where drawing is allowed); tests record.
class Opener : public QObject {
    Q_OBJECT

public:
    explicit Opener(QObject* parent = nullptr);

    // Whether `url` would be passed on.
    static bool accepts(const QUrl& url);
    // Hands `url` on; false (and nothing opened) when it is refused or could not be handed on.
    Q_INVOKABLE bool open(const QUrl& url);

protected:
    // Opens an address that passed the check; false when that failed.
    virtual bool deliver(const QUrl& url) = 0;
};

}  // namespace ondrika
