// The video limits page against the stand-in: usage tiles, the parameters
// in their fields, and what saving sends; byte counts as text.
#include "profile/SocialTest.h"

#include "ui/UiFields.h"
#include "videos/VideoSettings.h"

using namespace tamvo::app;

// Checks the limits page from both sides: what it shows after loading and what it sends when
// saved. bytes() is a plain table for the size text and needs no sign-in. The other two tests sign
// in for themselves, since one needs an administrator and the other an ordinary account.
class TestVideoSettings : public QObject {
    Q_OBJECT
    social::Fixture f;

private slots:
    void initTestCase() { QVERIFY(f.start()); }

    void bytes_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "0 KB";
        QTest::newRow("0") << QJsonValue(0) << "0 KB";
        // 1536 / 1024 = 1.5, which rounds up to 2.
        QTest::newRow("1536") << QJsonValue(1536) << "2 KB";
        // The unit is chosen from the byte count before rounding: one byte short of 1 MiB stays in
        // KB, although 1023.999 rounds to 1024.
        QTest::newRow("just under 1 MiB") << QJsonValue(1048575) << "1024 KB";
        QTest::newRow("1 MiB") << QJsonValue(1048576) << "1.0 MB";
        QTest::newRow("1 GiB") << QJsonValue(1073741824.0) << "1.0 GB";
        // Above the range of 32 bits, so a size kept in an int would fail here.
        QTest::newRow("5 GiB") << QJsonValue(5368709120.0) << "5.0 GB";
    }
    void bytes()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(bytesText(value), text);
    }

    void loadsAndSaves()
    {
        QVERIFY(f.begin("admin@tamvo.test"));
        // Clears the parameter directly, so that the page meets a missing value whatever was
        // stored before. It comes after begin() because the call needs the administrator's token.
        f.service.call("PUT", "/param", {{"videoLiveEvery", QJsonValue::Null}}, nullptr,
                       Session::instance()->token().toUtf8());
        auto *page = f.push(new VideoSettings);
        QTRY_VERIFY_WITH_TIMEOUT(page->isLoaded(), 10000);
        QCOMPARE(page->field("videoMaxSeconds")->text(), QString("60"));
        QCOMPARE(page->field("videoLiveEvery")->text(), QString()); // absent: empty
        QVERIFY(page->findChild<QWidget *>("videoUsageTile6")); // traffic shows three more tiles

        // The spaces must be dropped and the text sent as the number 45, not as a string.
        page->field("videoMaxSeconds")->setText(" 45 ");
        // An emptied field is sent as null, which is checked below; leaving the key out would be a
        // different request.
        page->field("videoPerDay")->setText("");
        page->save();
        QVERIFY(page->isSaving());
        QTRY_VERIFY(!page->isSaving());
        const QJsonArray puts = f.service.requests("PUT", "/param");
        // The direct call above is a PUT to the same path, so the page's own request is the last
        // one and not the first.
        const QJsonObject sent = social::bodyOf(puts.last());
        // Saving sends all four parameters, including those that were not edited.
        QCOMPARE(sent.keys().size(), 4);
        QCOMPARE(sent.value("videoMaxSeconds"), QJsonValue(45));
        QVERIFY(sent.value("videoPerDay").isNull());
        QVERIFY(sent.value("videoLiveEvery").isNull());
        QTRY_VERIFY(social::Fixture::shows("Limites salvos!"));
    }

    // Not an administrator: the service refuses and the page says so.
    void refusedLoad()
    {
        QVERIFY(f.begin("ana@tamvo.test"));
        auto *page = f.push(new VideoSettings);
        QTRY_VERIFY(social::Fixture::shows("Só administradores podem fazer isso."));
        QVERIFY(!page->isLoaded());
    }
};

TAMVO_TEST_MAIN(TestVideoSettings)
#include "tst_video_settings.moc"
