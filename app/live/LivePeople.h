#pragma once

#include "live/LiveModeration.h"
#include "ui/BottomSheet.h"
#include "ui/PaintCache.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace tamvo::app {

class LiveIconButton;
class TextView;

// Who is watching now, loaded when the sheet opens; with moderation every
// row has an options menu.
class ViewersSheet : public BottomSheet {
    Q_OBJECT
public:
    // `onTapUser` answers true when the user was removed from the broadcast.
    using TapUser = std::function<void(const QJsonObject &user, std::function<void(bool removed)> done)>;
    static ViewersSheet *open(QWidget *context, const QString &liveId, TapUser onTapUser,
                              std::optional<LiveModeration> moderation = std::nullopt, std::function<void()> closed = {});
    ViewersSheet(QWidget *context, const QString &liveId, TapUser onTapUser, std::optional<LiveModeration> moderation);

    void load();
    void remove(const QJsonObject &user);
    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }
    int viewers() const { return m_viewers; }
    QString title() const;
    void tapRow(int index);
    void optionsOf(int index);

signals:
    void redrawn();

private:
    void redraw();
    QString m_liveId;
    TapUser m_onTapUser;
    std::optional<LiveModeration> m_moderation;
    std::optional<QList<QJsonObject>> m_rows;
    int m_viewers = 0;
    int m_loadSeq = 0;
    TextView *m_title;
    LiveIconButton *m_refresh;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
};

// Who gave most in this broadcast, in the reply's order.
class GiftersSheet : public BottomSheet {
    Q_OBJECT
public:
    using TapUser = std::function<void(const QJsonObject &user)>;
    static GiftersSheet *open(QWidget *context, const QString &liveId, TapUser onTapUser, std::function<void()> closed = {});
    GiftersSheet(QWidget *context, const QString &liveId, TapUser onTapUser);
    void load();
    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }
    // Gold, silver and bronze for the first three places, else muted.
    static QColor placeColor(int index, const QWidget *place);

signals:
    void redrawn();

private:
    void redraw();
    QString m_liveId;
    TapUser m_onTapUser;
    std::optional<QList<QJsonObject>> m_rows;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
};

// The streamer's place in today's ranking, asked again every 120 seconds.
class RankingPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int pollSeconds = 120;
    RankingPill(const QString &streamerId, std::function<void()> onTap, QWidget *parent = nullptr);
    std::optional<int> day() const { return m_day; }
    QString text() const;
    void load();
    QSize sizeHint() const override;

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_streamerId;
    std::function<void()> m_onTap;
    std::optional<int> m_day;
    QTimer *m_poll;
};

// The three top gifters' avatars, overlapping, first on top.
class TopGifters : public QWidget {
    Q_OBJECT
public:
    TopGifters(const QList<QJsonObject> &rows, std::function<void()> onTap, QWidget *parent = nullptr);
    void setRows(const QList<QJsonObject> &rows);
    QSize sizeHint() const override;
    static int widthFor(int count) { return count <= 0 ? 0 : (count - 1) * 20 + 32; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintRows(QPainter &p);
    QList<QJsonObject> m_rows;
    PaintMemo m_memo;
    std::function<void()> m_onTap;
};

// The viewer count on a pill.
class ViewersPill : public QWidget {
    Q_OBJECT
public:
    ViewersPill(qint64 viewers, std::function<void()> onTap, QWidget *parent = nullptr);
    void setViewers(qint64 viewers);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Formats the count once per change (and language) and lays it out.
    void showCount();

    qint64 m_viewers;
    QString m_text; // the count as shown, formatted once per change
    std::function<void()> m_onTap;
};

} // namespace tamvo::app
