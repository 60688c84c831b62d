#pragma once

#include "panel/AdminList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::app {

// One list editor for the catalogues administrators keep: the entries of
// an API path, created and edited through a dialog of text fields, and
// switched on and off.
class CatalogEditor : public QWidget {
    Q_OBJECT
public:
    struct CatalogField {
        QString key;
        QString label; // translated
        bool money = false; // integer centavos, shown and typed as reais
    };
    struct Config {
        QString title;
        QString path;
        QList<CatalogField> fields;
        std::function<QString(const QJsonObject &row)> subtitle;
    };
    // The coin packages and the gifts.
    static Config packages();
    static Config gifts();

    // Centavos as the field shows them: two decimals, a comma unless the
    // language is English, no grouping; an absent value is 0.
    static QString moneyText(const QJsonValue &centavos);
    // The body of a save from the fields' texts, in field order; on a money
    // field holding text that is not an amount, nothing, with that field's
    // index in `bad`.
    static std::optional<QJsonObject> bodyOf(const QList<CatalogField> &fields, const QStringList &texts, int *bad = nullptr);

    explicit CatalogEditor(Config config, QWidget *parent = nullptr);
    const Config &config() const { return m_config; }
    void load();
    // A new entry without a row, else an edit of it.
    void edit(const QJsonObject &row = {});
    void toggle(const QJsonObject &row);
    const QJsonArray &rows() const { return m_rows; }
    AdminListBody *body() const { return m_body; }
    bool isLoaded() const { return m_loaded; }

signals:
    void loaded();
    void editorOpened(QWidget *dialog);

private:
    void showRows(const QJsonArray &rows);
    QWidget *card(const QJsonObject &row);
    Config m_config;
    AdminListBody *m_body = nullptr;
    QJsonArray m_rows;
    NewestLoad m_load;
    bool m_loaded = false;
};

} // namespace tamvo::app
