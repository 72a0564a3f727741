/*
 * Passes a download's progress to the meter and reads its figures back for QML. Both setters share
 * one changed() signal, since the percentage, fill and caption depend on the received and total
 * amounts together.
 */
#include "app/pieces/download_samples.h"

#include "app/pieces/piece_rules.h"
#include "app/state/changed_value.h"

namespace ondrika {

DownloadSamples::DownloadSamples(QObject* parent) : QObject(parent) {}

void DownloadSamples::setReceived(qint64 received) {
    if (!changeValue(received_, received)) return;
    // The value the meter is made with is not a sample: its time says nothing about the speed.
    if (complete_) meter_.record(PieceRules::now(), received);
    Q_EMIT changed();
}

void DownloadSamples::setTotal(qint64 total) {
    // A new total adds no sample; the time left is worked out afresh from those already recorded.
    if (changeValue(total_, total)) Q_EMIT changed();
}

int DownloadSamples::percent() const {
    return static_cast<int>(DownloadMeter::percent(received_, total_));
}

double DownloadSamples::fraction() const {
    return DownloadMeter::fraction(received_, total_);
}

QString DownloadSamples::timeLeft() const {
    const auto left = meter_.timeLeft(received_, total_);
    // No estimate reaches QML as an empty string.
    return left ? QString::fromStdString(*left) : QString();
}

QString DownloadSamples::caption() const {
    return QString::fromStdString(DownloadMeter::caption(received_, total_, meter_.timeLeft(received_, total_)));
}

}  // namespace ondrika
