// The basic controls and the page chrome, driven off screen with pointer events.
#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QAccessible>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>

#include "app/support/event_loop_wait.h"
#include "app/support/loaded_screen.h"
#include "app/support/recording_opener.h"
#include "app/support/tooltip_check.h"

namespace ondrika {
namespace {

using namespace std::chrono_literals;
using testing::LoadedScreen;

// Reading the colour through the property system works for a background of whatever item type; an
// item with no "color" property gives an invalid QColor, which equals none of the expected
// colours.
QColor colorOf(const QQuickItem& item) {
    return item.property("color").value<QColor>();
}

// Whether `color` lies strictly between `from` and `to` on the way from one to the other.
bool between(const QColor& color, const QColor& from, const QColor& to) {
    // The product is negative only when the value lies past one end and short of the other: 0.2
    // between 0.1 and 0.3 gives 0.1 * -0.1. At either end it is 0, so a fade that has not begun or
    // is already over does not count as on its way.
    const auto inside = [](float value, float a, float b) { return a == b ? value == a : (value - a) * (value - b) < 0; };
    return inside(color.redF(), from.redF(), to.redF()) || inside(color.alphaF(), from.alphaF(), to.alphaF());
}

TEST(Controls, aSectionLabelUpperCasesWhatItIsGiven) {
    struct Case {
        const char* given;
        const char* shown;
    };
    // The third case grows by a letter, because ß has no single capital in Unicode's full case
    // mapping, so the label can't be upper-casing letter for letter. The last one shows that tags
    // are handled as plain text: they are upper-cased and stay visible.
    const Case cases[] = {
        {"Top picks", "TOP PICKS"},
        {"ALREADY UPPER", "ALREADY UPPER"},
        {"straße", "STRASSE"},
        {"élan vital", "ÉLAN VITAL"},
        {"<b>not markup</b>", "<B>NOT MARKUP</B>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        LoadedScreen screen(QByteArray("SectionLabel {}"), {300, 40}, {{"text", QString::fromUtf8(c.given)}});
        const auto shown = testing::itemsBelow(screen.root());
        // The label must be made of exactly one item, so the text checked next is all that it
        // shows.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first()->property("text").toString(), QString::fromUtf8(c.shown));
    }
}

// The three pills share one counter on the root, so a test can press several and read from the sum
// which clicks got through.
const QByteArray pills = R"(
Item {
    property int clicks: 0
    Row {
        x: 10; y: 10; spacing: 10
        PillButton { objectName: "plain"; title: "Cancel"; onClicked: clicks++ }
        PillButton { objectName: "prominent"; title: "Analyse"; prominent: true; icon.name: "sparkles"; onClicked: clicks++ }
        PillButton { objectName: "disabled"; title: "Not now"; enabled: false; onClicked: clicks++ }
    }
})";

TEST(Controls, aPillWithoutAnIconShowsItsTitleWithNoLeadingGap) {
    LoadedScreen screen(pills, {600, 80});
    // Finds the title by its text rather than by an object name and maps its left edge into the
    // pill's own coordinates. When no item carries the title it gives -1, which fails both checks
    // below.
    const auto titleLeft = [&](const char* name) {
        const auto& pill = screen.find(name);
        for (const auto* item : testing::itemsBelow(pill))
            if (item->property("text").toString() == pill.property("title").toString())
                return item->mapToItem(&pill, QPointF(0, 0)).x();
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(titleLeft("plain"), 16);
    // The symbol's own width is not fixed here, so the title need only start beyond 22: 16 of
    // padding, the gap of 6, and then whatever the symbol takes.
    EXPECT_GT(titleLeft("prominent"), 16 + 6) << "a symbol and a 6-point gap come first";
    const auto& plain = screen.find("plain");
    // The size is worked out from the content rather than written as a number, so the check holds
    // for any font: only the padding of 9 above and below and 16 at each side is fixed.
    EXPECT_DOUBLE_EQ(plain.height(), 9 + plain.property("implicitContentHeight").toDouble() + 9);
    EXPECT_DOUBLE_EQ(plain.width(), 16 + plain.property("implicitContentWidth").toDouble() + 16);
}

TEST(Controls, aDisabledPillIgnoresThePointer) {
    LoadedScreen screen(pills, {600, 80});
    const auto& pill = screen.find("disabled");
    const auto& fill = *pill.property("background").value<QQuickItem*>();
    screen.hover(pill);
    // A hover fade is over in 0.12 s, so after 128 ms a pill that answered the pointer would
    // already show its hovered fill.
    screen.step(128ms);
    EXPECT_EQ(colorOf(fill), QColor(0x23, 0x27, 0x2D)) << "the resting fill of a plain pill";
    EXPECT_DOUBLE_EQ(pill.opacity(), 0.45);
}

TEST(Controls, hoveringAPillChangesItsFillOver0Point12Seconds) {
    struct Case {
        const char* name;
        QColor resting;
        QColor hovered;
    };
    const QColor accent(0xC8, 0xF2, 0x5A);
    QColor dimmedAccent = accent;
    // Hovering a prominent pill keeps the accent's red, green and blue and lowers only its alpha.
    dimmedAccent.setAlphaF(0.88f);
    const Case cases[] = {
        {"plain", QColor(0x23, 0x27, 0x2D), QColor(0x2A, 0x2E, 0x35)},
        {"prominent", accent, dimmedAccent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads its own screen, so the pointer has not yet been over the pill when its
        // resting fill is read.
        LoadedScreen screen(pills, {600, 80});
        const auto& pill = screen.find(c.name);
        const auto& fill = *pill.property("background").value<QQuickItem*>();
        EXPECT_EQ(colorOf(fill), c.resting);
        screen.hover(pill);
        // 48 ms falls well inside the 120 ms fade; the 80 ms stepped further down bring the total
        // to 128 ms, just past its end.
        screen.step(48ms);
        EXPECT_TRUE(between(colorOf(fill), c.resting, c.hovered)) << colorOf(fill).name(QColor::HexArgb).toStdString();
        screen.step(80ms);
        // The colours are compared as packed 8-bit channels, because QColor's own comparison uses
        // finer stored values, and an alpha of 0.88 that went through an animation may differ
        // there without any visible difference.
        EXPECT_EQ(colorOf(fill).rgba(), c.hovered.rgba()) << "done by 0.12 s";
        // The far corner of the 600 by 80 window is away from the row of pills, so moving there
        // ends the hover and the fill has to fade back.
        screen.hover(QPointF(590, 70));
        screen.step(128ms);
        EXPECT_EQ(colorOf(fill).rgba(), c.resting.rgba());
    }
}

TEST(Controls, aPillRunsItsActionOnAClickUnlessDisabled) {
    LoadedScreen screen(pills, {600, 80});
    screen.click(screen.find("plain"));
    screen.click(screen.find("prominent"));
    EXPECT_EQ(screen.root().property("clicks").toInt(), 2);
    screen.click(screen.find("disabled"));
    // The counter is not reset, so a count still at 2 means that the click on the disabled pill
    // added nothing.
    EXPECT_EQ(screen.root().property("clicks").toInt(), 2);
}

// A screen's controls behind a question field, as a screen would put them.
const QByteArray keyboardScreen = R"(
Item {
    property var activated: []
    Column {
        x: 20; y: 20; spacing: 12
        TextInput { objectName: "question"; width: 300; height: 24; focus: true; activeFocusOnTab: true
            text: "Will it rain?"; color: Colors.text
            onAccepted: activated = activated.concat(["question"]) }
        Row {
            spacing: 12
            PillButton { objectName: "plain"; title: "Cancel"; onClicked: activated = activated.concat(["plain"]) }
            PillButton { objectName: "default"; title: "Analyse"; prominent: true; isDefault: true
                onClicked: activated = activated.concat(["default"]) }
            PillButton { objectName: "disabled"; title: "Not now"; enabled: false; onClicked: activated = activated.concat(["disabled"]) }
            CitationChip { objectName: "linked"; number: 3; title: "Reuters"; url: "https://www.reuters.com/"
                onClicked: activated = activated.concat(["linked"]) }
            CitationChip { objectName: "unlinked"; number: 4; title: "Market rules"; onClicked: activated = activated.concat(["unlinked"]) }
        }
    }
})";

// The names come in the order in which the controls ran their actions, one entry for each
// activation, so a control that fires twice shows up as a second entry.
QStringList activated(const LoadedScreen& screen) {
    return screen.root().property("activated").toStringList();
}

// Pixels that differ between two renders inside `area`.
int changedPixels(const QImage& before, const QImage& after, const QRect& area) {
    // The area is clipped to the picture, since a margin around a control can reach past the
    // window's edge. QRect's bottom() and right() are the last row and column inside it, hence the
    // comparisons with <=. Only the first picture's size is looked at, so both must be equally
    // large.
    int changed = 0;
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), before.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), before.width() - 1); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
    return changed;
}

