// Market pictures and the other market pieces on screen: the symbol by topic, pictures loaded
// from the fake world through the picture network, and addresses that are never fetched.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <filesystem>

#include "app/design/icons.h"
#include "app/pieces/picture_network.h"
#include "app/support/loaded_screen.h"
#include "app/support/piece_markets.h"
#include "app/support/tooltip_check.h"
#include "support/fake_world.h"
#include "support/fixtures.h"
#include "support/scoped_env.h"
#include "support/time_at.h"

namespace ondrika {
namespace {

using testing::PieceMarkets::toQml;

// Draws the market pieces in a LoadedScreen and checks pixels, visibility and the picture's
// reported status. The picture tests share a fixture with a temporary cache folder, a fake world
// that answers picture requests, and one screen at a time. They put an address into a market with
// show(), then wait in settles() until the status leaves loading. A test that must see the loading
// state takes a hold on the world's articles service first and releases it after looking. The
// badge, tag and symbol tests build their screens directly from properties.
const QByteArray thumb = "MarketThumb { size: 40 }";

// MarketPicture.Status as QML reads it.
enum Status { none, loading, ready, failed };

// The status comes back as a plain int, so the enumerators above must stay in the order QML
// numbers them: none 0, loading 1, ready 2, failed 3.
int statusOf(const testing::LoadedScreen& screen) {
    return screen.find("picture").property("status").toInt();
}

TEST(MarketPieces, aThumbWithoutAPictureShowsItsSubjectsSymbolOnTheRaisedFill) {
    struct Case {
        Market market;
        const char* symbol;
    };
    // The category is taken away and the question replaced, so neither points to a topic and the
    // thumb has to fall back to chart.bar.
    Market plain = testing::PieceMarkets::politics();
    plain.category.reset();
    plain.question = "Will it rain in Lisbon on Sunday?";
    const Case cases[] = {
        {testing::PieceMarkets::crypto(), "bitcoinsign.circle"},
        {testing::PieceMarkets::politics(), "building.columns"},
        {testing::PieceMarkets::sports(), "sportscourt"},
        {plain, "chart.bar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        testing::LoadedScreen screen(thumb, {60, 60}, {{"market", toQml(c.market)}});
        auto& symbol = screen.find("symbol");
        EXPECT_EQ(symbol.property("text").toString(), QString(QChar(*IconMap::glyph(c.symbol))));
        // The symbol's size follows the thumb's: 0.42 * 40 is 16.8, which rounds to 17 pixels.
        EXPECT_EQ(symbol.property("font").value<QFont>().pixelSize(), qRound(0.42 * 40));
        EXPECT_EQ(screen.find("fallback").property("color").value<QColor>(), QColor(35, 39, 45));
        EXPECT_TRUE(screen.find("fallback").isVisible());
    }
}

class PicturesFromTheWorld : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a cache folder of its own.
    void SetUp() override { ASSERT_TRUE(cache_.isValid()); }

    // Waits for the thumb's load to end; the network answers on the event loop.
    static bool settles(const testing::LoadedScreen& screen) {
        // qWaitFor runs the event loop until the condition holds, or returns false after 10
        // seconds. Every status but loading ends the wait, none and failed included, so callers
        // still have to check which one they got.
        return QTest::qWaitFor([&] { return statusOf(screen) != loading; }, 10000);
    }
    // The reference points into screen_ and dies with the next call, which is why the loops below
    // take a new one on each pass.
    testing::LoadedScreen& show(const std::string& address) {
        Market market = testing::PieceMarkets::crypto();
        market.imageURL = address;
        screen_.reset();  // one screen, and so one animation stepper, at a time
        screen_ = std::make_unique<testing::LoadedScreen>(thumb, QSize{60, 60}, QVariantMap{{"market", toQml(market)}});
        return *screen_;
    }

    // The order of these members matters. The cache path must exist before cacheHome_ reads it,
    // and destruction runs backwards, so the screen goes before the world that answers it and the
    // folder it caches in.
    QTemporaryDir cache_;
    testing::ScopedEnv cacheHome_{"XDG_CACHE_HOME", cache_.path().toUtf8().constData()};
    testing::FakeWorld world_{std::filesystem::path(ONDRIKA_FIXTURES_DIR) / "world", testing::at("2026-12-15T10:00:00Z")};
    std::unique_ptr<testing::LoadedScreen> screen_;
};

TEST_F(PicturesFromTheWorld, aPictureLoadsIntoTheSquareAndTheSymbolGoes) {
    // The picture's answer waits until the test has seen the symbol stand in for it.
    const auto held = world_.hold(testing::FakeWorld::Service::articles);
    auto& screen = show(world_.pictureURL("market.png"));
    // A held answer proves that the request has reached the world. Only then does the loading
    // status below mean a picture under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->kept() == 1; }, 10000)) << "the picture is asked for";
    screen.settle();
    EXPECT_EQ(statusOf(screen), loading);
    EXPECT_TRUE(screen.find("fallback").isVisible()) << "the symbol shows while the picture loads";
    // The release has to come before settles(), since the status stays at loading for as long as
    // the answer is held.
    held->release();
    ASSERT_TRUE(settles(screen));
    EXPECT_EQ(statusOf(screen), ready);
    EXPECT_FALSE(screen.find("fallback").isVisible());
    EXPECT_EQ(world_.articles().requests("/pictures/market.png").size(), 1u);
    const QImage image = screen.render();
    // Pixel (6, 6) lies far enough inside the 40 pixel thumb to miss the rounding of its corner,
    // while (0, 0) lies outside the curve and shows what is behind the thumb.
    EXPECT_EQ(QColor(image.pixel(6, 6)), QColor(126, 240, 201)) << "the picture's first square";
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(15, 17, 20)) << "cut by the rounded corner";
}

// Nothing is kept between appearances: a thumb shown again draws its symbol, not the picture it
// showed before, until the picture has come again.
TEST_F(PicturesFromTheWorld, aThumbShownAgainDrawsItsSymbolUntilThePictureComesAgain) {
    auto& screen = show(world_.pictureURL("market.png"));
    ASSERT_TRUE(settles(screen));
    ASSERT_EQ(statusOf(screen), ready);
    const QColor picture(126, 240, 201), raised(35, 39, 45);
    ASSERT_EQ(QColor(screen.render().pixel(6, 6)), picture);

    // The hold is taken only after the first load has ended, so the one answer it keeps belongs to
    // the second appearance.
    const auto held = world_.hold(testing::FakeWorld::Service::articles);
    screen.root().setVisible(false);
    // Settling between the two changes lets the hiding take effect by itself before the thumb is
    // shown again.
    screen.settle();
    screen.root().setVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->kept() == 1; }, 10000)) << "the picture is asked for again";
    screen.settle();
    EXPECT_EQ(statusOf(screen), loading);
    // The status alone would not prove this: a thumb could report loading and still draw its old
    // image.
    EXPECT_EQ(QColor(screen.render().pixel(6, 6)), raised) << "the symbol's fill, not the picture shown before";
    held->release();
    ASSERT_TRUE(settles(screen));
    EXPECT_EQ(QColor(screen.render().pixel(6, 6)), picture);
}

