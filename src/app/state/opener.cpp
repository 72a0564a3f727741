#include "app/state/opener.h"

#include "core/util/web_address.h"

namespace ondrika {

Opener::Opener(QObject* parent) : QObject(parent) {}

bool Opener::accepts(const QUrl& url) {
    // The address as it would be handed on: encoded, so the check sees exactly what leaves.
    return url.isValid() && isWebAddress(url.toEncoded().toStdString());
}

bool Opener::open(const QUrl& url) {
    if (!accepts(url)) return false;
    return deliver(url);
}

}  // namespace ondrika
