// The question field's presenter: empty against sendable text, the matches from the third
// character, follow-up mode, the sends, and pasted pictures written to a private folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QtCore/QFile>

#include "app/presenters/conversation/composer_presenter.h"
#include "app/state/flow_world.h"
#include "support/scoped_env.h"

namespace ondrika {
namespace {

TEST(Composer, emptyAndSendableTable) {
    struct Case {
        const char* text;
        bool empty;
        // No value means there is nothing to send, which differs from sending an empty string.
        std::optional<std::string> sent;
    };
    // The two rules differ on line breaks: spaces and tabs alone count as empty, "\n\n" does not,
    // yet it trims down to nothing sendable. Trimming also takes off the no-break space U+00A0 and
    // the wide space U+3000, which leaves "x".
    const Case cases[] = {
        {"", true, std::nullopt},
        {"   \t ", true, std::nullopt},
        {"\n\n", false, std::nullopt},  // line breaks enable the button, yet send nothing
        {"  fed rates \n", false, "fed rates"},
        {"\u00A0x\u3000", false, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ComposerRules::empty(c.text), c.empty);
        EXPECT_EQ(ComposerRules::sendable(c.text), c.sent);
    }
}

// Joins a composer to a state with two markets whose questions share few words, so a typed word
// such as "bitcoin" can single one out.
class ComposerState : public ::testing::Test {
protected:
    ComposerState() {
        state.setMarkets({testing::listedMarket("fed", "Will the Fed cut rates in June?"),
                          testing::listedMarket("btc", "Will Bitcoin reach $150,000?")});
        composer.setState(&state);
    }
    // Sending, choosing a match and asking about a picture all start an analysis. It is stopped
    // here because a destructor's body runs while the state and the composer still exist.
    ~ComposerState() override { state.stopAnalysis(); }

    // Requests reach the fake world only; it outlives the presenter.
    testing::FlowWorld flow;
    // Must stay below the world it is bound to, as members are set up in the order they are
    // declared. They are destroyed in reverse, so the composer goes before the state it points to.
    AppState& state = *flow.state;
    ComposerPresenter composer;
};

TEST_F(ComposerState, matchesComeFromTheThirdCharacter) {
    composer.setText(QStringLiteral("Fe"));
    EXPECT_TRUE(composer.matchedMarkets().empty());
    // Zero shows that a short text is not ranked at all, rather than ranked with its result held
    // back.
    EXPECT_EQ(composer.rankings(), 0);
    composer.setText(QStringLiteral("Fed"));
    ASSERT_FALSE(composer.matchedMarkets().empty());
    EXPECT_EQ(composer.matchedMarkets().front().venueID, "fed");
    // Three characters counted as the user sees them: "é" written as e + accent is one.
    composer.setText(QStringLiteral("Fe\u0301"));
    // The string holds three code units, F, e and the accent, but only two visible characters, so
    // it stays under the limit.
    EXPECT_TRUE(composer.matchedMarkets().empty());

    // Goes back to a text that matched above, so the empty list can only come from follow-up mode.
    composer.setText(QStringLiteral("Fed"));
    composer.setFollowUp(true);
    EXPECT_TRUE(composer.matchedMarkets().empty());
}

TEST_F(ComposerState, rankingRunsOncePerTextAndMarketList) {
    composer.setText(QStringLiteral("Fed rates"));
    // Taken after the first text as the baseline. Reading the matches twice and setting the same
    // text again must leave it unchanged.
    const int once = composer.rankings();
    composer.matches();
    composer.matches();
    composer.setText(QStringLiteral("Fed rates"));
    EXPECT_EQ(composer.rankings(), once);
    // A new market list makes the kept matches stale although the text is the same. The count
    // rises by one, and "fed2" in front shows that the old result was dropped.
    state.setMarkets({testing::listedMarket("fed2", "Will the Fed hold rates?")});
    EXPECT_EQ(composer.rankings(), once + 1);
    EXPECT_EQ(composer.matchedMarkets().front().venueID, "fed2");
}

TEST_F(ComposerState, aLongPasteRanksOnce) {
    // The 100,004 characters arrive as one change and cost one ranking, not one for each
    // character.
    composer.append(QString(100'000, QLatin1Char('a')) + QStringLiteral(" fed"));
    EXPECT_EQ(composer.rankings(), 1);
}

TEST_F(ComposerState, sendsTrimmedTextOrKeepsIt) {
    composer.setText(QStringLiteral("\n\n"));
    EXPECT_FALSE(composer.empty());
    // A refused send returns false, keeps the text in the field and starts no analysis. A
    // successful one, below, clears the field and passes on the trimmed prompt.
    EXPECT_FALSE(composer.send());
    EXPECT_EQ(composer.text(), QStringLiteral("\n\n"));
    EXPECT_FALSE(state.live());

    composer.setText(QStringLiteral("  Will the Fed cut rates in June?  "));
    EXPECT_TRUE(composer.send());
    EXPECT_TRUE(composer.text().isEmpty());
    ASSERT_TRUE(state.live());
    EXPECT_EQ(state.live()->prompt, "Will the Fed cut rates in June?");
}

TEST_F(ComposerState, aMatchClickAsksAboutThatMarket) {
    composer.setText(QStringLiteral("bitcoin"));
    ASSERT_FALSE(composer.matchedMarkets().empty());
    // Passes back an entry exactly as matches() gave it. The analysis then carries the chosen
    // market itself, not just the typed word, and the field is cleared as after a send.
    composer.choose(composer.matches().front());
    EXPECT_TRUE(composer.text().isEmpty());
    ASSERT_TRUE(state.live());
    ASSERT_TRUE(state.live()->market);
    EXPECT_EQ(state.live()->market->venueID, "btc");
}

TEST_F(ComposerState, aPastedPictureBecomesAPrivatePngAndAnImageRequest) {
    // The length is 8 signature bytes plus the 9 of "-picture-". What follows the signature is no
    // real image data, so the test relies on the bytes being stored as they come, not decoded and
    // written anew.
    const QByteArray png("\x89PNG\r\n\x1a\n-picture-", 17);
    ASSERT_TRUE(composer.askPicture(png));
    ASSERT_TRUE(state.live());
    ASSERT_TRUE(state.live()->image);
    const auto path = *state.live()->image;
    EXPECT_EQ(path.parent_path(), PastedPictures::folder());
    const std::string name = path.filename().string();
    EXPECT_EQ(name.rfind("ondrika-paste-", 0), 0u);
    // Between the prefix and the four-character ending stand 36 characters that differ from run to
    // run as far as this test cares; only their number is checked.
    EXPECT_EQ(name.size(), std::string("ondrika-paste-").size() + 36 + 4);
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::stat(path.parent_path().c_str(), &folder), 0);
    // The mask strips the file type bits from the mode and leaves the permissions: 0600 lets only
    // the owner read and write the picture, 0700 lets only the owner list or enter the folder.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    QFile written(QString::fromStdString(path.string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), png);

    // The next run clears what this one left.
    PastedPictures::clear();
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ondrika
