// The agency record's reading rules, the company card, the rights of each
// viewer, the typed percentages, documents read from disk and the liveness
// steps.
#include "support/TestEnv.h"

#include "agency/AgencyDetail.h"
#include "agency/AgencyDocs.h"
#include "agency/AgencyRecord.h"
#include "agency/AgencySignup.h"
#include "agency/SelfieCapture.h"
#include "core/I18n.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QtTest>

using namespace tamvo::app;

using FaceFrames = QList<QList<FaceBox>>;
// Makes the nested list known to Qt's meta-type system, so that addColumn and QFETCH can carry
// whole frame sequences in a data table.
Q_DECLARE_METATYPE(FaceFrames)

namespace {
// Flattens the card to "label: value" texts, so one comparison covers the wording, the order and
// the lines that must be absent.
QStringList linesOf(const QJsonObject &record)
{
    QStringList out;
    for (const Agency::Line &l : Agency::companyLines(record))
        out << l.label + QStringLiteral(": ") + l.value;
    return out;
}

// Builds a face from its width and its angles in degrees. Zero angles mean a frontal face, and the
// other FaceBox fields keep their defaults.
FaceBox face(double w, double yaw = 0, double roll = 0)
{
    FaceBox f;
    f.w = w;
    f.yaw = yaw;
    f.roll = roll;
    return f;
}
} // namespace

// Covers the agency code that works without the service: reading and formatting records, working
// out rights, parsing percentages, accepting documents from disk and stepping through the selfie.
// Most tests are tables, with a _data function listing the rows and the function of the same name
// run once per row. The document tests create real files in a temporary folder, and the liveness
// test feeds face lists by hand, so no camera is needed.
class TestAgencyRecord : public QObject {
    Q_OBJECT

private slots:
    // Labels, hints and error texts below are compared in Portuguese, so the language is fixed
    // first.
    void initTestCase() { I18n::instance()->set("pt"); }

