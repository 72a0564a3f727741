#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string_view>

namespace ondrika {

// The one map from the symbol names the screens use ("magnifyingglass", "chart.bar") to glyphs
// of the bundled Material Icons font. Filled and outlined variants of a symbol may share a glyph.
namespace IconMap {
std::optional<char16_t> glyph(std::string_view symbol);
// Every mapped symbol name, in the map's order.
QStringList symbols();
}  // namespace IconMap

// The map as the Icon piece reads it.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl fontSource READ fontSource CONSTANT)
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit Icons(QObject* parent = nullptr);

    static QUrl fontSource();
    // The bundled symbol font's family, registered with the text faces (TypeFaces::load).
    static QString family();
    // The glyph of `symbol` as text; an unknown name is a mistake in a screen: it warns and
    // draws nothing.
    Q_INVOKABLE QString glyph(const QString& symbol) const;
    Q_INVOKABLE bool has(const QString& symbol) const;
    Q_INVOKABLE static QStringList symbols() { return IconMap::symbols(); }
};

}  // namespace ondrika
