#pragma once

#include "ui/UiBase.h"

#include <QImage>

namespace tamvo::app {

// A round picture of a user, with initials while there is none, inside an
// optional live-gradient ring.
class Avatar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString name;        // for the initials
        QString pictureUrl;  // empty: initials
        int size = 40;       // diameter
        qreal ringWidth = 2.5;
        qreal gap = 2;
        bool noGap = false;
    };
    explicit Avatar(const Options &options, QWidget *parent = nullptr);

    QString initials() const;
    bool hasRing() const { return m_o.ringWidth > 0; }
    bool hasGap() const { return hasRing() && !m_o.noGap && m_o.gap > 0; }
    // The address asked of the picture cache (a sized variant), if any.
    QString requestedAddress() const { return m_requested; }
    bool showsPicture() const { return !m_image.isNull(); }
    QSize sizeHint() const override { return {m_o.size, m_o.size}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void load();
    Options m_o;
    QString m_requested;
    QImage m_image;
    bool m_loading = false;
};

} // namespace tamvo::app