TEST(Controls, tabWalksTheControlsWithAVisibleRingAndReturnActivatesEach) {
    struct Case {
        const char* focused;   // what Tab reaches next, in order
        const char* activated;
        bool opensLink;
    };
    // The order matters: each case presses Tab once from where the case before left the focus.
    // Starting in the question field the walk goes through three controls and comes back to the
    // field, which proves that nothing else is a stop.
    const Case cases[] = {
        {"plain", "plain", false},
        {"default", "default", false},
        {"linked", "linked", true},
        {"question", "default", false},   // Return in the question field runs the default action
    };
    LoadedScreen screen(keyboardScreen, {700, 120});
    screen.show();
    testing::RecordingOpener opener;
    // The opener stands in for the real one, so activating the chip only records its address and
    // no browser is started.
    screen.singleton("Links").setProperty("opener", QVariant::fromValue<QObject*>(&opener));
    ASSERT_TRUE(screen.find("question").hasActiveFocus());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        // The picture has to be taken before Tab is pressed, as the ring is recognised by the
        // pixels that change between the two.
        const QImage before = screen.window().grabWindow();
        screen.key(Qt::Key_Tab);
        auto& control = screen.find(c.focused);
        EXPECT_TRUE(control.hasActiveFocus()) << "Tab skips the disabled pill and the chip without an address";
        // The question field is a plain TextInput without a visualFocus property, so the checks of
        // the ring are skipped for it and only its focus and the effect of Return are tested.
        if (control.property("visualFocus").isValid()) {
            EXPECT_TRUE(control.property("visualFocus").toBool());
            // The 4 points added on each side take in a ring drawn outside the control's own
            // edges.
            const QRect around = control.mapRectToScene(QRectF(-4, -4, control.width() + 8, control.height() + 8)).toAlignedRect();
            EXPECT_GT(changedPixels(before, screen.window().grabWindow(), around), 0) << "the focus ring shows";
        }
        // Both records are emptied before Return, so each case sees only what its own key press
        // caused.
        screen.root().setProperty("activated", QStringList{});
        opener.opened.clear();
        screen.key(Qt::Key_Return);
        // The whole list is compared, so exactly one action may run. In the question field that is
        // the default pill's: the field's own onAccepted would have added "question".
        EXPECT_EQ(activated(screen), QStringList{QString::fromUtf8(c.activated)});
        EXPECT_EQ(opener.opened.size(), c.opensLink ? 1 : 0);
    }
}

