#include "app/design/type_faces.h"

#include <QtCore/QDebug>
#include <QtCore/QResource>
#include <QtCore/QtEndian>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtQml/QJSEngine>

#include <algorithm>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "app/design/icons.h"

namespace ondrika {

namespace {

// Big-endian reads that stop at the end of the data: a short read turns `ok` off and yields 0.
class Bytes {
public:
    explicit Bytes(const QByteArray& data) : data_(data) {}
    bool ok() const { return ok_; }
    quint16 u16(qsizetype at) { return read<quint16>(at); }
    quint32 u32(qsizetype at) { return read<quint32>(at); }
    QByteArray slice(qsizetype at, qsizetype length) {
        if (at < 0 || length < 0 || at + length > data_.size()) {
            ok_ = false;
            return {};
        }
        return data_.mid(at, length);
    }

private:
    template <typename T>
    T read(qsizetype at) {
        if (at < 0 || at + qsizetype(sizeof(T)) > data_.size()) {
            ok_ = false;
            return 0;
        }
        return qFromBigEndian<T>(data_.constData() + at);
    }
    const QByteArray& data_;
    bool ok_ = true;
};

void put16(QByteArray& out, quint32 value) {
    const quint16 v = qToBigEndian<quint16>(static_cast<quint16>(value));
    out.append(reinterpret_cast<const char*>(&v), 2);
}

void put32(QByteArray& out, quint32 value) {
    const quint32 v = qToBigEndian<quint32>(value);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

struct Table {
    QByteArray tag;
    QByteArray data;
};

struct Font {
    quint32 version = 0;
    std::vector<Table> tables;
    const Table* find(const char* tag) const {
        for (const auto& table : tables)
            if (table.tag == tag) return &table;
        return nullptr;
    }
    Table* find(const char* tag) { return const_cast<Table*>(std::as_const(*this).find(tag)); }
};

std::optional<Font> readFont(const QByteArray& data) {
    Bytes bytes(data);
    Font font;
    font.version = bytes.u32(0);
    const int count = bytes.u16(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 12 + 16 * i;
        Table table{bytes.slice(record, 4), bytes.slice(bytes.u32(record + 8), bytes.u32(record + 12))};
        font.tables.push_back(std::move(table));
    }
    if (!bytes.ok() || count == 0) return std::nullopt;
    return font;
}

quint32 checksum(const QByteArray& padded) {
    quint32 sum = 0;
    for (qsizetype at = 0; at + 4 <= padded.size(); at += 4) sum += qFromBigEndian<quint32>(padded.constData() + at);
    return sum;
}

QByteArray writeFont(const Font& font) {
    std::vector<Table> tables = font.tables;
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
    const auto count = static_cast<quint32>(tables.size());
    quint32 power = 1, selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    put32(out, font.version);
    put16(out, count);
    put16(out, power * 16);
    put16(out, selector);
    put16(out, count * 16 - power * 16);
    QByteArray body;
    quint32 offset = 12 + 16 * count;
    for (const auto& table : tables) {
        QByteArray padded = table.data;
        while (padded.size() % 4) padded.append('\0');
        out.append(table.tag);
        put32(out, checksum(padded));
        put32(out, offset + static_cast<quint32>(body.size()));
        put32(out, static_cast<quint32>(table.data.size()));
        body.append(padded);
    }
    return out + body;
}

// The glyphs of `coverage` in coverage order.
std::vector<quint16> coveredGlyphs(Bytes& gsub, qsizetype coverage) {
    std::vector<quint16> glyphs;
    const int format = gsub.u16(coverage);
    if (format == 1) {
        const int count = gsub.u16(coverage + 2);
        for (int i = 0; i < count && gsub.ok(); ++i) glyphs.push_back(gsub.u16(coverage + 4 + 2 * i));
    } else if (format == 2) {
        const int ranges = gsub.u16(coverage + 2);
        for (int r = 0; r < ranges && gsub.ok(); ++r) {
            const qsizetype range = coverage + 4 + 6 * r;
            const quint16 start = gsub.u16(range), end = gsub.u16(range + 2), index = gsub.u16(range + 4);
            if (glyphs.size() < std::size_t(index) + (end - start) + 1) glyphs.resize(std::size_t(index) + (end - start) + 1);
            for (quint32 glyph = start; glyph <= end; ++glyph) glyphs[index + (glyph - start)] = static_cast<quint16>(glyph);
        }
    }
    return glyphs;
}

// The lookups that the feature `tag` names, directly.
std::vector<int> featureLookups(Bytes& gsub, const char* tag) {
    const qsizetype features = gsub.u16(6);
    std::vector<int> indices;
    const int featureCount = gsub.u16(features);
    for (int f = 0; f < featureCount && gsub.ok(); ++f) {
        const qsizetype record = features + 2 + 6 * f;
        if (gsub.slice(record, 4) != tag) continue;
        const qsizetype feature = features + gsub.u16(record + 4);
        const int count = gsub.u16(feature + 2);
        for (int i = 0; i < count; ++i) indices.push_back(gsub.u16(feature + 4 + 2 * i));
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

// The subtables of lookup `index`, each with its type, extension lookups followed to what they wrap.
std::vector<std::pair<int, qsizetype>> lookupSubtables(Bytes& gsub, int index) {
    const qsizetype lookups = gsub.u16(8);
    const qsizetype lookup = lookups + gsub.u16(lookups + 2 + 2 * index);
    const int type = gsub.u16(lookup);
    const int count = gsub.u16(lookup + 4);
    std::vector<std::pair<int, qsizetype>> subtables;
    for (int s = 0; s < count && gsub.ok(); ++s) {
        qsizetype subtable = lookup + gsub.u16(lookup + 6 + 2 * s);
        int subtableType = type;
        if (type == 7) {
            subtableType = gsub.u16(subtable + 2);
            subtable += gsub.u32(subtable + 4);
        }
        subtables.emplace_back(subtableType, subtable);
    }
    return subtables;
}

// The single substitutions of the feature `tag` (type 1 lookups, directly or through extension
// lookups), first substitution of a glyph first.
std::map<quint16, quint16> singleSubstitutions(const QByteArray& table, const char* tag) {
    std::map<quint16, quint16> found;
    Bytes gsub(table);
    for (const int index : featureLookups(gsub, tag)) {
        for (const auto& [type, subtable] : lookupSubtables(gsub, index)) {
            if (type != 1) continue;
            const int format = gsub.u16(subtable);
            const auto glyphs = coveredGlyphs(gsub, subtable + gsub.u16(subtable + 2));
            for (std::size_t k = 0; k < glyphs.size(); ++k) {
                quint16 replacement = 0;
                if (format == 1) replacement = static_cast<quint16>(glyphs[k] + gsub.u16(subtable + 4));
                else if (format == 2 && k < gsub.u16(subtable + 4)) replacement = gsub.u16(subtable + 6 + 2 * qsizetype(k));
                else continue;
                found.emplace(glyphs[k], replacement);
            }
        }
    }
    if (!gsub.ok()) return {};
    return found;
}

// Character to glyph, from the font's fullest Unicode subtable (format 12, else format 4).
std::map<quint32, quint16> characterMap(const QByteArray& table) {
    Bytes cmap(table);
    std::optional<qsizetype> wide, basic;
    const int count = cmap.u16(2);
    for (int i = 0; i < count; ++i) {
        const int platform = cmap.u16(4 + 8 * i), encoding = cmap.u16(6 + 8 * i);
        const qsizetype subtable = cmap.u32(8 + 8 * i);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode) continue;
        const int format = cmap.u16(subtable);
        if (format == 12 && !wide) wide = subtable;
        if (format == 4 && !basic) basic = subtable;
    }
    std::map<quint32, quint16> map;
    if (wide) {
        const quint32 groups = cmap.u32(*wide + 12);
        for (quint32 g = 0; g < groups && cmap.ok(); ++g) {
            const qsizetype group = *wide + 16 + 12 * qsizetype(g);
            const quint32 start = cmap.u32(group), end = cmap.u32(group + 4), glyph = cmap.u32(group + 8);
            for (quint32 c = start; c <= end && c <= 0x10FFFF; ++c) map[c] = static_cast<quint16>(glyph + (c - start));
        }
    } else if (basic) {
        const qsizetype s = *basic;
        const int segments = cmap.u16(s + 6) / 2;
        const qsizetype ends = s + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                        ranges = deltas + 2 * segments;
        for (int i = 0; i < segments && cmap.ok(); ++i) {
            const quint16 end = cmap.u16(ends + 2 * i), start = cmap.u16(starts + 2 * i);
            const quint16 delta = cmap.u16(deltas + 2 * i), range = cmap.u16(ranges + 2 * i);
            for (quint32 c = start; c <= end && c != 0xFFFF; ++c) {
                quint16 glyph = 0;
                if (range == 0) glyph = static_cast<quint16>(c + delta);
                else if (const quint16 raw = cmap.u16(ranges + 2 * i + range + 2 * (c - start)); raw != 0)
                    glyph = static_cast<quint16>(raw + delta);
                if (glyph != 0) map[c] = glyph;
            }
        }
    }
    if (!cmap.ok()) return {};
    return map;
}

// One format 12 subtable, listed as Unicode (0, 4) and Windows full Unicode (3, 10).
QByteArray writeCharacterMap(const std::map<quint32, quint16>& map) {
    struct Group {
        quint32 start, end, glyph;
    };
    std::vector<Group> groups;
    for (const auto& [c, glyph] : map) {
        if (!groups.empty() && groups.back().end + 1 == c && groups.back().glyph + (c - groups.back().start) == glyph)
            groups.back().end = c;
        else
            groups.push_back({c, c, glyph});
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 2);
    put16(out, 0);
    put16(out, 4);
    put32(out, 20);
    put16(out, 3);
    put16(out, 10);
    put32(out, 20);
    put16(out, 12);
    put16(out, 0);
    put32(out, static_cast<quint32>(16 + 12 * groups.size()));
    put32(out, 0);
    put32(out, static_cast<quint32>(groups.size()));
    for (const auto& group : groups) {
        put32(out, group.start);
        put32(out, group.end);
        put32(out, group.glyph);
    }
    return out;
}

// The Windows English names of the font with the family renamed; other names are dropped.
std::optional<QByteArray> renamed(const QByteArray& table, const QString& family) {
    Bytes name(table);
    const int count = name.u16(2);
    const qsizetype strings = name.u16(4);
    std::map<int, QString> names;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * i;
        if (name.u16(record) != 3 || name.u16(record + 2) != 1 || name.u16(record + 4) != 0x409) continue;
        const QByteArray text = name.slice(strings + name.u16(record + 10), name.u16(record + 8));
        QString decoded;
        for (qsizetype at = 0; at + 1 < text.size(); at += 2)
            decoded.append(QChar(static_cast<char16_t>((quint8(text[at]) << 8) | quint8(text[at + 1]))));
        names[name.u16(record + 6)] = decoded;
    }
    if (!name.ok()) return std::nullopt;
    const QString style = names.count(17) ? names[17] : names.count(2) ? names[2] : QStringLiteral("Regular");
    const QString postscript = QString(family + '-' + style).remove(' ');
    for (const int dropped : {21, 22, 25}) names.erase(dropped);
    names[1] = family;
    if (names.count(16)) names[16] = family;
    names[3] = postscript;
    names[4] = family + ' ' + style;
    names[6] = postscript;

    QByteArray records, text;
    for (const auto& [id, value] : names) {
        QByteArray encoded;
        for (const QChar c : value) put16(encoded, c.unicode());
        put16(records, 3);
        put16(records, 1);
        put16(records, 0x409);
        put16(records, static_cast<quint32>(id));
        put16(records, static_cast<quint32>(encoded.size()));
        put16(records, static_cast<quint32>(text.size()));
        text.append(encoded);
    }
    QByteArray out;
    put16(out, 0);
    put16(out, static_cast<quint32>(names.size()));
    put16(out, static_cast<quint32>(6 + records.size()));
    return out + records + text;
}

// Gives the glyphs one advance width, the widest of theirs: a face's tabular digits may differ by a
// unit or two, and columns of figures must not drift. False when the metrics cannot be read.
bool equaliseAdvances(Font& font, const std::vector<quint16>& glyphs) {
    const Table* hhea = font.find("hhea");
    Table* hmtx = font.find("hmtx");
    if (!hhea || !hmtx) return false;
    Bytes header(hhea->data), metrics(hmtx->data);
    const quint16 longMetrics = header.u16(34);
    quint16 widest = 0;
    for (const quint16 glyph : glyphs) {
        if (glyph >= longMetrics) return false;
        widest = std::max(widest, metrics.u16(4 * qsizetype(glyph)));
    }
    if (!header.ok() || !metrics.ok()) return false;
    for (const quint16 glyph : glyphs) qToBigEndian<quint16>(widest, hmtx->data.data() + 4 * qsizetype(glyph));
    return true;
}

const char* const faceFiles[] = {"Inter-Light.otf", "Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf"};

}  // namespace

QByteArray OpenTypeFigures::tabular(const QByteArray& data, const QString& family) {
    auto font = readFont(data);
    if (!font) return {};
    const Table* gsub = font->find("GSUB");
    Table* cmap = font->find("cmap");
    Table* name = font->find("name");
    if (!gsub || !cmap || !name) return {};
    const auto forms = singleSubstitutions(gsub->data, "tnum");
    auto map = characterMap(cmap->data);
    std::vector<quint16> digits;
    for (char32_t digit = U'0'; digit <= U'9'; ++digit) {
        const auto glyph = map.find(digit);
        if (glyph == map.end()) return {};
        const auto form = forms.find(glyph->second);
        if (form == forms.end()) return {};
        glyph->second = form->second;
        digits.push_back(form->second);
    }
    auto names = renamed(name->data, family);
    if (!names || !equaliseAdvances(*font, digits)) return {};
    cmap->data = writeCharacterMap(map);
    name->data = *names;
    return writeFont(*font);
}

QByteArray OpenTypeFigures::textFace(const QByteArray& data, const QString& family) {
    auto font = readFont(data);
    if (!font) return {};
    Table* gsub = font->find("GSUB");
    const Table* cmap = font->find("cmap");
    Table* name = font->find("name");
    if (!cmap || !name) return {};
    auto names = renamed(name->data, family);
    if (!names) return {};
    name->data = *names;
    const auto map = characterMap(cmap->data);
    const auto letter = map.find(U'x');
    if (!gsub || letter == map.end()) return writeFont(*font);
    Bytes table(gsub->data);
    // The contextual alternates reach their single substitutions through chaining rules (format 3,
    // the form whose rules name their lookups directly).
    std::vector<int> nested;
    for (const int index : featureLookups(table, "calt")) {
        for (const auto& [type, subtable] : lookupSubtables(table, index)) {
            if (type != 6 || table.u16(subtable) != 3) continue;
            qsizetype at = subtable + 2;
            for (int sequence = 0; sequence < 3; ++sequence) at += 2 + 2 * qsizetype(table.u16(at));
            const int records = table.u16(at);
            for (int r = 0; r < records && table.ok(); ++r) nested.push_back(table.u16(at + 2 + 4 * r + 2));
        }
    }
    for (const int index : nested) {
        for (const auto& [type, subtable] : lookupSubtables(table, index)) {
            if (type != 1 || table.u16(subtable) != 2) continue;
            const auto glyphs = coveredGlyphs(table, subtable + table.u16(subtable + 2));
            const auto k = std::find(glyphs.begin(), glyphs.end(), letter->second) - glyphs.begin();
            const qsizetype replacement = subtable + 6 + 2 * qsizetype(k);
            if (std::size_t(k) >= glyphs.size() || k >= table.u16(subtable + 4) || replacement + 2 > gsub->data.size())
                continue;
            if (table.u16(replacement) == letter->second) continue;
            qToBigEndian<quint16>(letter->second, gsub->data.data() + replacement);
        }
    }
    if (!table.ok()) return {};
    return writeFont(*font);
}

QString TypeFaces::family() {
    return QStringLiteral("Ondrika Text");
}

QString TypeFaces::figures() {
    return QStringLiteral("Inter Figures");
}

namespace {

// A bundled face's bytes: in place in the program's image when stored uncompressed (the font
// database keeps what it is given, and a copy would hold the whole file on the heap).
QByteArray bundledFace(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid()) return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    return resource.uncompressedData();
}

// The faces' bytes as the font database is given them: each bundled face renamed, and its copy
// with one-width digits, in the order of `faceFiles`; then the symbol font. Empty bytes are a face
// that could not be built.
struct BuiltFace {
    bool found = false;  // whether the program holds the face file
    QByteArray plain;
    QByteArray figures;
};
struct BuiltFaces {
    std::vector<BuiltFace> text;
    QByteArray symbols;
};

// Reads only the program's own resources and its arguments: it may run on any thread.
BuiltFaces buildFaces() {
    BuiltFaces built;
    for (const char* file : faceFiles) {
        const QByteArray data = bundledFace(QStringLiteral(":/qt/qml/Ondrika/Design/fonts/") + QLatin1String(file));
        BuiltFace& face = built.text.emplace_back();
        if (data.isEmpty()) continue;
        face.found = true;
        // Both built by appending: the room left over would stay with the font database.
        face.plain = OpenTypeFigures::textFace(data, TypeFaces::family());
        face.plain.squeeze();
        face.figures = OpenTypeFigures::tabular(face.plain, TypeFaces::figures());
        face.figures.squeeze();
    }
    built.symbols = bundledFace(QStringLiteral(":") + Icons::fontSource().path());
    return built;
}

// The faces being built on the worker `prepare` started, taken once by `load`.
std::mutex buildingLock;
std::future<BuiltFaces> building;

}  // namespace

void TypeFaces::prepare() {
    static std::once_flag started;
    std::call_once(started, [] {
        const std::lock_guard lock(buildingLock);
        building = std::async(std::launch::async, buildFaces);
    });
}

void TypeFaces::load() {
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        prepare();
        BuiltFaces built;
        {
            const std::lock_guard lock(buildingLock);
            built = building.get();
        }
        for (std::size_t i = 0; i < built.text.size(); ++i) {
            const auto& [found, plain, figures] = built.text[i];
            if (!found) {
                qWarning().noquote() << "TypeFaces: the bundled face" << faceFiles[i] << "is missing";
                continue;
            }
            if (plain.isEmpty() || QFontDatabase::addApplicationFontFromData(plain) < 0 || figures.isEmpty() ||
                QFontDatabase::addApplicationFontFromData(figures) < 0)
                qWarning().noquote() << "TypeFaces: could not load the face" << faceFiles[i];
        }
        if (built.symbols.isEmpty() || QFontDatabase::addApplicationFontFromData(built.symbols) < 0)
            qWarning().noquote() << "TypeFaces: could not load the symbol font";
        QFont text = QGuiApplication::font();
        text.setFamilies({family()});
        QGuiApplication::setFont(text);
    });
}

namespace {
QFont face(const QString& family, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}
}  // namespace

TypeScale::TypeScale(QObject* parent) : QObject(parent) {}

TypeScale* TypeScale::create(QQmlEngine*, QJSEngine*) {
    TypeFaces::load();
    return new TypeScale;
}

QFont TypeScale::body() {
    return face(family(), 15);
}

QFont TypeScale::bodyMedium() {
    return face(family(), 15, QFont::Medium);
}

QFont TypeScale::small() {
    return face(family(), 13);
}

QFont TypeScale::caption() {
    return face(family(), 12);
}

QFont TypeScale::label() {
    return face(family(), 11, QFont::DemiBold);
}

QFont TypeScale::number() {
    return face(figures(), 15, QFont::DemiBold);
}

}  // namespace ondrika
