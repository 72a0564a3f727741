#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "app/presenters/shared/download_meter.h"

namespace ondrika {

// The download meter's arithmetic as the DownloadMeter piece reads it: it records `received`
// at every change after the first value, on the frame clock's time, and gives the percentage,
// the bar's fill and the caption with the time left.
class DownloadSamples : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(qint64 received READ received WRITE setReceived NOTIFY changed)
    Q_PROPERTY(qint64 total READ total WRITE setTotal NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString timeLeft READ timeLeft NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY changed)

public:
    explicit DownloadSamples(QObject* parent = nullptr);

    qint64 received() const { return received_; }
    void setReceived(qint64 received);
    qint64 total() const { return total_; }
    void setTotal(qint64 total);
    int percent() const;
    double fraction() const;
    QString timeLeft() const;
    QString caption() const;
    int sampleCount() const { return static_cast<int>(meter_.samples().size()); }

    void classBegin() override {}
    void componentComplete() override { complete_ = true; }

Q_SIGNALS:
    void changed();

private:
    bool complete_ = false;
    qint64 received_ = 0;
    qint64 total_ = 0;
    DownloadMeter meter_;
};

}  // namespace ondrika
