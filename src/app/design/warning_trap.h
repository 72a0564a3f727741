#pragma once

#include <QtCore/QStringList>

namespace ondrika {

// Collects every warning Qt and QML print while it lives (binding errors, unknown
// properties, failed loads, console.warn), still passing them on to the previous handler.
// Traps nest; the innermost one collects. Renders and screen tests fail on what it caught.
class WarningTrap {
public:
    WarningTrap();
    ~WarningTrap();
    WarningTrap(const WarningTrap&) = delete;
    WarningTrap& operator=(const WarningTrap&) = delete;

    QStringList warnings() const;
    void clear();

    struct State;  // what the message handler fills

private:
    State* state_;
};

}  // namespace ondrika
