// The agency sign-up against the stand-in: welcome and intent, the CNPJ
// lookup, the start, the document uploads through the file selector, the
// selfie from the test camera and the fallback pick, and the submission.
#include "AgencyTest.h"

#include "accounts/Login.h"
#include "agency/AgencySignup.h"
#include "agency/AgencyWelcome.h"
#include "agency/SelfieCapture.h"
#include "media/LiveMedia.h"

#include "engine/media/MediaEngine.h"
#include "engine/media/MediaStream.h"
#include "engine/media/VideoRenderer.h"
#include "shell/Home.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace agencytest;

// Drives the sign-up pages by pressing their widgets, then compares what the page holds with the
// requests the service recorded. One fixture serves the whole class: initTestCase starts it once,
// and init signs in again before each test and each data row. The document and selfie tests that
// need a registration go through started(), which returns null when a step times out, so they
// verify the page before using it. File uploads then go through attach() with a path made by
// file(). Pages answer asynchronously, so results are awaited with QTRY macros, and a qWait(0)
// lets queued events run before widgets are looked up.
class TestAgencySignup : public QObject {
    Q_OBJECT
    Fixture f;
    // Holds every file the tests pick. The directory is deleted with this object, so the paths
    // stay good for the whole run, and a reused name overwrites the earlier file.
    QTemporaryDir files;

    // The page goes onto the fixture's navigator, and the pointer is for use only while it stays
    // there. Without an id the page has to find out for itself whether a draft exists.
    AgencySignup *openSignup(const QString &id = {})
    {
        auto *page = new AgencySignup(id);
        f.nav->push(page);
        return page;
    }

    // A registration of `who` started through the form, at its checklist.
    AgencySignup *started(const QString &cnpj = "27865757000102")
    {
        // Goes by the page's own state: the lookup has to leave a company and the page idle before
        // the start is pressed, and the start has to reach the checklist. Each step gets 5
        // seconds.
        AgencySignup *page = openSignup();
        setField(page, "signupCnpj", cnpj);
        press(page->findChild<QWidget *>("signupLookup"));
        if (!QTest::qWaitFor([&] { return page->company().has_value() && !page->isBusy(); }, 5000))
            return nullptr;
        // One turn of the event loop, so that the start button is looked up after the work the
        // lookup queued.
        QTest::qWait(0);
        press(f.shown("signupStart"));
        if (!QTest::qWaitFor([&] { return page->view() == AgencySignup::View::Checklist; }, 5000))
            return nullptr;
        return page;
    }

