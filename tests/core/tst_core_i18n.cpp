// Translation: the language choice, placeholders, the table's telling rows,
// and a scan of the app's sources for texts that have no row.
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "core/I18nTable.h"
#include "core/Platform.h"

#include "engine/platform/Preferences.h"

#include <QDirIterator>
#include <QRegularExpression>

using namespace tamvo::app;

namespace {
// A C string literal's text (the escapes the sources use).
QString unescape(const QString &literal)
{
    // Copies characters one by one. A backslash is dropped and the character after it decides what
    // is added; one without a case of its own, such as a quote or a second backslash, is added as
    // it is.
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        const QChar c = literal.at(i);
        // A backslash in last place is copied as plain text, since there is no next character to
        // read.
        if (c != QLatin1Char('\\') || i + 1 == literal.size()) {
            out += c;
            continue;
        }
        const QChar n = literal.at(++i);
        if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (n == QLatin1Char('u') && i + 4 < literal.size()) {
            out += QChar(literal.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else
            out += n;
    }
    return out;
}

// Looks for the exact text in one group after another and stops at the first that has it. A
// difference of one space or accent counts as missing.
bool inTable(const QString &key)
{
    for (const auto &group : i18n::groups())
        if (group.contains(key))
            return true;
    return false;
}
} // namespace

// The first tests drive the shared I18n instance: choosing a language, filling placeholders,
// telling uses of a text apart, and saving the choice. The last ones check the table itself and
// read the source tree under TAMVO_SOURCE_DIR, so they need those files on disk at run time. Since
// the instance and the preferences outlast a test, init puts the language back to Portuguese
// before each one.
class TestCoreI18n : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so no row inherits the
    // language of the one before. setNotifiesOnce also relies on it to start from a language other
    // than Spanish.
    void init() { I18n::instance()->set(QStringLiteral("pt")); }

