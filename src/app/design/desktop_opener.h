#pragma once

#include "app/state/opener.h"

namespace ondrika {

// The program's opener: web pages go to the desktop's default browser.
class DesktopOpener final : public Opener {
    Q_OBJECT

public:
    using Opener::Opener;

protected:
    bool deliver(const QUrl& url) override;
};

}  // namespace ondrika