TEST(Controls, aClickOnAPillLeavesTheFocusInTheQuestionField) {
    LoadedScreen screen(keyboardScreen, {700, 120});
    screen.show();
    auto& pill = screen.find("plain");
    screen.click(pill);
    EXPECT_EQ(activated(screen), QStringList{"plain"});
    // Were the focus to move on a click, someone typing a question would have to click back into
    // the field after using a pill.
    EXPECT_TRUE(screen.find("question").hasActiveFocus());
    EXPECT_FALSE(pill.property("visualFocus").toBool());
    EXPECT_FALSE(screen.find("focusRing").isVisible());
}

TEST(Controls, controlsNameThemselvesToScreenReaders) {
    struct Case {
        const char* control;
        const char* name;
    };
    const Case cases[] = {
        {"plain", "Cancel"},
        {"linked", "Source 3: Reuters"},
        {"unlinked", "Source 4: Market rules"},
    };
    LoadedScreen screen(keyboardScreen, {700, 120});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // Qt keeps ownership of the interface, so it is not deleted here. The query gives null for
        // an object that has none, which is why it is asserted before use.
        QAccessibleInterface* const reader = QAccessible::queryAccessibleInterface(&screen.find(c.control));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
}

// A screen reader presses a button through its one "Press" action, which clicks it only while it
// is enabled.
TEST(Controls, aScreenReaderPressesAButtonThroughItsOnePressAction) {
    struct Case {
        const char* control;
        int clicks;
    };
    // The disabled pill goes through the same checks of role and action as the plain one; the two
    // differ only in whether the action leads to a click.
    const Case cases[] = {{"plain", 1}, {"disabled", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // A fresh screen for each case starts the counter at 0, so the expected clicks are those
        // of this one action.
        LoadedScreen screen(pills, {600, 80});
        QAccessibleInterface* const reader = QAccessible::queryAccessibleInterface(&screen.find(c.control));
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->role(), QAccessible::Button);
        QAccessibleActionInterface* const actions = reader->actionInterface();
        ASSERT_TRUE(actions);
        // Exactly one is required: with none a screen reader could not press the button, and with
        // two it would offer the same action twice.
        EXPECT_EQ(actions->actionNames().count(QAccessibleActionInterface::pressAction()), 1) << actions->actionNames().join(QLatin1Char(',')).toStdString();
        actions->doAction(QAccessibleActionInterface::pressAction());
        screen.step(std::chrono::milliseconds(16));
        EXPECT_EQ(screen.root().property("clicks").toInt(), c.clicks);
    }
}

