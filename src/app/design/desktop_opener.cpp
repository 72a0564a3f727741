/*
 * Hands addresses to the desktop through QDesktopServices and returns its answer unchanged.
 */
#include "app/design/desktop_opener.h"

#include <QtGui/QDesktopServices>

namespace ondrika {

bool DesktopOpener::deliver(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace ondrika
