#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

namespace ondrika::testing {

// Stands in for the application's link opener: remembers every address it is asked to open.
class RecordingOpener : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void open(const QUrl& url) { opened.append(url); }

    QList<QUrl> opened;
};

}  // namespace ondrika::testing