    // The ending picks the content, and the match is case sensitive. A ".png" name gives a real 64
    // by 80 image and ignores the size. Other names give a PDF header stretched with zero bytes to
    // exactly that size; under 9 bytes the header itself would be cut.
    QString file(const QString &name, qint64 size)
    {
        QFile out(files.filePath(name));
        out.open(QIODevice::WriteOnly);
        if (name.endsWith(".png")) {
            QImage image(64, 80, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.save(&out, "PNG");
        } else {
            out.write("%PDF-1.4\n");
            out.resize(size);
        }
        // The file is flushed and closed as it goes out of scope here, before the caller can use
        // the path.
        return out.fileName();
    }

    // Presses the attach button of one document row and answers the file selector with the path.
    // False means that the row is not shown, that it belongs to another window than the page, or
    // that the selector could not be answered.
    bool attach(AgencySignup *page, const QString &kind, const QString &path)
    {
        // The row may have been queued for a change by the previous upload, so it is looked up
        // only after pending events.
        QTest::qWait(0);
        QWidget *row = f.shown("docRow_" + kind);
        if (!row || row->window() != page->window())
            return false;
        qobject_cast<QAbstractButton *>(row->findChild<QWidget *>("docAttach"))->click();
        return chooseFile(path);
    }

private slots:
    void initTestCase()
    {
        // Set before the fixture starts, so that the variable is already there for code that reads
        // it during start-up.
        qputenv("TAMVO_MEDIA_TEST_SOURCES", "1");
        QVERIFY2(f.start(), qPrintable(f.service.error()));
    }
    void init() { QVERIFY(f.begin("ana@tamvo.test")); }

    void welcomeThenSignInOpensTheWizardOnce()
    {
        // Cleared first, so that the pending intent found further down can only come from the
        // press on the welcome page.
        AgencyIntent::setPending(false);
        auto *login = new Login;
        f.nav->push(login);
        press(login->findChild<QWidget *>("loginAgency"));
        QTRY_VERIFY(f.nav->currentWidget()->objectName() == "agencyWelcome");
        press(f.find("welcomeHaveAccount"));
        // The same Login object has to come back, not a new one, so the pointer is compared and
        // not the object name.
        QTRY_COMPARE(f.nav->currentWidget(), login);
        QVERIFY(AgencyIntent::pending());
        QTRY_VERIFY(tamvo::test::shown("Entre na conta que vai cuidar da agência. O cadastro da agência abre em seguida."));

        // Home's start opens the wizard after the frame, once.
        auto *home = new Home;
        f.nav->replaceAll(home);
        // Read with no wait after the replacement: Home takes the intent at once, while the wizard
        // itself arrives later and is awaited on the next line.
        QVERIFY(!AgencyIntent::pending());
        QTRY_VERIFY(qobject_cast<AgencySignup *>(f.nav->currentWidget()));
        QCOMPARE(f.nav->findChildren<AgencySignup *>().size(), 1);
        // A second Home finds the intent already spent. The 50 ms give a late wizard time to
        // appear, and the count of 0 also shows that the first one left with the replaced pages.
        f.nav->replaceAll(new Home);
        QTest::qWait(50);
        QCOMPARE(f.nav->findChildren<AgencySignup *>().size(), 0);
    }

    // Creating an account sets the same intent as signing in does, but moves on to the new user
    // page.
    void createAccountReplacesTheWelcome()
    {
        AgencyIntent::setPending(false);
        auto *welcome = new AgencyWelcome;
        f.nav->push(welcome);
        press(welcome->findChild<QWidget *>("welcomeCreate"));
        QVERIFY(AgencyIntent::pending());
        QTRY_COMPARE(f.nav->currentWidget()->objectName(), QString("newUser"));
        // The count tells a replacement from a push: with the welcome still underneath there would
        // be one page more.
        QCOMPARE(f.nav->count(), 2);
        // The intent does not belong to a page, so it is put back by hand or the next Home could
        // open the wizard.
        AgencyIntent::setPending(false);
    }

    // Each row gives what is typed, whether the lookup is down, and the state the form must end
    // in. The trade name starts as "typed", so that word in the result means an untouched field,
    // while an empty text means that the lookup overwrote it.
    void lookup_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("cnpj");      // the company's after the lookup; "-" none
        QTest::addColumn<QString>("tradeName"); // the field after the lookup
        QTest::addColumn<bool>("card");
        QTest::newRow("wrong length") << "4598" << false << "Digite os 14 números do CNPJ" << "-" << "typed" << false;
        QTest::newRow("found") << "45987654000110" << false << "" << "45987654000110" << "Nova Onda" << true;
        // An inactive company is still accepted: it has its card and can be started, and the
        // notice is only a warning.
        QTest::newRow("inactive") << "33444555000166" << false << "Atenção: este CNPJ não está ativo na Receita Federal." << "33444555000166"
                                  << "" << true;
        // Uses the CNPJ of the "found" row, so the missing card and the empty trade name come from
        // the outage alone.
        QTest::newRow("unavailable: entry by hand") << "45987654000110" << true
                                                    << "A consulta à Receita Federal está fora do ar. Preencha os dados à mão."
                                                    << "45987654000110" << "" << false;
        QTest::newRow("unknown: nothing changes") << "99999999000199" << false << "Não achamos esse CNPJ na Receita Federal." << "-"
                                                  << "typed" << false;
    }
    void lookup()
    {
        QFETCH(QString, typed);
        QFETCH(bool, unavailable);
        QFETCH(QString, notice);
        QFETCH(QString, cnpj);
        QFETCH(QString, tradeName);
        QFETCH(bool, card);
        if (unavailable)
            f.service.set({{"cnpjUnavailable", true}});
        AgencySignup *page = openSignup();
        QCOMPARE(page->view(), AgencySignup::View::Form);
        // Filled in before the lookup, so that a field left alone can be told from one set to an
        // empty text.
        page->field("signupTradeName")->setText("typed");
        setField(page, "signupCnpj", typed);
        press(page->findChild<QWidget *>("signupSearch"));
        // With the wrong length no request goes out, so the page is idle already; the other rows
        // wait here for the answer.
        QTRY_VERIFY(!page->isBusy());
        if (!notice.isEmpty())
            QTRY_VERIFY(tamvo::test::shown(notice));
        // A full 14 digits cost exactly one request and the 4 digits of "4598" none, so the length
        // is judged before the service is asked.
        QCOMPARE(f.service.requests("GET", "/agency/cnpj/" + typed).size(), typed.size() == 14 ? 1 : 0);
        QCOMPARE(page->company() ? page->company()->value("cnpj").toString() : QString("-"), cnpj);
        QCOMPARE(page->field("signupTradeName")->text(), tradeName);
        QTest::qWait(0);
        QCOMPARE(f.find("signupCompanyCard") != nullptr, card);
        // The start depends on there being a company and not on the card: after an outage it is
        // offered although no card is shown.
        QCOMPARE(f.shown("signupStart") != nullptr, cnpj != "-");
    }

