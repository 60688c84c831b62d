#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::app {

class Spinner;

namespace AgencyDocs {
// The largest document a registration takes (12 MiB; exactly that passes).
inline constexpr qint64 kMaxBytes = 12582912;

// A picked document: its bytes and content type.
struct Picked {
    QByteArray bytes;
    QString contentType;
};

// "application/pdf", "image/png", "image/webp" by the lower-cased name's
// ending, anything else "image/jpeg".
QString contentTypeOf(const QString &fileName);
// The same for a picture, where a PDF cannot come ("image/jpeg" then).
QString pictureTypeOf(const QString &fileName);

// What a document's first bytes say it is: "application/pdf", "image/jpeg",
// "image/png" or "image/webp"; empty for anything else.
QString documentTypeOf(const QByteArray &head);

// Reads a chosen file: its size is checked on disk before a byte is read;
// a link or anything but a regular file is not opened. The type comes from
// the bytes. Nothing (with the error text) when it is too large, cannot be
// read or is no PDF or picture.
std::optional<Picked> readDocument(const QString &path, QString *error);

// The system's file selector for one PDF or picture; `done` gets the file,
// or nothing when cancelled, refused or too large (each failure noticed).
void pickDocument(QWidget *context, std::function<void(std::optional<Picked>)> done);

// Opens an attached document: a picture in a dialog with zoom and pan, else
// the address outside the app (http and https only). `links` is the reply
// of GET /agency/<id>/documents when the caller holds it, else it is loaded.
void openDocument(QWidget *context, const QString &agencyId, const QString &kind,
                  const std::optional<QJsonObject> &links = std::nullopt);
} // namespace AgencyDocs

// One document of the registration: its state, "Ver" and the attach button.
class DocRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString kind;
        char16_t icon = 0;
        QString title;
        QString subtitle;
        bool done = false;
        bool busy = false;
        QString action; // empty: "Trocar" / "Anexar"
        std::function<void()> onPick; // none: the attach button is disabled
        std::function<void()> onView;
    };
    explicit DocRow(const Options &options, QWidget *parent = nullptr);
};

// A picture that can be zoomed (wheel, pinch, double click) and dragged.
class ZoomPicture : public QWidget {
    Q_OBJECT
public:
    explicit ZoomPicture(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    bool hasImage() const { return !m_image.isNull(); }
    qreal zoom() const { return m_zoom; }
    QPointF offset() const { return m_offset; }
    void zoomBy(qreal factor, const QPointF &at);

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QRectF fitted() const;
    void clampOffset();

    QImage m_image;
    qreal m_zoom = 1;
    QPointF m_offset;
    QPointF m_last;
};

} // namespace tamvo::app