// Buttons of each kind behind a question field: nothing has come to them yet but the default.
const QByteArray restingButtons = R"(
Item {
    property int clicks: 0
    Row {
        x: 20; y: 20; spacing: 12
        TextInput { objectName: "question"; width: 100; height: 24; focus: true; activeFocusOnTab: true }
        PillButton { objectName: "focused"; title: "One" }
        PillButton { objectName: "hovered"; title: "Two"; help: "The second" }
        // Pressed without the pointer resting on them first, as a touch screen does.
        PillButton { objectName: "pressed"; title: "Three"; hoverEnabled: false; onClicked: clicks++ }
        Option { objectName: "option"; text: "Four"; width: 60; height: 30; pressScale: 0.9; hoverEnabled: false }
        Check { objectName: "check"; text: "Five"; width: 60; height: 30 }
        PillButton { objectName: "default"; title: "Six"; isDefault: true; onClicked: clicks++ }
    }
})";

// A button makes its chrome (the press feedback, the focus ring, the tooltip, the default action's
// shortcut) the first time one of them may show; at rest it holds none of it, and once made the
// chrome shows as it always did.
TEST(Controls, aButtonMakesItsChromeOnlyOnceSomethingComesToIt) {
    LoadedScreen screen(restingButtons, {700, 80});
    screen.show();
    // The search goes only below the named control, so another button's ring is never mistaken for
    // its own. The ring serves as the sign of the whole chrome: null means that none has been made
    // yet.
    const auto ring = [&](const char* control) -> QQuickItem* {
        const auto rings = testing::itemsNamed(screen.find(control), QStringLiteral("focusRing"));
        return rings.isEmpty() ? nullptr : rings.front();
    };
    // The default pill is left out of this list, because its chrome has to exist before anything
    // comes to it.
    for (const char* control : {"focused", "hovered", "pressed", "option", "check"}) {
        SCOPED_TRACE(control);
        EXPECT_EQ(ring(control), nullptr) << "no chrome at rest";
    }
    // Return must reach the default action while the focus is elsewhere, so its shortcut can't
    // wait for a first hover or press. The ring comes along with it and stays hidden.
    ASSERT_NE(ring("default"), nullptr) << "the default's shortcut is there from the start";
    EXPECT_FALSE(ring("default")->isVisible());
    screen.key(Qt::Key_Return);
    EXPECT_EQ(screen.root().property("clicks").toInt(), 1) << "Return in the question field runs the default";

    // Tab brings the ring.
    screen.key(Qt::Key_Tab);
    // The pill named "focused" is the first one after the question field, so a single Tab gets
    // there.
    ASSERT_TRUE(screen.find("focused").hasActiveFocus());
    ASSERT_NE(ring("focused"), nullptr);
    EXPECT_TRUE(ring("focused")->isVisible());

    // The pointer brings the chrome, the ring hidden, and the tooltip once it has rested.
    screen.hover(screen.find("hovered"));
    ASSERT_NE(ring("hovered"), nullptr);
    // The ring belongs to keyboard focus, so a hover makes it without showing it.
    EXPECT_FALSE(ring("hovered")->isVisible());
    // The search covers the whole window, as a tooltip need not be an item below the button it
    // belongs to. Visibility is part of the test because a hidden tip may carry the same text.
    const auto tip = [&] {
        for (auto* item : testing::itemsBelow(*screen.window().contentItem()))
            if (item->isVisible() && item->property("text").toString() == "The second") return true;
        return false;
    };
    // The tooltip comes only after the pointer has rested for a while, so the test waits for it,
    // for up to 10 s.
    ASSERT_TRUE(testing::runUntil(tip, 10s)) << "the tooltip shows";

    // A press that comes without the pointer resting there first springs into its scale as a
    // press always did, rather than jumping, and springs back on release.
    struct Case {
        const char* control;
        double pressed;
    };
    // The option's 0.9 is the pressScale set on it in the QML above, while the pill sets none and
    // shrinks to 0.96. Both have hoverEnabled off, so the press is the first thing that reaches
    // them.
    for (const Case c : {Case{"pressed", 0.96}, Case{"option", 0.9}}) {
        SCOPED_TRACE(c.control);
        auto& control = screen.find(c.control);
        const QPoint centre = testing::windowCentre(control).toPoint();
        // Press and release are sent separately, because the scale has to be looked at while the
        // button is held down.
        QTest::mousePress(&screen.window(), Qt::LeftButton, {}, centre);
        screen.step(16ms);
        // After one frame the scale must lie strictly between 1 and the pressed value. Chrome made
        // by the press itself could easily start out at the pressed scale, and this is the check
        // that would notice the jump.
        EXPECT_LT(control.scale(), 1.0);
        EXPECT_GT(control.scale(), c.pressed) << "on its way, not there at once";
        screen.settle();
        // A spring closes in on its target rather than landing on it exactly, hence the small
        // tolerance.
        EXPECT_NEAR(control.scale(), c.pressed, 0.005);
        QTest::mouseRelease(&screen.window(), Qt::LeftButton, {}, centre);
        screen.settle();
        EXPECT_NEAR(control.scale(), 1.0, 0.005);
        // Chrome that was made stays after the release.
        EXPECT_NE(ring(c.control), nullptr);
    }
    // One click came from Return on the default pill and one from the pill pressed in the loop;
    // the option adds nothing to the counter.
    EXPECT_EQ(screen.root().property("clicks").toInt(), 2);
}