    void cnpj_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("14 digits") << QJsonValue("11222333000181") << "11.222.333/0001-81";
        QTest::newRow("already punctuated") << QJsonValue("11.222.333/0001-81") << "11.222.333/0001-81";
        // A wrong digit count is returned as it came, neither padded nor cut, so 13 digits do not
        // look like a real number.
        QTest::newRow("13 digits unformatted") << QJsonValue("1122233300018") << "1122233300018";
        QTest::newRow("15 digits unformatted") << QJsonValue("112223330001811") << "112223330001811";
        // A double holds whole numbers exactly up to 2^53, about 9.0e15, so the 14 digits survive
        // arriving as a JSON number.
        QTest::newRow("a number") << QJsonValue(11222333000181.0) << "11.222.333/0001-81";
        QTest::newRow("null") << QJsonValue() << "";
        // With no digit at all the result is empty, unlike the 13- and 15-digit rows, which are
        // shown as given.
        QTest::newRow("letters only") << QJsonValue("abc") << "";
    }
    void cnpj()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, shown);
        QCOMPARE(Agency::cnpj(value), shown);
    }

    void status_data()
    {
        const TamvoPalette &pal = AppTheme::instance()->palette();
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::newRow("draft") << QJsonValue("DRAFT") << "Cadastro incompleto" << pal.muted;
        QTest::newRow("pending") << QJsonValue("PENDING") << "Em análise" << pal.yellow;
        QTest::newRow("rejected") << QJsonValue("REJECTED") << "Recusada" << TamvoPalette::brandRed();
        QTest::newRow("approved") << QJsonValue("APPROVED") << "Aprovada" << pal.green;
        // Nothing unknown reads as approved.
        QTest::newRow("unknown") << QJsonValue("OTHER") << "Situação desconhecida" << pal.muted;
        QTest::newRow("null") << QJsonValue() << "Situação desconhecida" << pal.muted;
        // Undefined is what a lookup of an absent key gives; it must read like null and like an
        // unknown text.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "Situação desconhecida" << pal.muted;
        // The comparison is case-sensitive: only the exact "APPROVED" gets the green label.
        QTest::newRow("lower case") << QJsonValue("approved") << "Situação desconhecida" << pal.muted;
    }
    void status()
    {
        QFETCH(QJsonValue, status);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        QCOMPARE(Agency::status(status).label, label);
        QCOMPARE(Agency::status(status).color, color);
        // The chip must use the same mapping, so a badge and a plain label cannot disagree.
        QCOMPARE(AgencyStatusChip(status).label(), label);
    }

    void companyLines_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QStringList>("lines");
        // The corporate name gives no line here, and a street of blanks counts as no address.
        QTest::newRow("typed by hand: only the CNPJ")
            << QJsonObject{{"corporateName", "Nova"}, {"cnpj", "45987654000110"}, {"street", "  "}} << QStringList{"CNPJ: 45.987.654/0001-10"};
        // One row for several rules: the empty complement leaves no stray separator, the number
        // may be a JSON number, the eight zip digits become 01010-000 and the date is turned to
        // day first. In the partners, the entry that is not an object is skipped, and Pedro's
        // empty role leaves no brackets.
        QTest::newRow("full address and partners")
            << QJsonObject{{"cnpj", "11222333000181"},
                           {"registrationStatus", "ATIVA"},
                           {"openedAt", "2015-03-10"},
                           {"street", "Rua A"},
                           {"number", 120},
                           {"complement", ""},
                           {"district", "Centro"},
                           {"city", "São Paulo"},
                           {"state", "SP"},
                           {"zipCode", "01010000"},
                           {"partners", QJsonArray{QJsonObject{{"name", "Luna"}, {"role", "Sócia"}}, "not a map", QJsonObject{{"name", "Pedro"}, {"role", ""}}}}}
            << QStringList{"CNPJ: 11.222.333/0001-81", "Situação: ATIVA", "Abertura: 10/03/2015",
                           "Endereço: Rua A, 120\nCentro · São Paulo/SP · 01010-000", "Sócios: Luna (Sócia)\nPedro"};
        // With no city the state is shown without its slash. Seven zip digits are dropped, not
        // padded, so 8001000 does not become a different place.
        QTest::newRow("7-digit zip left out, state alone")
            << QJsonObject{{"district", "Centro"}, {"state", "PR"}, {"zipCode", "8001000"}} << QStringList{"Endereço: Centro · PR"};
        // A date that cannot be parsed removes its whole line, while the other lines stay.
        QTest::newRow("unreadable opening date left out") << QJsonObject{{"openedAt", "soon"}, {"companySize", "ME"}} << QStringList{"Porte: ME"};
        // A registry text far past any real one is cut to what the card shows.
        QTest::newRow("200,000-character activity cut")
            << QJsonObject{{"mainActivity", QString(200000, QLatin1Char('a'))}}
            << QStringList{"Atividade: " + QString(500, QLatin1Char('a')) + QChar(0x2026)};
    }
    void companyLines()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QStringList, lines);
        QCOMPARE(linesOf(record), lines);
    }

    void companyNameOnce()
    {
        // The names are compared after trimming, so " Estrela " equals "Estrela" and the trade
        // name is not repeated below it.
        AgencyCompany same({{"corporateName", " Estrela "}, {"tradeName", "Estrela"}});
        QVERIFY(same.findChild<QWidget *>("companyName"));
        QVERIFY(!same.findChild<QWidget *>("companyTrade"));
        AgencyCompany both({{"corporateName", "Estrela Ltda"}, {"tradeName", "Estrela"}});
        QVERIFY(both.findChild<QWidget *>("companyTrade"));
    }

    void rights_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QJsonObject>("access");
        // finance, withdraw, streamers, invite, manage
        QTest::addColumn<QList<bool>>("can");
        // The administrator flag is enough alone: an empty access entry still gives every right.
        QTest::newRow("administrator, no entry") << true << QJsonObject{} << QList<bool>{true, true, true, true, true};
        QTest::newRow("owner") << false << QJsonObject{{"role", "OWNER"}} << QList<bool>{true, true, true, true, true};
        // Finance also opens the streamers list, even with canStreamers false, but it does not
        // allow inviting. This is why streamers and invite are separate rights.
        QTest::newRow("member with finance only")
            << false << QJsonObject{{"role", "MEMBER"}, {"canFinance", true}, {"canStreamers", false}} << QList<bool>{true, false, true, false, false};
        // canStreamers is what adds inviting; it does not bring finance or withdrawing along.
        QTest::newRow("member with streamers") << false << QJsonObject{{"role", "MEMBER"}, {"canStreamers", true}}
                                               << QList<bool>{false, false, true, true, false};
        // Withdrawing stands alone and does not include seeing the finance pages.
        QTest::newRow("member with withdraw") << false << QJsonObject{{"role", "MEMBER"}, {"canWithdraw", true}}
                                              << QList<bool>{false, true, false, false, false};
        // Only a JSON true grants a right. The text "true" and the number 1 are both refused, so a
        // badly typed reply gives less access, not more.
        QTest::newRow("rights as text count as false")
            << false << QJsonObject{{"role", "MEMBER"}, {"canFinance", "true"}, {"canWithdraw", 1}} << QList<bool>{false, false, false, false, false};
        QTest::newRow("no entry, not an administrator") << false << QJsonObject{} << QList<bool>{false, false, false, false, false};
    }
    void rights()
    {
        QFETCH(bool, admin);
        QFETCH(QJsonObject, access);
        QFETCH(QList<bool>, can);
        const AgencyRights r = AgencyRights::of(admin, access);
        // Compared by position, so this order must match the five booleans in each row: finance,
        // withdraw, streamers, invite, manage.
        QCOMPARE((QList<bool>{r.finance, r.withdraw, r.streamers, r.invite, r.manage}), can);
        QCOMPARE(r.admin, admin);
    }

    void percent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QJsonValue>("sent");
        // An empty field is a valid answer that sends null. It differs from a refused text, for
        // which there is no value at all.
        QTest::newRow("empty is null") << "" << true << QJsonValue(QJsonValue::Null);
        QTest::newRow("blanks are null") << "   " << true << QJsonValue(QJsonValue::Null);
        QTest::newRow("decimal comma") << "12,5" << true << QJsonValue(12.5);
        QTest::newRow("decimal point") << "7.25" << true << QJsonValue(7.25);
        QTest::newRow("not a number") << "doze" << false << QJsonValue();
        // Number parsers commonly accept "inf" and "nan", yet JSON has no way to write them, so
        // they are refused like any other text.
        QTest::newRow("infinite") << "inf" << false << QJsonValue();
        QTest::newRow("not a number literally") << "nan" << false << QJsonValue();
        // The largest double is about 1.8e308, so 1e400 does not fit and must not be sent as
        // infinity.
        QTest::newRow("overflow") << "1e400" << false << QJsonValue();
    }
    void percent()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QJsonValue, sent);
        const auto v = AgencyDetail::percentOf(typed);
        // Presence is checked before the value is read, since a refused text leaves nothing to
        // dereference.
        QCOMPARE(v.has_value(), valid);
        if (valid)
            QCOMPARE(*v, sent);
    }

    void contentType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("PDF in capitals") << "CONTRATO.PDF" << "application/pdf";
        QTest::newRow("png") << "cartao.png" << "image/png";
        QTest::newRow("webp") << "foto.WebP" << "image/webp";
        QTest::newRow("jpeg") << "foto.jpeg" << "image/jpeg";
        QTest::newRow("JPG") << "FOTO.JPG" << "image/jpeg";
        // A name without a known ending falls back to JPEG; this function looks at the name only
        // and does not open the file.
        QTest::newRow("no extension") << "contrato" << "image/jpeg";
        // The last ending counts, so a .pdf earlier in the name changes nothing.
        QTest::newRow("pdf inside the name") << "a.pdf.png" << "image/png";
    }
    void contentType()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(AgencyDocs::contentTypeOf(name), type);
    }

    // The cap is measured on disk: a file one byte over is refused unread.
    void documentCap()
    {
        QTemporaryDir dir;
        // Writes a short PDF heading and then stretches the file to the exact size, so the cap can
        // be tested without producing 12 MB of content. The file closes when the lambda returns,
        // before it is read.
        auto make = [&](const QString &name, qint64 size) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write("%PDF-1.4\n");
            f.resize(size);
            return f.fileName();
        };
        QString error;
        // A file of exactly the cap is accepted, and all its bytes are returned.
        const auto at = AgencyDocs::readDocument(make("at.pdf", AgencyDocs::kMaxBytes), &error);
        QVERIFY(at);
        QCOMPARE(at->bytes.size(), AgencyDocs::kMaxBytes);
        QCOMPARE(at->contentType, QString("application/pdf"));
        // The content is the same as before and only one byte is added, so the size alone causes
        // the refusal.
        QVERIFY(!AgencyDocs::readDocument(make("over.pdf", AgencyDocs::kMaxBytes + 1), &error));
        QCOMPARE(error, QString("O arquivo passa de 12 MB. Envie um menor."));
        // A path with no file gives the access message and not the size one, and it replaces the
        // error left by the call before.
        QVERIFY(!AgencyDocs::readDocument(dir.filePath("missing.pdf"), &error));
        QCOMPARE(error, QString("Não conseguimos abrir os arquivos. Libere o acesso nas configurações do aparelho."));
    }

    // Only the file itself, and only a PDF or a picture by its bytes: links,
    // folders and pipes are not opened, a name's ending is not believed.
    void documentKinds_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("type"); // empty: refused
        QTest::addColumn<QString>("error");
        const QString unreadable = "Não conseguimos abrir os arquivos. Libere o acesso nas configurações do aparelho.";
        const QString notADocument = "Envie um PDF ou uma foto (JPG, PNG ou WebP).";
        QTest::newRow("pdf") << "pdf" << "application/pdf" << "";
        // The bytes win over the name: PNG data in a file called foto.jpg is reported as
        // image/png.
        QTest::newRow("png named .jpg") << "png" << "image/png" << "";
        QTest::newRow("jpeg") << "jpeg" << "image/jpeg" << "";
        QTest::newRow("webp") << "webp" << "image/webp" << "";
        QTest::newRow("text named .pdf") << "text" << "" << notADocument;
        QTest::newRow("link to a pdf") << "link" << "" << unreadable;
        // The target of this link exists and can be read by the process itself, so the refusal
        // must come from the link and not from a failed open.
        QTest::newRow("link to the environment") << "environ" << "" << unreadable;
        QTest::newRow("folder") << "folder" << "" << unreadable;
        QTest::newRow("pipe") << "pipe" << "" << unreadable;
    }
    void documentKinds()
    {
        QFETCH(QString, what);
        QFETCH(QString, type);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // The file is closed as the lambda returns, so its bytes are on disk before readDocument
        // opens it.
        auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        // Literals keep their zero bytes.
        const QMap<QString, QByteArray> heads{{"pdf", QByteArrayLiteral("%PDF-1.7\n")},
                                              {"png", QByteArrayLiteral("\x89PNG\r\n\x1A\n\0\0\0\rIHDR")},
                                              {"jpeg", QByteArrayLiteral("\xFF\xD8\xFF\xE0\0\x10JFIF")},
                                              {"webp", QByteArrayLiteral("RIFF\x10\0\0\0WEBPVP8 ")},
                                              {"text", QByteArrayLiteral("PASSWORD=secret\n")}};
        QString path;
        if (heads.contains(what)) {
            // Apart from the PNG, each of these files ends in .pdf, for instance doc.webp.pdf. A
            // correct type can therefore only come from the content.
            path = write(what == "png" ? "foto.jpg" : "doc." + what + ".pdf", heads.value(what));
        } else if (what == "link" || what == "environ") {
            // The link points to a valid PDF here, so following it would succeed and the row would
            // fail: a link is refused whatever it leads to.
            const QString target = what == "link" ? write("real.pdf", "%PDF-1.4\n") : QString("/proc/self/environ");
            path = dir.filePath("link.pdf");
            QVERIFY(QFile::link(target, path));
        } else if (what == "folder") {
            path = dir.filePath("folder.pdf");
            // The folder also ends in .pdf, so its name gives no hint that it is not a file.
            QVERIFY(QDir().mkpath(path));
        } else {
            path = dir.filePath("pipe.pdf");
            // Nothing ever writes to this pipe. An ordinary blocking open for reading would wait
            // for a writer, so the kind of file has to be known before such an open, or the test
            // would hang.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        QString got;
        const auto picked = AgencyDocs::readDocument(path, &got);
        // A refusal is turned into an empty type, matching the table. The error must in turn be
        // empty when the document is accepted.
        QCOMPARE(picked ? picked->contentType : QString(), type);
        QCOMPARE(got, error);
    }

    void chooseId_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QJsonArray>("agencies");
        QTest::addColumn<QString>("chosen"); // "-" for none
        const QJsonObject approved{{"id", 7}, {"role", "OWNER"}, {"status", "APPROVED"}};
        const QJsonObject draft{{"id", 9}, {"role", "OWNER"}, {"status", "DRAFT"}};
        const QJsonObject memberDraft{{"id", 8}, {"role", "MEMBER"}, {"status", "DRAFT"}};
        const QJsonObject noStatus{{"id", 5}, {"role", "OWNER"}};
        // An id passed in is returned without being looked up: 3 is not in the list at all.
        QTest::newRow("given wins") << "3" << QJsonArray{draft} << "3";
        QTest::newRow("none") << "" << QJsonArray{} << "-";
        QTest::newRow("only approved: a new registration") << "" << QJsonArray{approved} << "-";
        // Agency 7 is passed over because it is approved and 8 because the viewer is only a member
        // there, which leaves 9, the viewer's own draft.
        QTest::newRow("first own unapproved") << "" << QJsonArray{approved, memberDraft, draft} << "9";
        // An entry without a status is not taken for an unapproved one, so an incomplete reply
        // cannot open the wrong registration.
        QTest::newRow("no status never chosen") << "" << QJsonArray{noStatus} << "-";
    }
    void chooseId()
    {
        QFETCH(QString, given);
        QFETCH(QJsonArray, agencies);
        QFETCH(QString, chosen);
        QList<QJsonObject> list;
        for (const QJsonValue &v : agencies)
            list << v.toObject();
        const auto id = AgencySignup::chooseId(given, list);
        // The "-" marks no choice, which keeps it apart from an id that is present but empty.
        QCOMPARE(id.value_or("-"), chosen);
    }

    void steps()
    {
        // Given only the current step, those before it are done and the current one is not: with
        // 2, steps 0 and 1.
        AgencySteps byCurrent(2);
        QCOMPARE((QList<bool>{byCurrent.isDone(0), byCurrent.isDone(1), byCurrent.isDone(2), byCurrent.isDone(3)}),
                 (QList<bool>{true, true, false, false}));
        // Explicit flags replace that rule, so step 2 can be done while step 1 is not.
        AgencySteps byFlags(0, {true, false, true, false});
        QCOMPARE((QList<bool>{byFlags.isDone(0), byFlags.isDone(1), byFlags.isDone(2), byFlags.isDone(3)}),
                 (QList<bool>{true, false, true, false}));
    }

    // The liveness steps, fed with face lists as the tracker delivers them.
    void liveness_data()
    {
        QTest::addColumn<FaceFrames>("frames");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<int>("steady");
        QTest::addColumn<QString>("hint");
        // A frontal face 0.4 wide passes the centre step, and its width is also the base for the
        // "near" step further down.
        const QList<FaceBox> good{face(0.4)};
        // The fourth steady frame moves on to step 1, and the count starts again at 0.
        QTest::newRow("four frontal frames finish the centre")
            << FaceFrames{good, good, good, good} << 1 << false << 0 << "";
        QTest::newRow("three are not enough") << FaceFrames{good, good, good} << 0 << false << 3 << "";
        // The count goes 1, 2, 3, falls to 0 on the frame with two faces, and is 1 after the last
        // frame.
        QTest::newRow("a second face resets the count")
            << FaceFrames{good, good, good, {face(0.4), face(0.3)}, good} << 0 << false << 1 << "";
        QTest::newRow("no face") << FaceFrames{good, {}} << 0 << false << 0
                                 << "Não achamos o seu rosto. Fique de frente, num lugar claro.";
        // 0.19 is just too narrow and the 0.79 below just too wide. Both give a hint and count no
        // steady frame.
        QTest::newRow("too far") << FaceFrames{{face(0.19)}} << 0 << false << 0 << "Chegue um pouco mais perto.";
        QTest::newRow("too near") << FaceFrames{{face(0.79)}} << 0 << false << 0 << "Afaste um pouco o rosto.";
        // A yaw of 12 degrees is enough to reset the centre count, but it gives no hint.
        QTest::newRow("turned face is not frontal") << FaceFrames{good, {face(0.4, 12)}} << 0 << false << 0 << "";
        // Reaching the turn sets reached but leaves the step at 1; the face has to come back
        // first. The sign is ignored, so -20 counts as much as 20.
        QTest::newRow("turn reached at 20 degrees")
            << FaceFrames{good, good, good, good, {face(0.4, -20)}} << 1 << true << 0 << "";
        // The 25 degrees reach the turn and the frontal frame at the end completes it, so the step
        // becomes 2 and reached is cleared.
        QTest::newRow("turn done on a frontal face")
            << FaceFrames{good, good, good, good, {face(0.4, 25)}, {face(0.4, 19)}, good} << 2 << false << 0 << "";
        // The tilt is read from roll, not yaw, and like the turn it stays at its step until the
        // face is upright again.
        QTest::newRow("tilt reached at 15 degrees")
            << FaceFrames{good, good, good, good, {face(0.4, 25)}, good, {face(0.4, 0, 15)}} << 2 << true << 0 << "";
        // The base width is 0.4, so near begins at 0.4 x 1.28 = 0.512. A width of 0.5 falls short
        // and reached stays false.
        QTest::newRow("near needs 1.28 times the width")
            << FaceFrames{good, good, good, good, {face(0.4, 25)}, good, {face(0.4, 0, 15)}, good, {face(0.5)}}
            << 3 << false << 0 << "";
        // 0.52 passes the 0.512 limit. Moving back to 0.44 finishes the step, so the face need not
        // return to exactly 0.4.
        QTest::newRow("all steps") << FaceFrames{good, good, good, good, {face(0.4, 25)}, good, {face(0.4, 0, 15)}, good,
                                                            {face(0.52)}, {face(0.44)}}
                                   << 4 << false << 0 << "";
    }
    void liveness()
    {
        QFETCH(FaceFrames, frames);
        QFETCH(int, step);
        QFETCH(bool, reached);
        QFETCH(int, steady);
        QFETCH(QString, hint);
        SelfieSteps s;
        // A fixed order keeps the table predictable. The centre is step 0, then turn is 1, tilt 2
        // and near 3.
        s.begin({"turn", "tilt", "near"});
        for (const auto &faces : frames)
            s.onFaces(faces);
        QCOMPARE(s.step(), step);
        QCOMPARE(s.reached(), reached);
        QCOMPARE(s.steady(), steady);
        QCOMPARE(s.hint(), hint);
        // Step 4 is one past the last, the centre plus three moves, and is the only value that
        // counts as done.
        QCOMPARE(s.done(), step == 4);
    }

    void shuffledOrder()
    {
        const QStringList order = SelfieSteps::shuffled();
        QCOMPARE(order.size(), 3);
        QStringList sorted = order;
        // The order varies from call to call, so only the content is checked: sorting shows that
        // each move appears exactly once.
        sorted.sort();
        QCOMPARE(sorted, (QStringList{"near", "tilt", "turn"}));
    }
};


TAMVO_TEST_MAIN(TestAgencyRecord)
#include "tst_agency_record.moc"
