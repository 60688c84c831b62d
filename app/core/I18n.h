#pragma once

#include <QLocale>
#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace tamvo::app {

// The language of the interface and the translation of its Portuguese texts.
class I18n : public QObject {
    Q_OBJECT
public:
    struct Language {
        QString code;
        QString name;
    };

    static I18n *instance();

    // The stored choice ("tamvo.lang"), else the device's language.
    void init();
    // Stores and applies a choice of "pt", "en" or "es"; notifies on a change.
    void set(const QString &code);

    QString code() const { return m_code; }
    QString header() const;       // "pt-BR", "en", "es"
    QString intl() const;         // "pt_BR", "en_US", "es"
    QLocale locale() const;
    static const QList<Language> &languages();
    // The first of the device's preferred languages among pt, en, es; else "en".
    static QString fromDevice(const QStringList &uiLanguages);
    static QString fromDevice();

    QString translate(const QString &text, const QVariantList &args = {}) const;

signals:
    void changed();

private:
    I18n() = default;
    QString m_code = QStringLiteral("pt");
};

// The translation of a Portuguese text into the current language, with
// "{0}", "{1}", ... filled from args in order.
QString t(const QString &text, const QVariantList &args = {});

} // namespace tamvo::app
