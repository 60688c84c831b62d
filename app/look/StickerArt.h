#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QPainter;

namespace tamvo::app {

// The sticker drawings of the camera look, drawn by code: rendered once to
// PNG for the host's renderer, and drawn directly as the panel's icons.
namespace StickerArt {
// Sprite ids in catalogue order.
const QStringList &ids();
// The drawing's canvas size; empty for an id without a drawing.
QSize canvas(const QString &id);
// The drawing as PNG bytes (transparent background, canvas size), kept for
// the process; none for an id without a drawing.
std::optional<QByteArray> png(const QString &id);
// Draws the sprite fitted and centred into the box (the icon painter).
void paint(QPainter &painter, const QString &id, const QRectF &box);
// Renders taken so far (tests).
int renders();
} // namespace StickerArt

// A sticker drawing as a small icon (38 × 38 in the panel).
class StickerArtIcon : public QWidget {
    Q_OBJECT
public:
    StickerArtIcon(const QString &img, int size = 38, QWidget *parent = nullptr);
    QString img() const { return m_img; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_img;
};

} // namespace tamvo::app
