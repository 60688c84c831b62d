#pragma once

#include "panel/ParamsForm.h"

class QToolButton;

namespace tamvo::app {

// The administrators' page of the platform's outside services: Cloudflare
// Realtime and TURN with the bitrates per window size and each viewer's
// traffic, the DeepAR keys, the GPUPixel beauty switch, and the readiness of
// the store purchases with their addresses and tests.
class Integrations : public ParamsForm {
    Q_OBJECT
public:
    explicit Integrations(QWidget *parent = nullptr);

    // The plain keys, the numeric ones last, and the secrets, in page order.
    static const QStringList &plainKeys();
    static const QStringList &numericKeys();
    static const QStringList &secretKeys();
    // The default of a numeric key, shown as its hint.
    static int defaultOf(const QString &key);

    // The two ids trimmed (also empty), the numbers as whole numbers when
    // readable, the secrets trimmed when not empty, and the beauty switch.
    QJsonObject body() const override;

    // Gigabytes per viewer per hour of a stream of `kbps`, two decimals and
    // a decimal point in every language.
    static QString gigabytesPerHour(qint64 kbps);
    // The two estimates as shown, from the fields' current texts.
    QString topEstimate() const;
    QString layoutEstimate() const;

    // Asks, then clears one stored secret.
    void remove(const QString &key, const QString &label);
    QToolButton *historyButton() const { return m_history; }

protected:
    void build(QVBoxLayout *column) override;
    void fill() override;
    QString savedNotice() const override;
    bool event(QEvent *event) override;

private:
    qint64 current(const QString &key) const;
    QWidget *status(const QString &name, const QString &readyKey, const QString &on, const QString &off);
    void integrationSecret(QVBoxLayout *column, const QString &key, const QString &label);
    void integrationCopyLine(QVBoxLayout *column, const QString &name, const QString &label, const QString &key);

    QToolButton *m_history = nullptr;
};

} // namespace tamvo::app