// The chips sit in a ColumnLayout because Layout.preferredWidth has an effect only inside a
// layout. Of the three only the first has an address, and only the last is given less room than
// its title needs.
const QByteArray chips = R"(
ColumnLayout {
    spacing: 6
    CitationChip { objectName: "short"; number: 3; title: "Reuters"; url: "https://www.reuters.com/" }
    CitationChip { objectName: "wide"; number: 1234; title: "Reuters" }
    CitationChip { objectName: "cut"; Layout.preferredWidth: 120; number: 7; title: "A title far too long for the room it is given" }
})";

TEST(Controls, aChipsBadgeIsAtLeast14SquareAndGrowsForWideNumbers) {
    LoadedScreen screen(chips, {400, 120});
    // The badge is looked for below its own chip, as each chip on this screen has one of the same
    // name.
    const auto& shortBadge = *testing::itemsNamed(screen.find("short"), "badge").value(0);
    const auto& wideBadge = *testing::itemsNamed(screen.find("wide"), "badge").value(0);
    EXPECT_EQ(shortBadge.width(), 14);
    EXPECT_EQ(shortBadge.height(), 14);
    EXPECT_GT(wideBadge.width(), 14);
    EXPECT_EQ(wideBadge.height(), 14);
    // Both chips have the title "Reuters", so the extra width can only come from the wider badge:
    // the chip grows with it instead of squeezing the title.
    EXPECT_GT(screen.find("wide").width(), screen.find("short").width());
}

