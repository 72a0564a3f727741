#include "app/design/links.h"

#include <QtCore/QMetaObject>

#include "app/state/changed_value.h"

namespace ondrika {

Links::Links(QObject* parent) : QObject(parent) {}

void Links::setOpener(QObject* opener) {
    if (changeValue(opener_, opener)) Q_EMIT openerChanged();
}

bool Links::isOpenable(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool Links::open(const QUrl& url) const {
    if (!opener_ || !isOpenable(url)) return false;
    return QMetaObject::invokeMethod(opener_.data(), "open", Q_ARG(QUrl, url));
}

}  // namespace ondrika
