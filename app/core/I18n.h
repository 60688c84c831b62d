#pragma once

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <optional>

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

    // `context` tells apart the uses of one Portuguese text that other
    // languages word differently ("Sair" as leaving, not signing out).
    QString translate(const QString &text, const QVariantList &args = {}, const QString &context = {}) const;

    // What a text shown in the language `code` was made from by translate(),
    // so an open screen can be put into a new language where it stands.
    struct Made {
        QString text;
        QVariantList args;
        QString context;
    };
    std::optional<Made> madeFrom(const QString &shown, const QString &code) const;
    // The language before the last change.
    QString previous() const { return m_previous; }

signals:
    void changed();

private:
    I18n() = default;
    QString m_code = QStringLiteral("pt");
    QString m_previous = QStringLiteral("pt");
    mutable QMutex m_madeLock;
    // By language (pt, en, es), then by the shown text.
    mutable QHash<QString, Made> m_made[3];
};

// The translation of a Portuguese text into the current language, with
// "{0}", "{1}", ... filled from args in order; a `context` picks the row
// written for that use of the text, when there is one.
QString t(const QString &text, const QVariantList &args = {}, const char *context = nullptr);

} // namespace tamvo::app
