#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

namespace ondrika {

// Where a click on a web address goes. Pieces never open anything themselves: they hand the
// address to the one opener the application's root installs here (any object with an invokable
// `open(QUrl)`). Only http and https addresses are passed on; every other scheme (file:, custom
// handlers, javascript:) is refused, so text from outside cannot make a click run something local.
class Links : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* opener READ opener WRITE setOpener NOTIFY openerChanged)

public:
    explicit Links(QObject* parent = nullptr);

    QObject* opener() const { return opener_; }
    void setOpener(QObject* opener);

    // Whether a piece may offer `url` as a link at all.
    Q_INVOKABLE static bool isOpenable(const QUrl& url);
    // Hands `url` to the opener; false (and nothing opened) when it is refused or no opener is set.
    Q_INVOKABLE bool open(const QUrl& url) const;

Q_SIGNALS:
    void openerChanged();

private:
    QPointer<QObject> opener_;
};

}  // namespace ondrika