    void startSendsTheFormAndRefreshesTheSession()
    {
        // With the lookup down the page has only the typed CNPJ, so the names sent below can come
        // only from the form.
        f.service.set({{"cnpjUnavailable", true}});
        AgencySignup *page = openSignup();
        setField(page, "signupCnpj", "27865757000102");
        press(page->findChild<QWidget *>("signupSearch"));
        QTRY_VERIFY(page->company().has_value() && !page->isBusy());
        // The space at the end is deliberate: it has to turn up again in the request body.
        page->field("signupTradeName")->setText("Onda Nova ");
        page->field("signupEmail")->setText("oi@onda.test");
        page->field("signupPhone")->setText("21 99999-0000");
        QTest::qWait(0);
        press(f.shown("signupStart"));
        QTRY_COMPARE(page->view(), AgencySignup::View::Checklist);
        // By hand the trade name stands for the corporate name; nothing is trimmed.
        QCOMPARE(bodyOf(f.service.requests("POST", "/agency").first()),
                 (QJsonObject{{"cnpj", "27865757000102"}, {"corporateName", "Onda Nova "}, {"tradeName", "Onda Nova "},
                              {"email", "oi@onda.test"}, {"phone", "21 99999-0000"}}));
        // The session is not touched by the test: the new agency gets there because the page has
        // it refreshed after the start.
        QTRY_VERIFY(!Session::instance()->agencies().isEmpty());
        QCOMPARE(Session::instance()->agencies().first().value("status").toString(), QString("DRAFT"));
        QTRY_VERIFY(f.shown("signupSubmit"));
        // The submit button is already on screen at this point, but has no action while documents
        // are missing.
        QVERIFY(!qobject_cast<GradientButton *>(f.shown("signupSubmit"))->hasAction());
        QVERIFY(tamvo::test::shown("Anexe os dois documentos e faça a selfie para enviar."));
        // Opened again from the profile, the draft is picked up.
        auto *again = openSignup();
        // The two fallbacks differ on purpose: if neither page had an id, "" against "-" would
        // still fail.
        QCOMPARE(again->id().value_or(""), page->id().value_or("-"));
        QTRY_COMPARE(again->view(), AgencySignup::View::Checklist);
    }

    void uploadsOneAtATimeWithTheirTypesAndTheCap()
    {
        AgencySignup *page = started();
        QVERIFY(page);
        const QString id = *page->id();
        // Over the cap: refused before any request.
        QVERIFY(attach(page, "contract", file("big.pdf", 12582913)));
        QTRY_VERIFY(tamvo::test::shown("O arquivo passa de 12 MB. Envie um menor."));
        // The notice is awaited first, so by now the page has made its decision and a count of 0
        // means something.
        QCOMPARE(f.service.requests("PUT", "/agency/" + id + "/document/contract").size(), 0);

        // A PDF in capitals, slowed down: every other attach and the submit wait.
        f.service.set({{"delayMs", QJsonObject{{"/agency/:id/document/:kind", 600}}}});
        QVERIFY(attach(page, "contract", file("CONTRATO.PDF", 5000)));
        // The service holds the answer back for 600 ms, and the checks down to the submit button
        // have to run inside that time. Once the upload ends, uploading() is empty and the buttons
        // may come back.
        QTRY_COMPARE(page->uploading(), QString("contract"));
        QTRY_VERIFY(f.shown("docBusy"));
        QVERIFY(!f.shown("docRow_cnpjCard")->findChild<QWidget *>("docAttach")->isEnabled());
        QVERIFY(!f.shown("docRow_selfie")->findChild<QWidget *>("docAttach")->isEnabled());
        QVERIFY(!qobject_cast<GradientButton *>(f.shown("signupSubmit"))->hasAction());
        QTRY_VERIFY(page->uploading().isEmpty());
        f.service.set({{"delayMs", QJsonObject{{"/agency/:id/document/:kind", QJsonValue::Null}}}});
        // The refused file made no request, so the first one recorded is the PDF in capitals.
        const QJsonObject put = f.service.requests("PUT", "/agency/" + id + "/document/contract").first().toObject();
        QCOMPARE(put.value("headers").toObject().value("content-type").toString(), QString("application/pdf"));
        // The length equals the 5000 bytes of the file, so the body is the bare file with no form
        // wrapping around it.
        QCOMPARE(put.value("headers").toObject().value("content-length").toString(), QString("5000"));
        // The record is the page's copy of the registration; its documents object holds one flag
        // per kind, which turns true once the upload is accepted.
        QTRY_VERIFY(page->record()->value("documents").toObject().value("contract").toBool());

        // The 0 is not used: the PNG gets whatever size its image encodes to.
        QVERIFY(attach(page, "cnpjCard", file("cartao.png", 0)));
        QTRY_VERIFY(page->record()->value("documents").toObject().value("cnpjCard").toBool());
        const QJsonObject png = f.service.requests("PUT", "/agency/" + id + "/document/cnpjCard").first().toObject();
        QCOMPARE(png.value("headers").toObject().value("content-type").toString(), QString("image/png"));
        // An attached document offers "Ver" and "Trocar".
        QTRY_VERIFY(f.shown("docRow_cnpjCard") && f.shown("docRow_cnpjCard")->findChild<QWidget *>("docView"));
    }

