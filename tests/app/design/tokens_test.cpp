#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include <QtCore/QFile>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>
#include <QtQuick/QQuickItem>

#include "app/design/icons.h"
#include "app/design/layout_rules.h"
#include "app/design/type_faces.h"
#include "app/support/loaded_screen.h"

namespace ondrika {
namespace {

using testing::LoadedScreen;

const QByteArray nothing = "Item {}";

QString hexOf(const QColor& color) {
    return color.name(QColor::HexRgb).toUpper();
}

TEST(Tokens, thePaletteHoldsTheNineteenColoursOfTheDarkLook) {
    struct Case {
        const char* name;
        const char* hex;
    };
    const Case cases[] = {
        {"canvas", "#0F1114"},   {"surface", "#1A1D22"},  {"raised", "#23272D"},   {"stroke", "#2A2E35"},
        {"text", "#F2F3F5"},     {"muted", "#A1A6AE"},    {"faint", "#888E97"},    {"accent", "#C8F25A"},
        {"onAccent", "#0F1114"}, {"positive", "#C8F25A"}, {"negative", "#F2836B"}, {"caution", "#F2C14E"},
        {"paper", "#F3F3F1"},    {"ink", "#111317"},      {"inkMuted", "#6B6E73"}, {"inkLine", "#E3E3E0"},
        {"lavender", "#9B8FEA"}, {"pink", "#F28FB0"},     {"mint", "#A6F0C6"},
    };
    LoadedScreen screen(nothing, {10, 10});
    const QObject& colors = screen.singleton("Colors");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto color = colors.property(c.name).value<QColor>();
        EXPECT_EQ(hexOf(color), c.hex);
        EXPECT_EQ(color.alphaF(), 1.0f);
    }
}

// The contrast ratio of two opaque colours as the web's accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& color) {
        const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Tokens, faintCaptionsReadAtFourAndAHalfToOneOnEveryDarkBackground) {
    struct Case {
        const char* background;
        double ratio;
    };
    const Case cases[] = {{"canvas", 5.73}, {"surface", 5.12}, {"raised", 4.55}};
    LoadedScreen screen(nothing, {10, 10});
    const QObject& colors = screen.singleton("Colors");
    const auto faint = colors.property("faint").value<QColor>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.background);
        const double ratio = contrast(faint, colors.property(c.background).value<QColor>());
        EXPECT_NEAR(ratio, c.ratio, 0.01);
        EXPECT_GE(ratio, 4.5);
    }
}

TEST(Tokens, pastelsComeInTheirFixedOrderWithFourNamedOnes) {
    LoadedScreen screen(nothing, {10, 10});
    const QObject& pastel = screen.singleton("Pastel");
    const QStringList all{"#F5A14A", "#F07AB0", "#F5D65B", "#9BE15D", "#8E7CF0", "#7EDFF0"};
    QStringList found;
    for (const QVariant& color : pastel.property("all").value<QVariantList>()) found.append(hexOf(color.value<QColor>()));
    EXPECT_EQ(found, all);
    EXPECT_EQ(hexOf(pastel.property("mint").value<QColor>()), "#7EF0C9");
    EXPECT_EQ(hexOf(pastel.property("yellow").value<QColor>()), all[2]);
    EXPECT_EQ(hexOf(pastel.property("lilac").value<QColor>()), "#DD9BF5");
    EXPECT_EQ(hexOf(pastel.property("violet").value<QColor>()), all[4]);
}

