#include "app/design/icons.h"

#include <QtCore/QDebug>

#include <array>

namespace ondrika {

namespace {

struct Entry {
    std::string_view symbol;
    char16_t glyph;  // code point in Material Icons; its icon name follows in the comment
};

constexpr std::array entries{
    Entry{"arrow.clockwise", 0xe5d5},                // refresh
    Entry{"arrow.down.circle", 0xf181},              // arrow_circle_down
    Entry{"arrow.down.circle.fill", 0xf181},         // arrow_circle_down
    Entry{"arrow.down.right", 0xf1e4},               // south_east
    Entry{"arrow.triangle.2.circlepath", 0xe627},    // sync
    Entry{"arrow.up", 0xe5d8},                       // arrow_upward
    Entry{"arrow.up.arrow.down", 0xe8d5},            // swap_vert
    Entry{"arrow.up.right", 0xf1e1},                 // north_east
    Entry{"banknote", 0xef63},                       // payments
    Entry{"bell", 0xe7f4},                           // notifications
    Entry{"bitcoinsign.circle", 0xebc5},             // currency_bitcoin
    Entry{"bolt.circle", 0xe932},                    // offline_bolt
    Entry{"bolt.fill", 0xea0b},                      // bolt
    Entry{"books.vertical", 0xe02f},                 // library_books
    Entry{"building.columns", 0xe84f},               // account_balance
    Entry{"cart", 0xe8cc},                           // shopping_cart
    Entry{"chart.bar", 0xe26b},                      // bar_chart
    Entry{"chart.bar.fill", 0xe26b},                 // bar_chart
    Entry{"chart.line.uptrend.xyaxis", 0xe6e1},      // show_chart
    Entry{"chart.pie", 0xe6c4},                      // pie_chart
    Entry{"checkmark", 0xe5ca},                      // check
    Entry{"checkmark.circle.fill", 0xe86c},          // check_circle
    Entry{"checkmark.seal", 0xef76},                 // verified
    Entry{"checkmark.seal.fill", 0xef76},            // verified
    Entry{"checkmark.shield", 0xe8e8},               // verified_user
    Entry{"chevron.left", 0xe5cb},                   // chevron_left
    Entry{"chevron.right", 0xe5cc},                  // chevron_right
    Entry{"circle", 0xef4a},                         // circle
    Entry{"circle.dashed", 0xe836},                  // radio_button_unchecked
    Entry{"clock", 0xe8b5},                          // schedule
    Entry{"cpu", 0xe322},                            // memory
    Entry{"doc.text.magnifyingglass", 0xe880},       // find_in_page
    Entry{"dollarsign", 0xe227},                     // attach_money
    Entry{"dollarsign.circle", 0xe263},              // monetization_on
    Entry{"exclamationmark.circle", 0xe001},         // error_outline
    Entry{"exclamationmark.circle.fill", 0xe000},    // error
    Entry{"exclamationmark.shield", 0xf014},         // gpp_maybe
    Entry{"exclamationmark.triangle.fill", 0xe002},  // warning
    Entry{"eye", 0xe8f4},                            // visibility
    Entry{"eye.fill", 0xe8f4},                       // visibility
    Entry{"flame", 0xef55},                          // local_fire_department
    Entry{"fuelpump", 0xe546},                       // local_gas_station
    Entry{"function", 0xe24a},                       // functions
    Entry{"gearshape", 0xe8b8},                      // settings
    Entry{"globe", 0xe80b},                          // public
    Entry{"graduationcap", 0xe80c},                  // school
    Entry{"hand.tap", 0xe913},                       // touch_app
    Entry{"hourglass", 0xe88b},                      // hourglass_empty
    Entry{"info.circle", 0xe88f},                    // info_outline
    Entry{"lock.shield", 0xe32a},                    // security
    Entry{"magnifyingglass", 0xe8b6},                // search
    Entry{"newspaper", 0xeb81},                      // newspaper
    Entry{"pause.circle", 0xe036},                   // pause_circle_outline
    Entry{"person.2", 0xe7fb},                       // people
    Entry{"photo", 0xe410},                          // photo
    Entry{"photo.on.rectangle", 0xe413},             // photo_library
    Entry{"pin", 0xf10d},                            // push_pin
    Entry{"pin.fill", 0xf10d},                       // push_pin
    Entry{"play.fill", 0xe037},                      // play_arrow
    Entry{"plus", 0xe145},                           // add
    Entry{"plus.circle.fill", 0xe147},               // add_circle
    Entry{"safari", 0xe87a},                         // explore
    Entry{"scissors", 0xe14e},                       // content_cut
    Entry{"scope", 0xe8e1},                          // track_changes
    Entry{"slider.horizontal.3", 0xe429},            // tune
    Entry{"sparkles", 0xe65f},                       // auto_awesome
    Entry{"sparkles.tv", 0xe639},                    // live_tv
    Entry{"sportscourt", 0xea26},                    // sports_basketball
    Entry{"square.grid.2x2", 0xe9b0},                // grid_view
    Entry{"stop.fill", 0xe047},                      // stop
    Entry{"tag", 0xe54e},                            // local_offer
    Entry{"text.quote", 0xe244},                     // format_quote
    Entry{"trophy", 0xea23},                         // emoji_events
    Entry{"wallet.pass.fill", 0xe850},               // account_balance_wallet
    Entry{"water.waves", 0xe176},                    // waves
    Entry{"waveform.path.ecg", 0xeaa2},              // monitor_heart
    Entry{"xmark", 0xe5cd},                          // close
    Entry{"xmark.circle", 0xe5c9},                   // cancel
};

}  // namespace

std::optional<char16_t> IconMap::glyph(std::string_view symbol) {
    for (const auto& entry : entries)
        if (entry.symbol == symbol) return entry.glyph;
    return std::nullopt;
}

QStringList IconMap::symbols() {
    QStringList names;
    names.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& entry : entries) names.append(QString::fromLatin1(entry.symbol.data(), entry.symbol.size()));
    return names;
}

Icons::Icons(QObject* parent) : QObject(parent) {}

QUrl Icons::fontSource() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Ondrika/Design/fonts/MaterialIcons-Regular.ttf"));
}

QString Icons::family() {
    return QStringLiteral("Material Icons");
}

QString Icons::glyph(const QString& symbol) const {
    const QByteArray name = symbol.toUtf8();
    const auto found = IconMap::glyph(std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    if (!found) {
        qWarning().noquote() << "Icon: no glyph for the symbol" << ('"' + symbol + '"');
        return {};
    }
    return QString(QChar(*found));
}

bool Icons::has(const QString& symbol) const {
    const QByteArray name = symbol.toUtf8();
    return IconMap::glyph(std::string_view(name.constData(), static_cast<std::size_t>(name.size()))).has_value();
}

}  // namespace ondrika