    void selfieFromTheTestCameraIsPlainAndSubmits()
    {
        AgencySignup *page = started();
        QVERIFY(page);
        const QString id = *page->id();
        QVERIFY(attach(page, "contract", file("c.pdf", 300)));
        QTRY_VERIFY(page->record()->value("documents").toObject().value("contract").toBool());
        // The next attach needs an idle page, since the other rows are disabled during an upload.
        // The record's flag alone does not say that the upload is over.
        QTRY_VERIFY(page->uploading().isEmpty());
        QVERIFY(attach(page, "cnpjCard", file("card.pdf", 300)));
        QTRY_VERIFY(page->record()->value("documents").toObject().value("cnpjCard").toBool());
        QTest::qWait(0);
        // A submission without the selfie is refused by the service too.
        int status = 0;
        // Goes around the page with the user's own token, because the page's submit button has no
        // action yet. The 400 shows that the rule does not rest on the button alone.
        f.service.call("POST", "/agency/" + id + "/submit", {}, &status, Session::instance()->token().toUtf8());
        QCOMPARE(status, 400);

        QTest::qWait(0);
        qobject_cast<QAbstractButton *>(f.shown("docRow_selfie")->findChild<QWidget *>("docAttach"))->click();
        SelfieCapture *selfie = nullptr;
        // The macro evaluates the expression again until the cast succeeds, and the assignment
        // inside it leaves the pointer set for the lines below.
        QTRY_VERIFY((selfie = qobject_cast<SelfieCapture *>(f.nav->currentWidget())) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(selfie->isReady(), 10000);
        // Being ready is not enough: a take needs a frame, and without one take() turns to picking
        // a file.
        QTRY_VERIFY_WITH_TIMEOUT(selfie->renderer()->framesShown() > 0, 10000);
        QVERIFY(tamvo::test::shown("Enquadre o rosto e tire a foto."));
        press(f.shown("selfieShutter"));
        QTRY_VERIFY_WITH_TIMEOUT(selfie->shot().has_value(), 10000);
        QCOMPARE(selfie->shot()->contentType, QString("image/png"));
        // A picture from the test camera is a still and must not claim to be live; this flag
        // decides the upload's query further down.
        QVERIFY(!selfie->shot()->live);
        QVERIFY(!QImage::fromData(selfie->shot()->bytes).isNull());
        // Another one keeps the camera.
        tamvo::media::MediaStream *stream = selfie->stream();
        QTest::qWait(0);
        press(f.shown("selfieAgain"));
        QTRY_VERIFY(!selfie->shot().has_value());
        // The same stream object means that the camera was kept running between the takes and not
        // opened again.
        QCOMPARE(selfie->stream(), stream);
        // The controls row is built again for the new take.
        QTRY_VERIFY(f.shown("selfieShutter") && f.shown("selfieShutter")->isEnabled());
        press(f.shown("selfieShutter"));
        QTRY_VERIFY_WITH_TIMEOUT(selfie->shot().has_value(), 10000);
        QTest::qWait(0);
        press(f.shown("selfieUse"));
        // Using the shot closes the camera page and uploads from the sign-up page, so both the
        // record and the current page are looked at.
        QTRY_VERIFY(page->record()->value("documents").toObject().value("selfie").toBool());
        QCOMPARE(f.nav->currentWidget(), page);
        const QJsonObject put = f.service.requests("PUT", "/agency/" + id + "/document/selfie").first().toObject();
        QVERIFY(queryOf(put).isEmpty()); // never "?live=1"
        QCOMPARE(put.value("headers").toObject().value("content-type").toString(), QString("image/png"));
        QVERIFY(!page->record()->value("selfieLive").toBool());

        // The cast gives null while the button is not shown, and the && keeps hasAction() from
        // being called on it. The action appears only after all three documents are in.
        QTRY_VERIFY(qobject_cast<GradientButton *>(f.shown("signupSubmit")) &&
                    qobject_cast<GradientButton *>(f.shown("signupSubmit"))->hasAction());
        press(f.shown("signupSubmit"));
        QTRY_COMPARE(page->view(), AgencySignup::View::Waiting);
        QTRY_VERIFY(f.shown("signupSentAt"));
        // The session follows the submission too: the status it gives for this agency moves from
        // DRAFT to PENDING.
        QTRY_COMPARE(Session::instance()->agencies().first().value("status").toString(), QString("PENDING"));
    }

    // A live photo says so as the upload's query, and the upload leaves.
    void liveSelfieSaysSoInTheQuery()
    {
        AgencySignup *page = started();
        QVERIFY(page);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        // Calls the upload directly, since the test camera gives plain pictures only; the last
        // argument marks the photo as live.
        page->upload("selfie", png, "image/png", true);
        QTRY_VERIFY(page->record()->value("documents").toObject().value("selfie").toBool());
        const QJsonArray puts = f.service.requests("PUT", "/agency/" + *page->id() + "/document/selfie");
        QCOMPARE(puts.size(), 1);
        QCOMPARE(queryOf(puts.first()), (QJsonObject{{"live", "1"}}));
    }

    void closingTheSelfieReleasesTheCameraAndUploadsNothing()
    {
        AgencySignup *page = started();
        QVERIFY(page);
        // Opens the camera page without going through the row, as no document is needed for it.
        page->selfie();
        SelfieCapture *selfie = nullptr;
        QTRY_VERIFY((selfie = qobject_cast<SelfieCapture *>(f.nav->currentWidget())) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(selfie->isReady(), 10000);
        // A QPointer turns null when its object is destroyed, so the wait after closing proves
        // that the stream itself is gone and not just the page.
        QPointer<tamvo::media::MediaStream> stream = selfie->stream();
        press(f.shown("selfieClose"));
        QTRY_COMPARE(f.nav->currentWidget(), page);
        QTRY_VERIFY(!stream);
        QCOMPARE(f.service.requests("PUT", "/agency/" + *page->id() + "/document/selfie").size(), 0);
    }

    void withoutACameraTheFallbackPicksAFile()
    {
        auto *engine = LiveMedia::engine();
        // The switch acts on the engine that the selfie pages share, so it is turned on again as
        // soon as the error has come.
        engine->setTestSources(false);
        auto *selfie = new SelfieCapture;
        // The outer optional says whether the signal came at all, the inner one whether it brought
        // a picture. A page closed without a shot could thus be told from one that never answered.
        std::optional<std::optional<SelfieShot>> result;
        connect(selfie, &SelfieCapture::finished, this, [&](const std::optional<SelfieShot> &shot) { result = shot; });
        f.nav->push(selfie);
        QTRY_VERIFY_WITH_TIMEOUT(!selfie->error().isEmpty(), 10000);
        engine->setTestSources(true);
        QVERIFY(tamvo::test::shown("Não conseguimos abrir a câmera. Libere o acesso à câmera para o Tamvo e tente de novo."));
        QVERIFY(selfie->findChild<QWidget *>("selfieRetry"));
        // With the camera failed the page offers a retry in place of the shutter, so the test
        // calls take() itself.
        QVERIFY(!selfie->findChild<QWidget *>("selfieShutter"));
        // No frame to take: the picture comes from a file.
        selfie->take();
        QVERIFY(chooseFile(file("me.png", 0)));
        QTRY_VERIFY(selfie->shot().has_value());
        QCOMPARE(selfie->shot()->contentType, QString("image/png"));
        QVERIFY(!selfie->shot()->live);
        // Hands the picked shot to whoever listens to finished; the sign-up page is not involved
        // here.
        selfie->finish(selfie->shot());
        QTRY_VERIFY(result.has_value() && result->has_value());
    }
};

TAMVO_TEST_MAIN(TestAgencySignup)
#include "tst_agency_signup.moc"
