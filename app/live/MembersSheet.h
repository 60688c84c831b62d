#pragma once

#include "ui/BottomSheet.h"

#include <QJsonObject>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace tamvo::app {

// One streamer's fan club. A viewer sees its name and size, joins it with
// the member gift and, as a member, follows level, points, today's tasks
// and the lit badge; the streamer sees the own club, renames it and pages
// through its members. The service decides which view shows (`mine`).
class MembersSheet : public BottomSheet {
    Q_OBJECT
public:
    using Changed = std::function<void(const std::optional<QJsonObject> &member)>;

    static MembersSheet *open(QWidget *context, const std::optional<QString> &liveId, std::function<void()> onBuyCoins,
                              const QJsonObject &streamer, Changed onChanged = {}, std::function<void()> closed = {});

    // "1 moeda", else "{0} moedas", of the member gift's price (1 without one).
    static QString priceText(const QJsonObject &record);
    // The viewer's way to the next level, 0..1; full at the top or when the
    // next level is not above the current one.
    static qreal progressOf(const QJsonObject &me);
    // A perk line of a step at an entry level.
    static QString perkText(const QJsonObject &step, int entryLevel);

    const std::optional<QJsonObject> &record() const { return m_record; }
    int rowCount() const { return int(m_rows.size()); }
    int lastPage() const { return m_page; }
    bool more() const { return m_more; }
    bool busy() const { return m_busy; }

    // Reads the club again; `done` runs once the answer (or failure) is in.
    void load(std::function<void()> done = {});
    void loadList(bool reset = false);
    void sendHeart();
    void rename();

private:
    MembersSheet(QWidget *context, const std::optional<QString> &liveId, std::function<void()> onBuyCoins,
                 const QJsonObject &streamer, Changed onChanged);
    void redraw();
    void idle();
    void header(QVBoxLayout *column, const QJsonObject &club);
    void viewer(QVBoxLayout *column, const QJsonObject &club);
    void owner(QVBoxLayout *column, const QJsonObject &club);
    QString streamerId() const;

    std::optional<QString> m_liveId;
    std::function<void()> m_onBuyCoins;
    QJsonObject m_streamer;
    Changed m_onChanged;
    std::optional<QJsonObject> m_record;
    bool m_busy = false;
    QList<QJsonObject> m_rows;
    int m_page = 0;
    bool m_more = false;
    bool m_listLoading = false;
    QWidget *m_content = nullptr;
};

} // namespace tamvo::app