TEST_F(PicturesFromTheWorld, aRedirectToAnotherWebAddressIsFollowed) {
    world_.articles().setReply("/pictures/moved.png", testing::FakeReply::redirect("/pictures/market.png", 301));
    auto& screen = show(world_.pictureURL("moved.png"));
    ASSERT_TRUE(settles(screen));
    EXPECT_EQ(statusOf(screen), ready);
}

TEST_F(PicturesFromTheWorld, aPictureThatFailsOrIsNoImageLeavesTheSymbol) {
    // The two names fail in different ways: missing.png gets no reply set up here, while
    // broken.png is answered with text that cannot be decoded as an image. Both must end in
    // failed.
    world_.articles().setReply("/pictures/broken.png", testing::FakeReply::text("not a picture"));
    for (const char* name : {"missing.png", "broken.png"}) {
        SCOPED_TRACE(name);
        auto& screen = show(world_.pictureURL(name));
        ASSERT_TRUE(settles(screen));
        EXPECT_EQ(statusOf(screen), failed);
        EXPECT_TRUE(screen.find("fallback").isVisible());
    }
}

TEST_F(PicturesFromTheWorld, aLocalAddressOrARedirectToOneIsNeverFetched) {
    // A real picture on disk, so that following the address would show it.
    const QString local = QDir(cache_.path()).filePath(QStringLiteral("local.png"));
    ASSERT_TRUE(QImage(QStringLiteral(ONDRIKA_FIXTURES_DIR "/world/pictures/market.png")).save(local));
    const std::string fileAddress = QUrl::fromLocalFile(local).toString().toStdString();
    // Both redirects start from an ordinary web address, so the first request is allowed and only
    // the target is refused.
    world_.articles().setReply("/pictures/to-file.png", testing::FakeReply::redirect(fileAddress));
    world_.articles().setReply("/pictures/to-data.png",
                               testing::FakeReply::redirect("data:image/png;base64,iVBORw0KGgo="));
    struct Case {
        std::string address;
        std::size_t served;  // requests the world saw
    };
    // The count shows whether the first address was asked for: 0 for the direct ones, 1 for the
    // redirects. Following a redirect to a file or data address would not add to it, so there the
    // status check is what tells.
    const Case cases[] = {
        {fileAddress, 0},
        {"data:image/png;base64,iVBORw0KGgo=", 0},
        {"qrc:/qt/qml/Ondrika/Design/Icon.qml", 0},
        {world_.pictureURL("to-file.png"), 1},
        {world_.pictureURL("to-data.png"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Without this the counts would add up over the passes, and the fifth case would see 2
        // requests where it expects 1.
        world_.articles().resetRecords();
        auto& screen = show(c.address);
        ASSERT_TRUE(settles(screen));
        // Both none and failed are accepted, since the rule is only that no picture appears.
        EXPECT_NE(statusOf(screen), ready);
        EXPECT_TRUE(screen.find("fallback").isVisible());
        EXPECT_EQ(world_.articles().requestCount(), c.served);
    }
}

TEST_F(PicturesFromTheWorld, aPictureIsKeptInTheUsersCacheFolderAndServedFromThereNextTime) {
    testing::FakeReply cacheable;
    cacheable.body = testing::fixtureText("world/pictures/market.png");
    cacheable.contentType = "image/png";
    // The max-age lets a cache reuse the answer for 3600 seconds without asking the server again,
    // which the second pass relies on.
    cacheable.headers["Cache-Control"] = "max-age=3600";
    world_.articles().setReply("/pictures/cacheable.png", cacheable);
    // Each pass builds a new screen, so the second can only get the picture without a request from
    // what the first left on disk.
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown);
        auto& screen = show(world_.pictureURL("cacheable.png"));
        ASSERT_TRUE(settles(screen));
        EXPECT_EQ(statusOf(screen), ready);
    }
    EXPECT_EQ(world_.articles().requests("/pictures/cacheable.png").size(), 1u) << "the second engine read the cache";
    // The folder must lie under the temporary XDG_CACHE_HOME, or the pictures would go to the
    // cache of whoever runs the tests.
    EXPECT_TRUE(PictureNetwork::cacheFolder().startsWith(cache_.path()));
    EXPECT_FALSE(QDir(PictureNetwork::cacheFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

TEST(MarketPieces, aBadgeAndATagTakeNoSpaceWhenTheyShowNothing) {
    struct Case {
        QByteArray qml;
        QVariantMap properties;
        QString text;
    };
    // A change of 0.087 is 8.7 points and shows as +9, while 0.004 is under half a point and shows
    // nothing, like no change at all. GameTag takes one market or a list, and a live game wins
    // although the ended one comes first.
    const Case cases[] = {
        {"ChangeBadge { property var markets;}", {{"change", 0.087}}, QStringLiteral("+9 pts")},
        {"ChangeBadge { property var markets;}", {{"change", -0.031}}, QString::fromUtf8("\u22123 pts")},
        {"ChangeBadge { property var markets;}", {{"change", 0.004}}, QString()},
        {"ChangeBadge { property var markets;}", {}, QString()},
        {"GameTag {}", {{"markets", toQml(testing::PieceMarkets::withStatus(GameStatus::live))}}, QStringLiteral("LIVE")},
        {"GameTag {}", {{"markets", QVariantList{toQml(testing::PieceMarkets::withStatus(GameStatus::ended)),
                                                 toQml(testing::PieceMarkets::withStatus(GameStatus::live))}}},
         QStringLiteral("LIVE")},
        {"GameTag {}", {{"markets", toQml(testing::PieceMarkets::withStatus(GameStatus::ended))}}, QStringLiteral("ENDED")},
        {"GameTag {}", {{"markets", toQml(testing::PieceMarkets::politics())}}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qml.toStdString() + " " + c.text.toStdString());
        // chopped(1) drops the piece's closing brace so that an id and an empty markets list fit
        // inside it: "GameTag {}" becomes "GameTag { id: piece; markets: [] } }", the last brace
        // closing the Row. Each qml text must therefore end in its brace, and ChangeBadge declares
        // a markets property only so that this line can set it.
        testing::LoadedScreen screen("Row { property alias piece: piece\n" + c.qml.chopped(1) + " id: piece; markets: [] } }",
                                     {200, 40});
        auto* piece = screen.root().property("piece").value<QQuickItem*>();
        ASSERT_NE(piece, nullptr);
        // The values arrive after loading, so the piece has to respond to a change of its
        // properties.
        for (auto it = c.properties.begin(); it != c.properties.end(); ++it) piece->setProperty(it.key().toUtf8(), *it);
        screen.settle();
        EXPECT_EQ(piece->isVisible(), !c.text.isEmpty());
        // A zero implicit width matters besides being hidden, because a parent that sizes itself
        // by implicit widths would otherwise still leave room.
        EXPECT_EQ(piece->implicitWidth() > 0, !c.text.isEmpty());
        const auto label = piece->property("label").toString();
        EXPECT_EQ(label, c.text);
    }
}

// A game tag's help stays inside the window for a tag at its right edge, wrapped where the window is
// narrower than the sentence.
TEST(MarketPieces, aGameTagsHelpStaysInsideTheWindow) {
    struct Case {
        const char* where;
        int width;
    };
    // In both cases the tag stands 4 from the right edge. The second window is too narrow for the
    // sentence on one line, so the help has to wrap.
    const Case cases[] = {{"right edge", 300}, {"narrower than the sentence", 160}};
    const QString help = QStringLiteral("Being played now: the price follows the score.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        testing::LoadedScreen screen(QByteArray("Item { property var games\n"
                                                "GameTag { objectName: \"tag\"; y: 10; x: parent.width - width - 4; markets: parent.games } }"),
                                     {c.width, 160}, {{"games", toQml(testing::PieceMarkets::withStatus(GameStatus::live))}});
        screen.settle();
        ASSERT_EQ(screen.find("tag").property("label").toString(), QStringLiteral("LIVE"));
        // A hover handler follows the pointer over a shown window only.
        screen.show();
        screen.hover(screen.find("tag"));
        const QQuickItem* tip = testing::shownTip(screen, help);
        ASSERT_NE(tip, nullptr) << "the help shows";
        screen.settle();
        const QRectF shown = testing::drawnExtent(*tip);
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.right(), c.width);
        EXPECT_GT(shown.top(), 10) << "under the tag";
        EXPECT_LE(shown.bottom(), 160);
        // The half pixel allows for rounding; a larger excess would mean text running past the
        // tip's own width.
        EXPECT_LE(tip->property("contentWidth").toDouble(), tip->width() + 0.5) << "nothing of the text cut";
        screen.hide();
    }
}

}  // namespace
}  // namespace ondrika
