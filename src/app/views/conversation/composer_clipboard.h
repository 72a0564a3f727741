#pragma once

#include <QtCore/QObject>

class QMimeData;

namespace ondrika {

// The question field's paste of a screenshot: a copied image file is asked about as it is, a
// copied picture is written as a private PNG and asked about. Plain text is left to the field.
// QML reaches it as the singleton ComposerClipboard (import Ondrika.State).
class ComposerClipboard : public QObject {
    Q_OBJECT

public:
    explicit ComposerClipboard(QObject* parent = nullptr);

    // Hands the clipboard's screenshot to `composer` (a ComposerPresenter); false when the
    // clipboard holds none, so the field pastes its text.
    Q_INVOKABLE bool pasteImage(QObject* composer) const;
    static bool pasteImage(const QMimeData& data, QObject* composer);
};

}  // namespace ondrika
