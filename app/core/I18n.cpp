#include "core/I18n.h"

#include "core/Format.h"
#include "core/I18nTable.h"
#include "core/Platform.h"

#include "engine/platform/Preferences.h"

namespace tamvo::app {

namespace {
const QString kLanguageKey = QStringLiteral("tamvo.lang");
// Translations remembered for re-translating open screens; texts with
// changing arguments could grow it without end, so it starts over past this.
constexpr int kMadeCap = 50000;

int languageIndex(const QString &code)
{
    return code == QLatin1String("en") ? 1 : code == QLatin1String("es") ? 2 : 0;
}

bool supported(const QString &code)
{
    return code == QLatin1String("pt") || code == QLatin1String("en") || code == QLatin1String("es");
}
} // namespace

I18n *I18n::instance()
{
    static I18n *single = new I18n;
    return single;
}

const QList<I18n::Language> &I18n::languages()
{
    static const QList<Language> all{
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
    };
    return all;
}

void I18n::init()
{
    const QString stored = Platform::preferences()->getString(kLanguageKey);
    m_code = supported(stored) ? stored : fromDevice();
}

void I18n::set(const QString &code)
{
    if (!supported(code) || code == m_code)
        return;
    m_previous = m_code;
    m_code = code;
    Platform::preferences()->setString(kLanguageKey, code);
    emit changed();
}

QString I18n::header() const
{
    if (m_code == QLatin1String("pt"))
        return QStringLiteral("pt-BR");
    return m_code;
}

QString I18n::intl() const
{
    if (m_code == QLatin1String("pt"))
        return QStringLiteral("pt_BR");
    if (m_code == QLatin1String("en"))
        return QStringLiteral("en_US");
    return QStringLiteral("es");
}

QLocale I18n::locale() const
{
    if (m_code == QLatin1String("pt"))
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    if (m_code == QLatin1String("en"))
        return QLocale(QLocale::English);
    return QLocale(QLocale::Spanish);
}

QString I18n::fromDevice(const QStringList &uiLanguages)
{
    for (const QString &tag : uiLanguages) {
        const QString language = QLocale(tag).name().section(QLatin1Char('_'), 0, 0);
        if (supported(language))
            return language;
    }
    return QStringLiteral("en");
}

QString I18n::fromDevice()
{
    return fromDevice(QLocale::system().uiLanguages());
}

namespace {

// Every placeholder in one pass over the template: a "{1}" inside a value
// is text, never filled again. Placeholders past the values stay as written.
QString filled(const QString &text, const QVariantList &args)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype open = text.indexOf(QLatin1Char('{')); open >= 0; open = text.indexOf(QLatin1Char('{'), open + 1)) {
        qsizetype end = open + 1;
        while (end < text.size() && text.at(end) >= QLatin1Char('0') && text.at(end) <= QLatin1Char('9') && end - open <= 3)
            ++end;
        if (end == open + 1 || end >= text.size() || text.at(end) != QLatin1Char('}'))
            continue;
        const int index = text.mid(open + 1, end - open - 1).toInt();
        if (index >= args.size())
            continue;
        out += QStringView(text).mid(from, open - from);
        out += Format::isolated(args.at(index).toString());
        from = end + 1;
        open = end;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

QString I18n::translate(const QString &text, const QVariantList &args, const QString &context) const
{
    QString result = text;
    if (m_code != QLatin1String("pt")) {
        auto find = [](const QString &key) -> const i18n::Translation * {
            for (const i18n::Group &group : i18n::groups()) {
                const auto it = group.constFind(key);
                if (it != group.cend())
                    return &*it;
            }
            return nullptr;
        };
        // The row of this use first, then the text's own.
        const i18n::Translation *row = context.isEmpty() ? nullptr : find(i18n::key(context, text));
        if (!row)
            row = find(text);
        if (row)
            result = m_code == QLatin1String("en") ? row->en : row->es;
    }
    // Right-to-left pieces are isolated: a name cannot reorder the
    // sentence around it.
    if (!args.isEmpty())
        result = filled(result, args);
    QMutexLocker lock(&m_madeLock);
    QHash<QString, Made> &made = m_made[languageIndex(m_code)];
    // Painting asks for the same texts again and again: only new ones cost.
    const auto known = made.constFind(result);
    if (known != made.cend() && known->text == text && known->args == args && known->context == context)
        return result;
    // Words shared with another use ("Sair" in Portuguese) stay that use's:
    // the plain text is the one on lasting screens.
    if (known != made.cend() && !context.isEmpty() && known->context != context)
        return result;
    if (made.size() >= kMadeCap)
        made.clear();
    made.insert(result, Made{text, args, context});
    return result;
}

std::optional<I18n::Made> I18n::madeFrom(const QString &shown, const QString &code) const
{
    QMutexLocker lock(&m_madeLock);
    const QHash<QString, Made> &made = m_made[languageIndex(code)];
    const auto it = made.constFind(shown);
    if (it == made.cend())
        return std::nullopt;
    return *it;
}

QString t(const QString &text, const QVariantList &args, const char *context)
{
    return I18n::instance()->translate(text, args, context ? QString::fromUtf8(context) : QString());
}

} // namespace tamvo::app
