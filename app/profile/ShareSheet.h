#pragma once

#include "profile/ReportSheet.h"

#include <QHash>
#include <QJsonObject>
#include <optional>

class QHBoxLayout;

namespace tamvo::app {

// Shares a link (a broadcast, a video, a profile): as a direct message to
// people the user talks to or follows, by WhatsApp, by the system share
// service, or copied. `copied` is the notice shown after copying. An empty
// link opens nothing. `onShared` runs each time the link went somewhere.
void showShareSheet(QWidget *context, const QString &copied, const QString &text, const QString &link,
                    std::function<void()> onShared = {});

// The sheet itself; closes with "whatsapp", "more", "copy" or nothing.
class ShareSheet : public BottomSheet {
    Q_OBJECT
public:
    static constexpr int maxPeople = 30;
    ShareSheet(QWidget *context, QString text, QString link);
    bool isLoading() const { return m_loading; }
    const QList<QJsonObject> &people() const { return m_people; }
    // No value: sending; true: sent.
    std::optional<std::optional<bool>> mark(const QString &id) const;
    void send(const QJsonObject &person);
    void setOnShared(std::function<void()> onShared) { m_onShared = std::move(onShared); }

signals:
    void loaded();

private:
    void load();
    void rebuildPeople();
    QString m_text;
    QString m_link;
    std::function<void()> m_onShared;
    QList<QJsonObject> m_people;
    bool m_loading = true;
    QHash<QString, std::optional<bool>> m_marks;
    QWidget *m_spinner = nullptr;
    QWidget *m_peopleBlock = nullptr;
    QHBoxLayout *m_strip = nullptr;
};

// The system share service: success, dismissed or unavailable. There is none
// on this desktop, so it always answers unavailable.
enum class ShareResult { success, dismissed, unavailable };
ShareResult systemShare(const QString &text, const QString &subject);

} // namespace tamvo::app