    // The Portuguese text is itself the lookup key, and {0}, {1} stand for the arguments by
    // position.
    void translate_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pt as written") << "pt" << "Curtidas" << QVariantList{} << "Curtidas";
        QTest::newRow("pt fills") << "pt" << "{0} h {1} min" << QVariantList{1, 5} << "1 h 5 min";
        // A text without a row comes back as written, in any language, with its placeholders still
        // filled.
        QTest::newRow("en unknown stays") << "en" << "Texto novo {0}" << QVariantList{"x"} << "Texto novo x";
        QTest::newRow("es invite") << "es" << "{0} não respondeu ao convite." << QVariantList{"Ana"}
                                   << "Ana no respondió la invitación.";
        QTest::newRow("en apostrophe") << "en" << "Sem conexão com o Tamvo. Confira sua internet e tente de novo."
                                       << QVariantList{}
                                       << QString::fromUtf8("Can’t reach Tamvo. Check your internet connection and try again.");
        QTest::newRow("es marks") << "es" << "Tudo certo!" << QVariantList{} << QString::fromUtf8("¡Todo listo!");
        // The number arrives as text and stays "1.200" in English: translation places arguments
        // and does not reformat them.
        QTest::newRow("en rebuilt sentence") << "en" << "Faltam {0} moedas para o nível {1}"
                                             << QVariantList{"1.200", 7} << "1.200 coins to level 7";
        // Numbers given as numbers are written plainly, with a point even in Portuguese.
        QTest::newRow("numbers plain") << "pt" << "{0} e {1}" << QVariantList{3, 2.5} << "3 e 2.5";
        // Filling is a single pass over the text. Replacing {0} and then {1} in turn would also
        // fill the "{1}" that came from the argument and give "b/b".
        QTest::newRow("a placeholder in a value stays") << "pt" << "{0}/{1}" << QVariantList{"{1}", "b"} << "{1}/b";
        QTest::newRow("filled once, in any order") << "pt" << "{1} {0} {1}" << QVariantList{"{0}", "{1}"} << "{1} {0} {1}";
        // Only a digit between two braces is a placeholder, so a letter, an empty pair and an
        // unclosed brace stay.
        QTest::newRow("braces that are no placeholder") << "pt" << "{x} {} {0" << QVariantList{"a"} << "{x} {} {0";
        // A piece that could reorder the sentence is isolated, without its
        // own direction controls; left-to-right pieces stay as they are.
        QTest::newRow("override isolated") << "pt" << "Mandar {0} por Pix para {1} ({2})"
                                           << QVariantList{"R$ 50,00", QString::fromUtf8("Ana \u202E00,000.01 R$"), "CPF"}
                                           << QString::fromUtf8("Mandar R$ 50,00 por Pix para \u2068Ana 00,000.01 R$\u2069 (CPF)");
        QTest::newRow("right-to-left name isolated") << "pt" << "{0} entrou" << QVariantList{QString::fromUtf8("مريم 12")}
                                                     << QString::fromUtf8("\u2068مريم 12\u2069 entrou");
        // A placeholder without an argument stays visible instead of turning into nothing.
        QTest::newRow("missing args") << "en" << "{0} visualizações" << QVariantList{} << "{0} views";
        QTest::newRow("extra args") << "pt" << "Live" << QVariantList{"x"} << "Live";
        QTest::newRow("es three") << "es" << "{0} de cortesia para @{1}. Saldo de crédito: {2}."
                                  << QVariantList{"R$ 5", "ana", "R$ 9"}
                                  << QString::fromUtf8("R$ 5 de cortesía para @ana. Saldo de crédito: R$ 9.");
        // Date patterns are translated like any other text, which is how each language gets its
        // own order and clock.
        QTest::newRow("en date pattern") << "en" << "dd/MM/yyyy HH:mm" << QVariantList{} << "MM/dd/yyyy h:mm a";
        QTest::newRow("es emoji") << "es" << QString::fromUtf8("Diga oi! 👋") << QVariantList{}
                                  << QString::fromUtf8("¡Saluda! 👋");
        QTest::newRow("en straight apostrophe") << "en" << QString::fromUtf8("Há uma versão nova do Tamvo ({0}). Você está na {1}.")
                                                << QVariantList{"2.0", "1.0"}
                                                << "There's a new Tamvo version (2.0). You're on 1.0.";
    }
    void translate()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        I18n::instance()->set(lang);
        QCOMPARE(t(text, args), expected);
    }

    // One Portuguese text, two uses: "Sair" leaves a broadcast or signs out.
    void contextPicksItsRow_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en leave") << "en" << "leave" << "Leave";
        QTest::newRow("en sign out") << "en" << "" << "Sign out";
        QTest::newRow("es leave") << "es" << "leave" << "Salir";
        QTest::newRow("pt leave") << "pt" << "leave" << "Sair";
        // A context without a row falls back to the plain use of the text, not to the Portuguese.
        QTest::newRow("en no such use") << "en" << "nowhere" << "Sign out";
    }
    void contextPicksItsRow()
    {
        QFETCH(QString, lang);
        QFETCH(QString, context);
        QFETCH(QString, expected);
        I18n::instance()->set(lang);
        // An empty context becomes a null pointer, the plain use. The buffer behind qPrintable
        // lives until the end of this full expression, so the conversion has to stay inside the
        // call.
        QCOMPARE(t(QStringLiteral("Sair"), {}, context.isEmpty() ? nullptr : qPrintable(context)), expected);
    }

    // A screen put into a new language keeps each use's words; where both
    // read the same, the plain use is what a lasting screen shows.
    void contextSurvivesALanguageChange()
    {
        I18n *i18n = I18n::instance();
        i18n->set("en");
        const QString leave = t(QStringLiteral("Sair"), {}, "leave");
        // madeFrom goes the other way, from the words on screen to the text, arguments and context
        // behind them. "Leave" must lead back to the "leave" use of "Sair"; without the context,
        // translating again would give "Sign out".
        const auto made = i18n->madeFrom(leave, "en");
        QVERIFY(made);
        QCOMPARE(i18n->translate(made->text, made->args, made->context), QString("Leave"));
        i18n->set("pt");
        // Both uses are translated first, the "leave" one last, so the empty context found below
        // is not just the latest call winning.
        QCOMPARE(t(QStringLiteral("Sair")), QString("Sair"));
        QCOMPARE(t(QStringLiteral("Sair"), {}, "leave"), QString("Sair"));
        const auto shared = i18n->madeFrom("Sair", "pt");
        QVERIFY(shared);
        QVERIFY(shared->context.isEmpty());
    }

    // One language code has three written forms, and they differ in more than the separator:
    // Spanish has no region in the first two, but its locale is es_ES.
    void languageForms_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("intl");
        QTest::addColumn<QString>("locale");
        QTest::newRow("pt") << "pt" << "pt-BR" << "pt_BR" << "pt_BR";
        QTest::newRow("en") << "en" << "en" << "en_US" << "en_US";
        QTest::newRow("es") << "es" << "es" << "es" << "es_ES";
    }
    void languageForms()
    {
        QFETCH(QString, lang);
        QFETCH(QString, header);
        QFETCH(QString, intl);
        QFETCH(QString, locale);
        I18n::instance()->set(lang);
        QCOMPARE(I18n::instance()->header(), header);
        QCOMPARE(I18n::instance()->intl(), intl);
        QCOMPARE(I18n::instance()->locale().name(), locale);
    }

    // The device's languages are tried in order and matched without their region: de-DE is passed
    // over, then es-MX gives "es". With no match, or an empty list, the answer is English.
    void fromDevice_data()
    {
        QTest::addColumn<QStringList>("device");
        QTest::addColumn<QString>("expected");
        QTest::newRow("german then spanish") << QStringList{"de-DE", "es-MX"} << "es";
        QTest::newRow("german then french") << QStringList{"de-DE", "fr-FR"} << "en";
        QTest::newRow("portugal") << QStringList{"pt-PT"} << "pt";
        QTest::newRow("brazil") << QStringList{"pt-BR", "en-US"} << "pt";
        QTest::newRow("none") << QStringList{} << "en";
    }
    void fromDevice()
    {
        QFETCH(QStringList, device);
        QFETCH(QString, expected);
        QCOMPARE(I18n::fromDevice(device), expected);
    }

    // init reads the saved code again each time, so writing the preference and calling it stands
    // in for a restart.
    void storedChoice()
    {
        auto *prefs = Platform::preferences();
        prefs->setString("tamvo.lang", "fr");
        I18n::instance()->init();
        // "fr" is not a language of the app, so the device decides. The expected value is asked
        // for, not written out, because it depends on the machine running the test.
        QCOMPARE(I18n::instance()->code(), I18n::fromDevice());
        prefs->setString("tamvo.lang", "es");
        I18n::instance()->init();
        QCOMPARE(I18n::instance()->code(), QString("es"));
    }

    void setNotifiesOnce()
    {
        // The spy is made after init has set Portuguese, so that change is not counted.
        QSignalSpy changed(I18n::instance(), &I18n::changed);
        I18n::instance()->set("es");
        I18n::instance()->set("es");
        I18n::instance()->set("xx");
        // Of the three calls only the first changes anything: the second repeats it and "xx" is
        // refused. The saved preference must still be "es", so a refused code is not stored
        // either.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(Platform::preferences()->getString("tamvo.lang"), QString("es"));
    }

    void tableRowsKeepTheirPlaceholders()
    {
        // Matches one digit only, so a {10} would go unnoticed by this check.
        static const QRegularExpression placeholder(QStringLiteral("\\{\\d\\}"));
        auto holders = [](const QString &s) {
            QStringList out;
            for (auto it = placeholder.globalMatch(s); it.hasNext();)
                out << it.next().captured();
            return out;
        };
        // The lists are compared in order, so a translation must have the same placeholders, as
        // many times and in the same sequence as its key. One that needs {1} before {0} fails
        // here.
        for (const auto &group : i18n::groups()) {
            for (auto it = group.cbegin(); it != group.cend(); ++it) {
                QVERIFY2(holders(it.value().en) == holders(it.key()), qPrintable(it.key()));
                QVERIFY2(holders(it.value().es) == holders(it.key()), qPrintable(it.key()));
            }
        }
        // A fixed count, to be changed together with the table when a group is added or removed.
        QCOMPARE(i18n::groups().size(), 12);
    }

    // Every text the app passes to the translation function has a row.
    void everyTranslatedTextHasARow()
    {
        // Matches t( or the full translate call, with or without QStringLiteral or a u prefix, and
        // captures all the adjacent string literals. The \b keeps out names that merely end in t.
        // A call whose first argument is a variable does not match and is not checked.
        static const QRegularExpression call(QStringLiteral(
            "(?:\\bt|I18n::instance\\(\\)->translate)\\(\\s*(?:QStringLiteral\\(\\s*|u)?((?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+)"));
        // Takes the inside of one quoted piece; an escaped quote does not end it.
        static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
        QStringList missing;
        int found = 0;
        QDirIterator files(QStringLiteral(TAMVO_SOURCE_DIR "/app"), {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (auto it = call.globalMatch(source); it.hasNext();) {
                const QString literals = it.next().captured(1);
                // The compiler joins adjacent literals, so the pieces are joined here too before
                // the lookup: "Tudo " "certo!" is searched as "Tudo certo!".
                QString text;
                for (auto lit = literal.globalMatch(literals); lit.hasNext();)
                    text += unescape(lit.next().captured(1));
                ++found;
                if (!inTable(text))
                    missing << QStringLiteral("%1: \"%2\"").arg(QFileInfo(path).fileName(), text);
            }
        }
        // With a wrong path or a pattern that matches nothing, the missing list would be empty and
        // the test would pass without checking a single text.
        QVERIFY(found > 0);
        // Each line names its file, so a text repeated within a file is reported once, but again
        // for another file of a different name.
        missing.removeDuplicates();
        // Printed before the check, because QVERIFY2 leaves the function on failure and its
        // message gives only the count.
        for (const QString &line : std::as_const(missing))
            qWarning().noquote() << "no translation row:" << line;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 texts without a translation row").arg(missing.size())));
    }

    // A text written twice with other translations leaves all but one dead:
    // the table search keeps the first it meets.
    void noTextHasTwoTranslations()
    {
        // Reads a row from the source line: text, English, Spanish and an optional context. It is
        // anchored to the start, so a row must open its own line and have these parts on it.
        static const QRegularExpression row(QStringLiteral(
            "^\\{\"((?:[^\"\\\\]|\\\\.)*)\",\\s*\"((?:[^\"\\\\]|\\\\.)*)\",\\s*\"((?:[^\"\\\\]|\\\\.)*)\""
            "(?:,\\s*\"([^\"]*)\")?"));
        // Holds the translations last read for each text, across all the row files, so clashes
        // between two files are found too.
        QHash<QString, QString> seen;
        QStringList clashes;
        QDirIterator files(QStringLiteral(TAMVO_SOURCE_DIR "/app/core"), {"I18nRows*.inc"}, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
                const QRegularExpressionMatch m = row.match(line);
                if (!m.hasMatch())
                    continue;
                // Both translations go into one string, so a difference in either language counts.
                const QString both = m.captured(2) + u'|' + m.captured(3);
                // A row for one use of a text (its context) is a text of its own.
                const QString text = i18n::key(m.captured(4), m.captured(1));
                const auto it = seen.constFind(text);
                // A repeated row with the same translations is harmless and passes; only a
                // different pair is a clash.
                if (it != seen.constEnd() && *it != both)
                    clashes << m.captured(1);
                seen.insert(text, both);
            }
        }
        // Guards against a pass on nothing: if the files moved or the row layout changed, few or
        // no rows would match and no clash could be found.
        QVERIFY(seen.size() > 100);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral(" / "))));
    }
};

TAMVO_TEST_CORE_MAIN(TestCoreI18n)
#include "tst_core_i18n.moc"
