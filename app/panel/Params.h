#pragma once

#include "panel/ParamsForm.h"

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace tamvo::app {

class TextView;

// The administrators' page of platform parameters for one section:
// "general", "comms" or "payments" (any other name is "general"). It loads
// the whole record, shows the section's fields and saves the section's keys
// with one partial PUT.
class Params : public ParamsForm {
    Q_OBJECT
public:
    explicit Params(const QString &section, QWidget *parent = nullptr);

    QString section() const { return m_section; }
    static QString titleOf(const QString &section);

    // Every key of the section in group order: numbers and amounts only when
    // readable, texts as typed, switches as booleans, secrets only when they
    // hold more than spaces (and then exactly as typed).
    QJsonObject body() const override;

    void testImap();
    // The payments section's actions.
    void testEfi();
    void efiWebhook();
    void testStripe();
    void activateStripe();
    // The system's file selector for a .p12 or .pfx file, then its upload.
    void sendCertificate();
    // Uploads a chosen certificate file; refused above this size unread.
    void sendCertificateFile(const QString &path);
    static constexpr qint64 kMaxCertificate = 1048576;

protected:
    void build(QVBoxLayout *column) override;
    void fill() override;
    QString savedNotice() const override;

private:
    void general(QVBoxLayout *column);
    void comms(QVBoxLayout *column);
    void payments(QVBoxLayout *column);
    void inboxWebhookBox(QVBoxLayout *column);
    // A bold line of what stays with the platform or the owner, following
    // the fields it reads.
    void shareLine(QVBoxLayout *column, const QString &name, std::function<void(TextView *)> update,
                   const QStringList &keys);
    // A row for two fields side by side.
    QHBoxLayout *pair(QVBoxLayout *column);
    QWidget *statusPanel(const QString &name, const QString &flagKey, std::function<QString()> text,
                         QWidget *trailing = nullptr);

    QString m_section;
};

// The page of a panel key among "general", "payments", "comms",
// "integrations", "paramHistory" and "ghostHistory"; null for any other.
QWidget *paramsPageOf(const QString &key);

} // namespace tamvo::app
