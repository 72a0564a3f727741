#include "app/views/conversation/composer_clipboard.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtCore/QMimeDatabase>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include "app/presenters/conversation/composer_presenter.h"

namespace ondrika {

ComposerClipboard::ComposerClipboard(QObject* parent) : QObject(parent) {}

bool ComposerClipboard::pasteImage(QObject* composer) const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && pasteImage(*data, composer);
}

bool ComposerClipboard::pasteImage(const QMimeData& data, QObject* composer) {
    auto* presenter = qobject_cast<ComposerPresenter*>(composer);
    if (!presenter) return false;
    const QMimeDatabase types;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        if (types.mimeTypeForFile(url.toLocalFile(), QMimeDatabase::MatchExtension).name().startsWith(QStringLiteral("image/")))
            return presenter->askImage(url);
    }
    if (data.hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data.imageData());
        QByteArray png;
        QBuffer buffer(&png);
        if (!picture.isNull() && buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"))
            return presenter->askPicture(png);
    }
    return false;
}

}  // namespace ondrika
