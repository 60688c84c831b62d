#pragma once

#include "wallet/WalletUi.h"

#include <QJsonObject>

class QVBoxLayout;

namespace tamvo::app {

class TextView;

// One paged statement: coins or money of an account, its balance on top,
// 30 entries a page while fewer than the total are loaded.
class Statement : public WalletPage {
    Q_OBJECT
public:
    Statement(const QString &title, const QString &path, const QString &kind, bool coins, QWidget *parent = nullptr);

    void load(bool reset = false);
    const QList<QJsonObject> &rows() const { return m_rows; }
    qint64 balance() const { return m_balance; }
    qint64 total() const { return m_total; }
    int page() const { return m_page; }
    bool isLoading() const { return m_loading; }

    // "+50", "-10"; "+R$ 12,50", "-R$ 5,00", "R$ 0,00".
    static QString valueText(qint64 amount, bool coins);

    static constexpr int pageSize = 30;

signals:
    void loaded();

private:
    void redraw();
    QWidget *entryLine(const QJsonObject &row);

    QWidget *m_content = nullptr;
    QVBoxLayout *m_body = nullptr;
    QVBoxLayout *m_footer = nullptr;
    TextView *m_balanceText = nullptr;
    qsizetype m_shown = 0;
    QString m_path;
    QString m_kind;
    bool m_coins;
    QList<QJsonObject> m_rows;
    qint64 m_balance = 0;
    qint64 m_total = 0;
    int m_page = 1;
    bool m_loading = false;
};

} // namespace tamvo::app
