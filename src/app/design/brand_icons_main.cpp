// Writes the brand mark as the desktop's icons into an icon theme folder:
//   ondrika-brand-icons <theme folder>
// <theme folder>/scalable/apps/app.ondrika.svg and <theme folder>/<N>x<N>/apps/app.ondrika.png for
// each bitmap size of the theme. Ends 1 with the reason on standard error when a file cannot be
// written.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdio>

#include "app/design/brand_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <theme folder>\n", argv[0]);
        return 2;
    }
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    const auto fail = [](const QString& path) {
        std::fprintf(stderr, "ondrika-brand-icons: cannot write %s\n", qPrintable(path));
        return 1;
    };
    const QString scalable = theme.filePath(QStringLiteral("scalable/apps"));
    if (!QDir().mkpath(scalable)) return fail(scalable);
    QFile svg(scalable + QStringLiteral("/app.ondrika.svg"));
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(ondrika::BrandIcon::svg()) < 0) {
        return fail(svg.fileName());
    }
    svg.close();
    for (const int side : ondrika::BrandIcon::themeSizes) {
        const QString folder = theme.filePath(QStringLiteral("%1x%1/apps").arg(side));
        const QString path = folder + QStringLiteral("/app.ondrika.png");
        if (!QDir().mkpath(folder) || !ondrika::BrandIcon::image(side).save(path, "PNG")) return fail(path);
    }
    return 0;
}
