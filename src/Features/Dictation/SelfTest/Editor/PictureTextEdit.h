#pragma once

#include <QtCore/QMimeData>
#include <QtGui/QImage>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QTextEdit>

namespace Velto {

/// A rich text field that takes pasted pictures as inline images (read over
/// AT-SPI as U+FFFC each), as a word processor's would.
class PictureTextEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasImage()) {
            const QImage image = qvariant_cast<QImage>(source->imageData());
            if (!image.isNull()) {
                const QString name = QStringLiteral("pasted-%1").arg(++m_pasted);
                document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
                textCursor().insertImage(name);
                return;
            }
        }
        QTextEdit::insertFromMimeData(source);
    }

private:
    int m_pasted = 0;
};

} // namespace Velto
