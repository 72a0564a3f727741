#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace ondrika {

// The faces the kit draws text with, bundled so that every weight the type scale names (light 300,
// regular 400, medium 500, semibold 600) is a real face wherever the application runs: a desktop's
// own sans-serif often has only regular and bold, and the weights between collapse onto those.
// `family` is the text face. `figures` is the same face in the same weights with every digit one
// width, derived from the face's own tabular digits, for numbers that line up in columns (Qt 6.4
// cannot switch a font's digit forms on by itself).
namespace TypeFaces {
// Starts building the faces' bytes (renaming each face and deriving its figures, some 20 ms of
// work) on a worker thread, once, so that `load` finds them ready: the building runs beside the
// application's own start. Needs no application object. A process that calls it must go on to
// `load` before it ends: ending with the worker still at work tears the program's statics down
// under it.
void prepare();
// Registers the bundled faces with the application's font database, once, on the calling (GUI)
// thread, waiting for the building `prepare` started (starting it here when nothing did); afterwards
// the application's default font is the text face. Needs a QGuiApplication. Every window made after
// it draws its text in the faces from its first frame.
void load();
QString family();
QString figures();
}  // namespace TypeFaces

// The type scale, in QML the singleton `Typo` ("Typo.body"): the text face at six sizes in points
// (logical pixels here); `number` is in the figures face. Sizes off the scale name `family` (or
// `figures`, for digits that line up) themselves.
class TypeScale : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Typo)
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QString figures READ figures CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(QFont small READ small CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)
    Q_PROPERTY(QFont label READ label CONSTANT)
    Q_PROPERTY(QFont number READ number CONSTANT)

public:
    explicit TypeScale(QObject* parent = nullptr);
    static TypeScale* create(QQmlEngine*, QJSEngine*);

    static QString family() { return TypeFaces::family(); }
    static QString figures() { return TypeFaces::figures(); }
    static QFont body();
    static QFont bodyMedium();
    static QFont small();
    static QFont caption();
    static QFont label();
    static QFont number();
};

namespace OpenTypeFigures {
// A copy of the OpenType font `font` whose digits 0 to 9 draw the forms its 'tnum' feature
// substitutes (one width for all ten), renamed to the family `family`. Empty when `font` cannot
// be read or has no tabular forms for all ten digits.
QByteArray tabular(const QByteArray& font, const QString& family);
// A copy of the OpenType font `font` renamed to the family `family` (a name of the application's
// own, so that a face of the same name installed on the desktop cannot stand in for it), whose
// contextual forms leave the letter x between digits alone: faces that draw "2x3" with a times
// sign would show the "0x" of every wallet address and transaction hash as "0×". Empty when `font`
// cannot be read.
QByteArray textFace(const QByteArray& font, const QString& family);
}  // namespace OpenTypeFigures

}  // namespace ondrika
