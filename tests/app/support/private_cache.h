#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QTemporaryDir>

namespace ondrika::testing {

// Points the program's cache folder (pasted pictures, market pictures) at a folder of its own for
// as long as this lives, so that a test program neither touches the user's cache nor clears what
// another test program, running beside it, has just written there.
class PrivateCache {
public:
    PrivateCache() {
        if (folder_.isValid()) qputenv("XDG_CACHE_HOME", folder_.path().toUtf8());
    }

private:
    QTemporaryDir folder_;
};

}  // namespace ondrika::testing