// A chip sized to its title shows the whole title: its measure is the one the title's line is cut by,
// or every title would lose its last letter and offer a tooltip of itself under the pointer.
TEST(Controls, aChipGivenItsRoomShowsItsWholeTitle) {
    // Titles of several lengths and letter shapes are tried, since a small error in measuring may
    // cut one text and spare another. Each is pasted into the QML source as it stands, so a title
    // here must not contain a quotation mark.
    for (const char* title : {"Source", "Reuters", "Ondrika analysis", "Resolution rules", "AP News"}) {
        SCOPED_TRACE(title);
        LoadedScreen screen(QByteArray(R"(CitationChip { number: 12; title: ")") + title + R"(" })", {400, 40});
        // Every item of the chip is asked; one without a "truncated" property gives an invalid
        // value, which reads as false and passes.
        for (const auto* item : testing::itemsBelow(screen.root()))
            EXPECT_FALSE(item->property("truncated").toBool()) << "cut to " << item->width() << " of " << item->implicitWidth();
    }
}

TEST(Controls, aChipTitleTooLongForItsRoomIsCutWithAnEllipsis) {
    LoadedScreen screen(chips, {400, 120});
    const auto& chip = screen.find("cut");
    bool truncated = false;
    for (const auto* item : testing::itemsBelow(chip))
        if (item->property("truncated").toBool()) truncated = true;
    EXPECT_TRUE(truncated);
    // The chip must keep to the 120 it was given; growing to fit the title would also avoid the
    // cut, but it would break the layout around it.
    EXPECT_EQ(chip.width(), 120);
}

TEST(Controls, aChipWithoutAnAddressHighlightsButIgnoresClicks) {
    LoadedScreen screen(chips, {400, 120});
    testing::RecordingOpener opener;
    screen.singleton("Links").setProperty("opener", QVariant::fromValue<QObject*>(&opener));
    // This chip is the one to use because it has no address, while the first chip on the same
    // screen has one.
    auto& chip = screen.find("wide");
    const auto& fill = *chip.property("background").value<QQuickItem*>();
    EXPECT_EQ(colorOf(fill), QColor(0x1A, 0x1D, 0x22));
    screen.hover(chip);
    // No time is stepped between the hover and this check, so a chip whose fill faded in as a
    // pill's does would fail here.
    EXPECT_EQ(colorOf(fill), QColor(0x23, 0x27, 0x2D)) << "raised at once while hovered";
    screen.click(chip);
    EXPECT_TRUE(opener.opened.isEmpty());
}

// Qt drops a pointer move to where the pointer already is, in whichever window it was: a screen made
// after another one must still see the pointer arrive on the spot where the last one left it.
TEST(Controls, eachFreshScreenSeesThePointerArriveWhereTheLastOneLeftIt) {
    // Both rounds build the same screen with the chip in the same place, so the second hover goes
    // to the very spot where the first one ended.
    for (const char* screen : {"first", "second"}) {
        SCOPED_TRACE(screen);
        // The screen lives for one round only: the first is gone before the second is made, yet
        // the pointer's last position outlives it.
        LoadedScreen chipsScreen(chips, {400, 120});
        auto& chip = chipsScreen.find("wide");
        const auto& fill = *chip.property("background").value<QQuickItem*>();
        chipsScreen.hover(chip);
        EXPECT_TRUE(chip.property("hovered").toBool());
        EXPECT_EQ(colorOf(fill), QColor(0x23, 0x27, 0x2D)) << "raised while hovered";
    }
}

TEST(Controls, aChipHandsOnlyWebAddressesToTheOpener) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://www.reuters.com/markets/", true},
        {"http://example.com/a?b=c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"www.example.com", false},
        {"https://", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        LoadedScreen screen(QByteArray(R"(CitationChip { objectName: "chip"; number: 1; title: "Source" })"), {200, 40},
                            {{"url", QUrl(QString::fromUtf8(c.url))}});
        testing::RecordingOpener opener;
        screen.singleton("Links").setProperty("opener", QVariant::fromValue<QObject*>(&opener));
        screen.click(screen.find("chip"));
        // A refused address expects an empty list. Comparing whole lists also catches an address
        // that is opened twice or changed on its way.
        const QList<QUrl> expected = c.opened ? QList<QUrl>{QUrl(QString::fromUtf8(c.url))} : QList<QUrl>{};
        EXPECT_EQ(opener.opened, expected);
    }
}

TEST(Controls, aLongPageSubtitleWrapsInsteadOfBeingCut) {
    LoadedScreen screen(QByteArray(R"(
PageHeader {
    width: 300
    title: "Picks"
    subtitle: "A short list of markets where the price and the evidence disagree, with the edge after fees."
})"),
                        {300, 300});
    const auto& header = screen.root();
    const auto subtitles = testing::itemsBelow(header);
    ASSERT_EQ(subtitles.size(), 2);
    // More than one line together with nothing truncated means that the whole sentence is shown;
    // either check alone would let a cut subtitle pass.
    EXPECT_GT(subtitles[1]->property("lineCount").toInt(), 1);
    EXPECT_FALSE(subtitles[1]->property("truncated").toBool());
    // The header's height follows the wrapped subtitle, with 8 between the two texts, so whatever
    // stands below it is pushed down rather than covered.
    EXPECT_DOUBLE_EQ(header.height(), subtitles[0]->height() + 8 + subtitles[1]->height());
}

// A control's tooltip stays inside the window, also for a control at the window's edge whose help is
// wider than the room beside it.
TEST(Controls, aTooltipStaysInsideTheWindowAtEveryEdge) {
    struct Case {
        const char* where;
        double x;
        const char* help;
    };
    // At 300 - 24 - 4 = 272 the 24-wide button ends 4 short of the right edge, so a tip centred on
    // it would stick out of the window. The last help is wider than all 300, so moving it sideways
    // is not enough and it has to wrap.
    const Case cases[] = {
        {"right edge", 300 - 24 - 4, "New analysis (Ctrl+N)"},
        {"left edge", 4, "New analysis (Ctrl+N)"},
        {"wider than the window", 150, "Copy-trading rules and limits: which wallets, how much per trade and per day, and "
                                      "when real orders go out instead of practice ones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        LoadedScreen screen(QByteArray("Item { Pressable { objectName: \"button\"; y: 10; width: 24; height: 24; "
                                       "x: parent.x0; text: \"New\"; help: parent.help } property real x0; "
                                       "property string help }"),
                            {300, 160}, {{"x0", c.x}, {"help", QString::fromUtf8(c.help)}});
        // The button starts at y 10 and is 24 high, so a tip placed below it has to begin past 34.
        screen.hover(screen.find("button"));
        const QQuickItem* tip = testing::shownTip(screen, QString::fromUtf8(c.help));
        ASSERT_NE(tip, nullptr) << "the tooltip shows";
        // The tip is measured only once it has come to rest, so that no animation of its appearing
        // affects the extent.
        screen.settle();
        const QRectF shown = testing::drawnExtent(*tip);
        EXPECT_GE(shown.left(), 0);
        EXPECT_LE(shown.right(), 300);
        EXPECT_GT(shown.top(), 10 + 24) << "under the control";
        EXPECT_LE(shown.bottom(), 160);
        // Half a point is allowed for rounding between the measured text and the width of the
        // item.
        EXPECT_LE(tip->property("contentWidth").toDouble(), tip->width() + 0.5) << "nothing of the text cut";
        EXPECT_FALSE(tip->property("truncated").toBool());
    }
}

TEST(Controls, aLongEmptyStateSentenceWrapsAndTheCardKeepsItsMargins) {
    LoadedScreen screen(QByteArray(R"(
EmptyState {
    width: 260
    icon: "sparkles"
    text: "No picks yet. Find picks reads the busiest markets and keeps the ones whose price looks wrong."
})"),
                        {260, 400});
    const auto& card = screen.root();
    QQuickItem* sentence = nullptr;
    // The sentence is recognised by its line count, so the pointer stays null when nothing wraps,
    // and the assertion below stops the test before it is used.
    for (auto* item : testing::itemsBelow(card))
        if (item->property("lineCount").toInt() > 1) sentence = item;
    ASSERT_TRUE(sentence) << "the sentence wraps onto several lines";
    EXPECT_EQ(sentence->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    const double bottom = sentence->mapToItem(&card, QPointF(0, sentence->height())).y();
    // The margin of 50 is measured from the wrapped text's real bottom edge, so a card that kept a
    // height for one line would fail.
    EXPECT_DOUBLE_EQ(card.height() - bottom, 50);
    EXPECT_DOUBLE_EQ(card.property("radius").toDouble(), 28);
}

// The content is 2000 high, far more than the 700 of the windows that show this page, so the page
// has to scroll.
const QByteArray page = R"(
PageFrame {
    title: "Picks"
    subtitle: "Today"
    trailing: PillButton { objectName: "trailing"; title: "Find picks"; prominent: true }
    Rectangle { objectName: "content"; Layout.fillWidth: true; height: 2000 }
})";

TEST(Controls, aPagesTrailingViewSitsAtTheColumnsRightEdgeAlignedWithTheHeadersBottom) {
    LoadedScreen screen(page, {1300, 700});
    const auto& trailing = screen.find("trailing");
    const auto& content = screen.find("content");
    const QPointF trailingBottomRight = trailing.mapToScene(QPointF(trailing.width(), trailing.height()));
    // The content fills the column's width, so its right edge stands for the column's own.
    EXPECT_DOUBLE_EQ(trailingBottomRight.x(), content.mapToScene(QPointF(content.width(), 0)).x());
    const double contentTop = content.mapToScene(QPointF(0, 0)).y();
    // The gap of 22 is measured from the trailing view's bottom, not from the subtitle's, which
    // ties the two to one line.
    EXPECT_DOUBLE_EQ(contentTop - trailingBottomRight.y(), 22) << "the header row ends where the trailing view does";
}

TEST(Controls, pageKeysScrollAndTheFocusedControlIsScrolledIntoView) {
    LoadedScreen screen(QByteArray(R"(
PageFrame {
    title: "Picks"
    subtitle: "Today"
    Rectangle { Layout.fillWidth: true; height: 2000; color: Colors.surface }
    PillButton { objectName: "below"; title: "More" }
})"),
                        {1300, 700});
    screen.show();
    auto& page = screen.root();
    // The page must hold the focus itself, or the first keys would have nowhere to go.
    page.forceActiveFocus();
    const auto contentY = [&] { return page.property("contentY").toDouble(); };
    // The furthest a page can scroll is the height of its content less the 700 that the window
    // shows.
    const double last = page.property("contentHeight").toDouble() - 700;
    struct Case {
        Qt::Key key;
        double y;
    };
    // Each key goes on from where the one before stopped. A page step is 660, the window's 700
    // less 40 that stay in view, so two steps reach 1320. Page Down at the end and Page Up at the
    // top must leave the position alone.
    const Case cases[] = {
        {Qt::Key_PageDown, 660}, {Qt::Key_PageDown, 1320}, {Qt::Key_PageUp, 660},
        {Qt::Key_End, last},     {Qt::Key_PageDown, last}, {Qt::Key_Home, 0}, {Qt::Key_PageUp, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        screen.key(c.key);
        EXPECT_DOUBLE_EQ(contentY(), c.y);
    }
    // The keys above leave the page at the top, so the pill, which lies under a rectangle 2000
    // high, is out of view until Tab reaches it.
    auto& below = screen.find("below");
    screen.key(Qt::Key_Tab);
    ASSERT_TRUE(below.hasActiveFocus());
    // The position is taken relative to the page itself, not to its content, so it includes the
    // scrolling and can be compared with the window's height.
    const double bottom = below.mapToItem(&page, QPointF(0, below.height())).y();
    EXPECT_LE(bottom, 700) << "the focused pill is in view";
    EXPECT_GT(contentY(), 0);
    screen.key(Qt::Key_PageUp);
    EXPECT_LT(contentY(), last) << "page keys still scroll with the focus on a control inside";
}

TEST(Controls, theKitsNamesLeaveQtQuicksColumnAlone) {
    LoadedScreen screen(QByteArray(R"(
Column {
    spacing: 7
    Rectangle { width: 10; height: 10 }
    Rectangle { objectName: "second"; width: 10; height: 10 }
})"),
                        {100, 100});
    // The second rectangle sits at 10 + 7 = 17, the first one's height and the spacing. A type of
    // the kit that took the name Column would lay them out by its own rules.
    EXPECT_DOUBLE_EQ(screen.find("second").y(), 17);
}

TEST(Controls, aTallPageScrollsVerticallyOnlyWithItsMarginsInside) {
    LoadedScreen screen(page, {1300, 700});
    auto& flickable = screen.root();
    // Content exactly as wide as the window leaves nothing to scroll sideways.
    EXPECT_DOUBLE_EQ(flickable.property("contentWidth").toDouble(), 1300);
    const double contentHeight = flickable.property("contentHeight").toDouble();
    const auto& content = screen.find("content");
    // The first child of a Flickable is the item that holds its content, so this position is
    // counted from the top of the content and does not depend on how far the page is scrolled.
    const double contentBottom = content.mapToItem(flickable.childItems().first(), QPointF(0, content.height())).y();
    EXPECT_DOUBLE_EQ(contentHeight - contentBottom, 40) << "40 below the content";
    // This is a lower limit rather than an exact value, because the trailing view is aligned with
    // the header's bottom and starts further down when the header is taller than it.
    EXPECT_GE(screen.find("trailing").mapToScene(QPointF(0, 0)).y(), 18) << "18 above";
}

}  // namespace
}  // namespace ondrika
