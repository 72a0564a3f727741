#pragma once

#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <string>

#include "core/models/market.h"
#include "core/util/clock.h"

// Markets for the screens and tests of the shared pieces, as QML receives them.
namespace ondrika::testing::PieceMarkets {

Market politics();
Market crypto();
Market sports();
// A Kalshi game whose ticker is dated on the New York day of `now`, with no status or start time.
Market kalshiGameOn(TimePoint now);
Market withStatus(GameStatus status);

QVariant toQml(const Market& market);
// A live analysis reading twelve sources, 14 s into a render, for the progress card's page.
QVariant readingAnalysis();
// The markets the pieces gallery names: politics, crypto, sports, liveGame, endedGame, gameToday.
QVariantMap galleryProperties();

}  // namespace ondrika::testing::PieceMarkets