TEST(Tokens, theTypeScaleHasSixSizesOfTheSystemFont) {
    struct Case {
        const char* name;
        int pixels;
        int weight;
    };
    const Case cases[] = {
        {"body", 15, QFont::Normal},  {"bodyMedium", 15, QFont::Medium}, {"small", 13, QFont::Normal},
        {"caption", 12, QFont::Normal}, {"label", 11, QFont::DemiBold},  {"number", 15, QFont::DemiBold},
    };
    LoadedScreen screen(nothing, {10, 10});
    const QObject& typo = screen.singleton("Typo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto font = typo.property(c.name).value<QFont>();
        EXPECT_EQ(font.pixelSize(), c.pixels);
        EXPECT_EQ(font.weight(), c.weight);
        EXPECT_FALSE(font.italic());
    }
    const QFontMetricsF metrics(typo.property("number").value<QFont>());
    for (const char digit : QByteArray("123456789"))
        EXPECT_EQ(metrics.horizontalAdvance(QChar(digit)), metrics.horizontalAdvance(QChar('0')))
            << "figures line up in columns: " << digit;
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("1,111.11")), metrics.horizontalAdvance(QStringLiteral("8,888.88")));
}

TEST(Tokens, everyWeightOfTheTypeScaleIsAFaceOfItsOwn) {
    // A desktop sans with only regular and bold draws medium as regular and semibold as bold.
    struct Case {
        const char* name;
        int weight;
    };
    const Case cases[] = {{"light", QFont::Light}, {"regular", QFont::Normal}, {"medium", QFont::Medium}, {"semibold", QFont::DemiBold}};
    LoadedScreen screen(nothing, {10, 10});
    const QObject& typo = screen.singleton("Typo");
    double narrower = 0;
    for (const QString& family : {typo.property("family").toString(), typo.property("figures").toString()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(family.toStdString() + " " + c.name);
            QFont font(family);
            font.setPixelSize(40);
            font.setWeight(QFont::Weight(c.weight));
            const QFontInfo face(font);
            EXPECT_EQ(face.family(), family);
            EXPECT_EQ(face.weight(), c.weight);
            const double width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Market 2024"));
            if (c.weight != QFont::Light) {
                EXPECT_GT(width, narrower) << "each weight is wider than the one before";
            }
            narrower = width;
        }
    }
    EXPECT_EQ(QFontInfo(QGuiApplication::font()).family(), typo.property("family").toString())
        << "text that names no font draws in the kit's face too";
}

TEST(Tokens, theFiguresFaceIsTheTextFaceWithDigitsOfOneWidth) {
    QFile file(QStringLiteral(":/qt/qml/Ondrika/Design/fonts/Inter-SemiBold.otf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    const QByteArray derived = OpenTypeFigures::tabular(original, QStringLiteral("Test Figures"));
    ASSERT_FALSE(derived.isEmpty());
    const QRawFont before(original, 100), after(derived, 100);
    ASSERT_TRUE(after.isValid());
    EXPECT_EQ(after.familyName(), QStringLiteral("Test Figures"));
    const auto advance = [](const QRawFont& font, QChar c) {
        return font.advancesForGlyphIndexes(font.glyphIndexesForString(QString(c))).value(0).x();
    };
    EXPECT_NE(advance(before, '1'), advance(before, '0')) << "the face's own digits are proportional";
    for (const char digit : QByteArray("0123456789")) {
        SCOPED_TRACE(digit);
        EXPECT_DOUBLE_EQ(advance(after, QChar(digit)), advance(after, '0'));
    }
    for (const QChar other : QStringLiteral("Ag,.$%€")) {
        SCOPED_TRACE(QString(other).toStdString());
        EXPECT_EQ(after.glyphIndexesForString(QString(other)), before.glyphIndexesForString(QString(other)))
            << "everything but the digits is left alone";
    }
}

// The glyphs the text "0x8c2a" is drawn with in `family`, shaped as a Text item shapes it.
QList<quint32> shapedGlyphs(const QString& family, const QString& text) {
    QFont font(family);
    font.setPixelSize(40);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes();
    return glyphs;
}

TEST(Tokens, anAddressKeepsTheLetterXAfterItsZeroInBothFaces) {
    TypeFaces::load();
    for (const QString& family : {TypeFaces::family(), TypeFaces::figures()}) {
        SCOPED_TRACE(family.toStdString());
        const QList<quint32> letter = shapedGlyphs(family, QStringLiteral("x"));
        ASSERT_EQ(letter.size(), 1);
        struct Case {
            const char* text;
            qsizetype at;
        };
        for (const Case c : {Case{"0x8c2a", 1}, Case{"0x1234\u2026abcd", 1}}) {
            SCOPED_TRACE(c.text);
            const QList<quint32> glyphs = shapedGlyphs(family, QString::fromUtf8(c.text));
            ASSERT_GT(glyphs.size(), c.at);
            EXPECT_EQ(glyphs[c.at], letter[0]) << "the face's contextual forms turn x between digits into a times sign";
        }
        EXPECT_NE(shapedGlyphs(family, QStringLiteral("12:30")).value(2), shapedGlyphs(family, QStringLiteral(":")).value(0))
            << "the face's other contextual forms stay: the colon between digits is raised";
    }
}

TEST(Tokens, fontDataThatCannotGiveTabularDigitsGivesNothing) {
    QFile symbols(QStringLiteral(":/qt/qml/Ondrika/Design/fonts/MaterialIcons-Regular.ttf"));
    ASSERT_TRUE(symbols.open(QIODevice::ReadOnly));
    QFile text(QStringLiteral(":/qt/qml/Ondrika/Design/fonts/Inter-Regular.otf"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray face = text.readAll();
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"not a font", QByteArray("<html>not a font</html>").repeated(10)},
        {"a font without digit forms", symbols.readAll()},
        {"a font cut short", face.left(face.size() / 3)},
        {"only the table directory", face.left(200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(OpenTypeFigures::tabular(c.data, QStringLiteral("Test Figures")).isEmpty());
        const bool readable = std::string_view(c.name) == "a font without digit forms";
        EXPECT_EQ(OpenTypeFigures::textFace(c.data, QStringLiteral("Test Text")).isEmpty(), !readable);
    }
}

TEST(Tokens, aBrandMarkOf16DrawsTwoCirclesOf10Point56WithCentres5Point44Apart) {
    const auto geometry = BrandMark::geometry(16);
    EXPECT_DOUBLE_EQ(geometry.diameter, 10.56);
    EXPECT_DOUBLE_EQ(2 * geometry.offset, 5.44);
    EXPECT_DOUBLE_EQ(2 * geometry.offset + geometry.diameter, 16) << "together they span the square's width";

    LoadedScreen marks(QByteArray(R"(
Row {
    Rectangle { color: Colors.canvas; width: 100; height: 100; BrandMark { size: 100 } }
    Rectangle { color: Colors.paper; width: 100; height: 100; BrandMark { size: 100 } }
})"),
                       {200, 100});
    const QImage image = marks.render();
    const QColor violetOnly = image.pixelColor(30, 50);  // violet centre 33, green from 34
    const QColor greenOnly = image.pixelColor(70, 50);   // green centre 67, violet up to 66
    const QColor overlap = image.pixelColor(50, 50);
    EXPECT_NEAR(violetOnly.red(), 0.95 * 143 + 0.05 * 15, 2);
    EXPECT_NEAR(violetOnly.blue(), 0.95 * 255 + 0.05 * 20, 2);
    EXPECT_NEAR(greenOnly.green(), 0.75 * 214 + 0.25 * 17, 2);
    for (const auto& [channel, name] : {std::pair{&QColor::red, "red"}, {&QColor::green, "green"}, {&QColor::blue, "blue"}}) {
        SCOPED_TRACE(name);
        EXPECT_GE((overlap.*channel)(), (violetOnly.*channel)()) << "the overlap is brighter than either circle";
        EXPECT_GE((overlap.*channel)(), (greenOnly.*channel)());
    }
    EXPECT_EQ(image.pixelColor(150, 50), overlap) << "the blend acts between the circles, not with what lies behind";
    EXPECT_EQ(hexOf(image.pixelColor(2, 2)), "#0F1114") << "the corners stay clear";
}

TEST(Tokens, aColumnCentresItsContentAtMostItsWidth) {
    struct Case {
        const char* name;
        int offered;
        double width;
        double left;
    };
    const Case cases[] = {
        {"wider than the column", 1300, 1080, 110},
        {"narrower than the column", 900, 900, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ContentColumn::width(c.offered, 1080), c.width);
        LoadedScreen screen(QByteArray(R"(ContentColumn { maximumWidth: 1080; Rectangle { objectName: "content"; height: 20 } })"),
                            {c.offered, 100});
        const auto& content = screen.find("content");
        EXPECT_DOUBLE_EQ(content.width(), c.width);
        EXPECT_DOUBLE_EQ(content.mapToScene(QPointF(0, 0)).x(), c.left);
    }
    EXPECT_DOUBLE_EQ(ContentColumn::width(-10, 1080), 0);
}

TEST(Tokens, aPageColumnIsThePageWidthLess64Below1144And1080From1144) {
    struct Case {
        double page;
        double column;
    };
    const Case cases[] = {{500, 436}, {1100, 1036}, {1143, 1079}, {1144, 1080}, {1300, 1080}, {40, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_DOUBLE_EQ(PageFrame::columnWidth(c.page), c.column);
    }
    for (const int width : {1100, 1300}) {
        SCOPED_TRACE(width);
        LoadedScreen screen(QByteArray(R"(
PageFrame { title: "Picks"; subtitle: "Today"
    Rectangle { objectName: "content"; Layout.fillWidth: true; height: 40 } })"),
                            {width, 600});
        const auto& content = screen.find("content");
        const double column = PageFrame::columnWidth(width);
        EXPECT_DOUBLE_EQ(screen.root().property("columnWidth").toDouble(), column);
        EXPECT_DOUBLE_EQ(content.width(), column);
        const double left = content.mapToScene(QPointF(0, 0)).x();
        EXPECT_DOUBLE_EQ(left, (width - column) / 2) << "equal space on both sides";
    }
}

TEST(Tokens, everyMappedSymbolHasAGlyphInTheBundledFont) {
    QFile file(QStringLiteral(":/qt/qml/Ondrika/Design/fonts/MaterialIcons-Regular.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRawFont font(file.readAll(), 24);
    ASSERT_TRUE(font.isValid());
    const QStringList symbols = IconMap::symbols();
    EXPECT_GE(symbols.size(), 70);
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        const auto glyph = IconMap::glyph(symbol.toStdString());
        ASSERT_TRUE(glyph);
        EXPECT_TRUE(font.supportsCharacter(QChar(*glyph)));
    }
    EXPECT_FALSE(IconMap::glyph("no.such.symbol"));
}

TEST(Tokens, aSymbolNameMissingFromTheMapWarns) {
    LoadedScreen screen(QByteArray(R"(Row { Icon { name: "magnifyingglass" } Icon { name: "no.such.symbol" } })"), {100, 40});
    const QStringList warnings = screen.takeWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("no.such.symbol")));
}

TEST(Tokens, aScreenShowingAFigureThatIsNotANumberFailsItsRender) {
    struct Case {
        const char* name;
        const char* shown;
        bool wrong;
    };
    const Case cases[] = {
        {"printf's not-a-number", "made them nan% worse", true},
        {"in capitals", "NaN", true},
        {"infinity", "Edge -inf pts", true},
        {"spelt out", "Infinity", true},
        {"words that hold the letters", "Info: financial news for Nancy, infinitely", false},
        {"a plain figure", "$1,234.50", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedScreen screen(QByteArray("Text { text: \"") + c.shown + "\" }", {300, 40});
        EXPECT_EQ(testing::impossibleFigures(screen.root()).size(), c.wrong ? 1 : 0);
        if (c.wrong) {
            EXPECT_NONFATAL_FAILURE(screen.render(), "not one");
        } else {
            screen.render();
        }
    }
    LoadedScreen hidden(QByteArray(R"(Item { Text { visible: false; text: "nan" } })"), {300, 40});
    EXPECT_TRUE(testing::impossibleFigures(hidden.root()).isEmpty()) << "a hidden text shows nothing";
}

}  // namespace
}  // namespace ondrika
