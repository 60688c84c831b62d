// Push registration and nearby location against the stand-in service, with a
// fake push provider and a fake position source in place of the platform's.
#include "support/ServiceFixture.h"
#include "support/TestEnv.h"

#include "core/Session.h"
#include "shell/HomeRail.h"
#include "core/Location.h"
#include "shell/Push.h"

#include "support/FakePositionSource.h"

#include <QGeoPositionInfoSource>

using namespace tamvo::app;
using tamvo::test::ServiceFixture;

namespace {

// A complete list: options() reads back sender "42" and project "tamvo-test" from it. It stays
// installed for the whole run, except while options() swaps in others.
const QByteArray kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>API_KEY</key><string>key</string>
  <key>GCM_SENDER_ID</key><string>42</string>
  <key>PROJECT_ID</key><string>tamvo-test</string>
  <key>GOOGLE_APP_ID</key><string>1:42:macos:abc</string>
</dict></plist>)";

// Each answer is queued through ctx, so a caller gets control back before its callback runs, and
// Qt drops the callback if ctx is destroyed first. The provider's signals are not raised here; the
// tests emit them directly.
class FakePush : public PushProvider {
public:
    PushPermission permission = PushPermission::granted;
    QString nextToken = QStringLiteral("tok-1");
    std::optional<PushMessage> launch;
    bool ready = false;
    // Counts over the whole run, since init() does not reset it. A test must know what ran before
    // it or compare with a value it saved.
    int permissionAsks = 0;

    bool hasApp() const override { return ready; }
    // Takes any options and cannot fail; from then on hasApp() answers true.
    bool initialize(const PushOptions &) override { return ready = true; }
    void requestPermission(QObject *ctx, std::function<void(PushPermission)> done) override
    {
        ++permissionAsks;
        // The permission is copied at the time of the call, so changing the field later does not
        // alter an answer already queued.
        QMetaObject::invokeMethod(ctx, [done, p = permission] { done(p); }, Qt::QueuedConnection);
    }
    void token(QObject *ctx, std::function<void(const QString &, const QString &)> done) override
    {
        QMetaObject::invokeMethod(ctx, [done, t = nextToken] { done(t, {}); }, Qt::QueuedConnection);
    }
    void initialMessage(QObject *ctx, std::function<void(std::optional<PushMessage>)> done) override
    {
        QMetaObject::invokeMethod(ctx, [done, m = launch] { done(m); }, Qt::QueuedConnection);
    }
};

// Answers a request with `fix`, or times out when there is none.
using FakeSource = tamvo::test::FakePositionSource;

// The age goes into the timestamp: minutesAgo 30 gives a time 1800 seconds before now, in UTC.
QGeoPositionInfo at(double lat, double lon, int minutesAgo)
{
    return QGeoPositionInfo(QGeoCoordinate(lat, lon), QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
}

} // namespace

// One service and one push provider serve all tests, which run in the order they are declared.
// init() clears the service, the recorded notices and the position source; cleanup() signs out.
// The fake provider's fields and the push token carry over from test to test, so a test that
// changes them has to put them back or allow for it.
class TestShellServices : public QObject {
    Q_OBJECT
    ServiceFixture service;
    FakePush *push = nullptr;
    // Title and data of each foreground notice, filled by the callback set in initTestCase(); the
    // body is dropped.
    QList<std::pair<QString, PushData>> shown;
    QList<PushData> opened;

    // Logs in on the service directly and hands the reply to the session, so no login page is
    // involved. Returns once the session has a user.
    void signIn(const QString &login = "ana@tamvo.test")
    {
        const QJsonObject reply = service.call("POST", "/user/login", {{"login", login}, {"password", "tamvo123"}});
        bool done = false;
        Session::instance()->start(reply, nullptr, [&](const ApiResult &) { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(Session::instance()->hasUser());
    }

    // cleanup() also calls this after tests that never signed in, such as plist(), so
    // Session::clear must call back even when there is no user.
    void signOut()
    {
        bool done = false;
        Session::instance()->clear(nullptr, [&] { done = true; });
        QTRY_VERIFY(done);
    }

    // The push token of each profile request that carried one, in the order the service logged
    // them. Requests without the header are skipped, so the list shows which tokens were announced
    // and how often.
    QStringList pushTokensOfMe()
    {
        QStringList out;
        for (const QJsonValue &r : service.requests("GET", "/user/me")) {
            const QString token = r.toObject().value("headers").toObject().value("fcm-token").toString();
            if (!token.isEmpty())
                out << token;
        }
        return out;
    }

    // The position sent by the client, if any.
    std::optional<QJsonObject> sentPosition()
    {
        const QJsonArray puts = service.requests("PUT", "/user/nearby/location");
        if (puts.isEmpty())
            return std::nullopt;
        return puts.last().toObject().value("body").toObject();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(service.start(), qPrintable(service.error()));
        service.exportEnvironment();
        push = new FakePush;
        Push::setProvider(push);
        Push::setConfig(kConfig);
        Push::setOnForeground([this](const QString &title, const QString &, const PushData &data) {
            shown.append({title, data});
        });
        Push::setOnOpen([this](const PushData &data) { opened.append(data); });
        // The app creates the source itself, so tests steer it through the static fields of the
        // class and never hold an instance.
        NearbyLocation::setSourceFactory([](QObject *parent) { return new FakeSource(parent); });
    }

    void init()
    {
        service.reset();
        shown.clear();
        opened.clear();
        FakeSource::last = {};
        FakeSource::fix.reset();
        FakeSource::requests = 0;
        FakeSource::failure = QGeoPositionInfoSource::NoError;
        // The position is synced once per run. Without this, only the first data row to sync could
        // send anything.
        NearbyLocation::setSynced(false);
    }

    void cleanup() { signOut(); }

    void plist_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QVariantMap>("expected");
        // The value is the text of the element after the key; <true/> has no text, so B is present
        // but empty.
        QTest::newRow("flat") << QByteArray("<plist><dict><key>A</key><string>1</string><key>B</key><true/></dict></plist>")
                              << QVariantMap{{"A", "1"}, {"B", ""}};
        // The element after A is the inner dict, whose texts "In" and "x" join to "Inx". The inner
        // key is still read as an entry of its own.
        QTest::newRow("nested text joined")
            << QByteArray("<plist><dict><key>A</key><dict><key>In</key><string>x</string></dict></dict></plist>")
            << QVariantMap{{"A", "Inx"}, {"In", "x"}};
        QTest::newRow("later wins") << QByteArray("<r><key>A</key><s>1</s><key>A</key><s>2</s></r>")
                                    << QVariantMap{{"A", "2"}};
        // The element before the key does not count as its value, so A is left out.
        QTest::newRow("key without a next element") << QByteArray("<r><s>0</s><key>A</key></r>") << QVariantMap{};
        // Malformed XML gives an empty map, not the entries read up to the error.
        QTest::newRow("broken") << QByteArray("<plist><dict><key>A</key><string>1</dict>") << QVariantMap{};
    }
    void plist()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QVariantMap, expected);
        QVariantMap got;
        const QMap<QString, QString> parsed = Push::parsePlist(xml);
        for (auto it = parsed.cbegin(); it != parsed.cend(); ++it)
            got.insert(it.key(), it.value());
        QCOMPARE(got, expected);
    }

    void options()
    {
        // The list that ships with the app is complete.
        Push::setConfig(std::nullopt);
        QVERIFY(Push::firebaseOptions().has_value());
        // With the other keys absent there are no options at all, not a partly filled set.
        Push::setConfig(QByteArray("<plist><dict><key>API_KEY</key><string>k</string></dict></plist>"));
        QVERIFY(!Push::firebaseOptions().has_value());
        // Also puts the shared list back for the later tests that start push; nothing else sets it
        // again.
        Push::setConfig(kConfig);
        const auto o = Push::firebaseOptions();
        QVERIFY(o);
        QCOMPARE(o->messagingSenderId, QString("42"));
        QCOMPARE(o->projectId, QString("tamvo-test"));
    }

    // Runs first: no token has been kept yet.
    void deniedPermission()
    {
        push->permission = PushPermission::denied;
        signIn();
        Push::start();
        // Exactly 1 holds only because no earlier test calls Push::start().
        QTRY_COMPARE(push->permissionAsks, 1);
        QTest::qWait(100);
        QVERIFY(Push::token().isEmpty());
        bool done = false;
        // Forces a request after the refusal, so the header check below covers one made when a
        // token could already have been sent.
        Session::instance()->refresh(nullptr, [&](const ApiResult &) { done = true; });
        QTRY_VERIFY(done);
        // Without this the loop would pass on an empty log.
        QVERIFY(!service.requests().isEmpty());
        for (const QJsonValue &r : service.requests())
            QVERIFY(!r.toObject().value("headers").toObject().contains("fcm-token"));
        // The provider is shared and init() does not restore this; the tests after this one need
        // the permission.
        push->permission = PushPermission::granted;
    }

    void tokens()
    {
        signIn();
        Push::start();
        // A new token: kept, and the service hears it at once.
        QTRY_COMPARE(Push::token(), QString("tok-1"));
        QTRY_COMPARE(pushTokensOfMe(), QStringList{"tok-1"});
        emit push->tokenRefreshed("tok-2");
        QTRY_COMPARE(pushTokensOfMe(), (QStringList{"tok-1", "tok-2"}));
        // The same token again changes nothing.
        emit push->tokenRefreshed("tok-2");
        // A fixed wait, because an unwanted extra request could arrive late.
        QTest::qWait(300);
        QCOMPARE(pushTokensOfMe().size(), 2);
        // Once per session.
        const int asks = push->permissionAsks;
        Push::start();
        QTest::qWait(50);
        QCOMPARE(push->permissionAsks, asks);
    }

    // An empty shownTitle means no notice is expected. A data-only message stays silent even with
    // a title, and a notification without one is shown as "Tamvo".
    void foreground_data()
    {
        QTest::addColumn<bool>("notification");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("data only") << false << "Oi" << "";
        QTest::newRow("no title") << true << QString() << "Tamvo";
        QTest::newRow("titled") << true << "Luna está ao vivo" << "Luna está ao vivo";
    }
    void foreground()
    {
        QFETCH(bool, notification);
        QFETCH(QString, title);
        QFETCH(QString, shownTitle);
        signIn();
        Push::start();
        QTRY_VERIFY(Push::started());
        // Lets the fake's queued answers be delivered before the message is emitted.
        QTest::qWait(50);
        emit push->foreground(PushMessage{notification, title, "corpo", {{"type", "live"}, {"liveId", "101"}}});
        if (shownTitle.isEmpty()) {
            QVERIFY(shown.isEmpty());
            return;
        }
        // Checked with no wait after the emit, so the notice has to be raised within the emit
        // itself.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().first, shownTitle);
        QCOMPARE(shown.first().second.value("liveId"), QString("101"));
    }

    // Signing out and in again in one run must not double every notice.
    void oneSetOfSubscriptions()
    {
        // If each round left its connections behind, the single emit below would be recorded four
        // times: three old sets and the current one.
        for (int round = 0; round < 3; ++round) {
            signIn();
            Push::start();
            QTRY_VERIFY(Push::started());
            QTest::qWait(50);
            signOut();
            QVERIFY(!Push::started());
        }
        signIn();
        Push::start();
        QTest::qWait(50);
        emit push->foreground(PushMessage{true, "Nova mensagem", "oi", {{"type", "chat"}, {"conversationId", "7"}}});
        emit push->opened(PushMessage{true, "Nova mensagem", "oi", {{"type", "chat"}, {"conversationId", "7"}}});
        QCOMPARE(shown.size(), 1);
        QCOMPARE(opened.size(), 1);
    }

    void launchMessage()
    {
        // A fresh provider: the app was launched by tapping a chat push.
        auto *fresh = new FakePush;
        fresh->launch = PushMessage{true, "Oi", "", {{"type", "chat"}, {"conversationId", "9"}}};
        // Must come before Push::start(), which is what asks for the launch message.
        Push::setProvider(fresh);
        signIn();
        Push::start();
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.first().value("conversationId"), QString("9"));
        // The fake still holds the launch message and would hand it out again, so it is Push that
        // must open it only once per run, even across sessions.
        signOut();
        signIn();
        Push::start();
        QTest::qWait(200);
        QCOMPARE(opened.size(), 1);
        // The shared provider goes back before the delete, so Push is not left with a deleted one
        // when cleanup() signs out.
        Push::setProvider(push);
        delete fresh;
    }

    void rounding_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("south") << -23.55052 << -23.55;
        QTest::newRow("west") << -46.633309 << -46.63;
        // 0.125 is exact in binary, so this is a true tie: 12.5 hundredths become 13, and the
        // negative row gives -13.
        QTest::newRow("half away from zero") << 0.125 << 0.13;
        QTest::newRow("negative half") << -0.125 << -0.13;
    }
    void rounding()
    {
        QFETCH(double, in);
        QFETCH(double, out);
        // Only the latitude is read, so the "west" value is rounded as a latitude too.
        QCOMPARE(NearbyLocation::rounded(in, 0).latitude, out);
    }

    // A last position under 30 minutes old is sent without a request. From 30 on, one request is
    // made: a new fix wins (-22.9068 becomes -22.91), and without one the old position is still
    // sent.
    void position_data()
    {
        QTest::addColumn<int>("lastAge");   // minutes; -1: none
        QTest::addColumn<bool>("hasFix");
        QTest::addColumn<int>("requests");
        QTest::addColumn<double>("latitude"); // NaN: nothing sent
        QTest::newRow("last 29 min old") << 29 << true << 0 << -23.55;
        QTest::newRow("last 30 min old, new fix") << 30 << true << 1 << -22.91;
        QTest::newRow("last 30 min old, no fix") << 30 << false << 1 << -23.55;
        QTest::newRow("nothing at all") << -1 << false << 1 << qQNaN();
    }
    void position()
    {
        QFETCH(int, lastAge);
        QFETCH(bool, hasFix);
        QFETCH(int, requests);
        QFETCH(double, latitude);
        if (lastAge >= 0)
            FakeSource::last = at(-23.55052, -46.633309, lastAge);
        if (hasFix)
            FakeSource::fix = at(-22.9068, -43.1729, 0);
        signIn();
        NearbyLocation::syncIfAllowed();
        // A fixed wait, since the last row has to show that nothing is sent.
        QTest::qWait(300);
        QCOMPARE(FakeSource::requests, requests);
        const auto sent = sentPosition();
        if (qIsNaN(latitude)) {
            QVERIFY(!sent);
            return;
        }
        QVERIFY(sent);
        QCOMPARE(sent->value("latitude").toDouble(), latitude);
    }

    void syncOnlyWhenAllowed_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("sent");
        QTest::newRow("visible, allowed") << true << int(QGeoPositionInfoSource::NoError) << true;
        QTest::newRow("not visible") << false << int(QGeoPositionInfoSource::NoError) << false;
        QTest::newRow("blocked") << true << int(QGeoPositionInfoSource::AccessError) << false;
        QTest::newRow("services off") << true << int(QGeoPositionInfoSource::ClosedError) << false;
    }
    void syncOnlyWhenAllowed()
    {
        QFETCH(bool, visible);
        QFETCH(int, error);
        QFETCH(bool, sent);
        // One minute old, so a position is at hand and only visibility and access decide whether
        // it is sent.
        FakeSource::last = at(-23.55052, -46.633309, 1);
        FakeSource::failure = QGeoPositionInfoSource::Error(error);
        signIn();
        if (!visible) {
            // Changes the profile on the service behind the app's back; the refresh below is what
            // brings it into the session.
            service.call("PUT", "/user/me", {{"nearbyVisible", false}}, nullptr,
                         Session::instance()->token().toUtf8());
            bool done = false;
            Session::instance()->refresh(nullptr, [&](const ApiResult &) { done = true; });
            QTRY_VERIFY(done);
        }
        NearbyLocation::syncIfAllowed();
        QTest::qWait(300);
        QCOMPARE(sentPosition().has_value(), sent);
        // Once per run, also after signing out and in again.
        signOut();
        signIn();
        const int puts = service.requests("PUT", "/user/nearby/location").size();
        // The blocked and services-off rows would now be allowed, so an unchanged count shows that
        // a refused try also uses up the run's one sync.
        FakeSource::failure = QGeoPositionInfoSource::NoError;
        NearbyLocation::syncIfAllowed();
        QTest::qWait(200);
        QCOMPARE(service.requests("PUT", "/user/nearby/location").size(), puts);
    }

    // The trade name appears only for an approved agency when there are several. A missing status
    // counts as approved, and any other status here gives the registration label whatever the
    // count.
    void agencyLabels_data()
    {
        QTest::addColumn<QJsonObject>("agency");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        QTest::newRow("one approved") << QJsonObject{{"tradeName", "Estrela"}, {"status", "APPROVED"}} << 1
                                      << "Painel da agência";
        QTest::newRow("one without status") << QJsonObject{{"tradeName", "Estrela"}} << 1 << "Painel da agência";
        QTest::newRow("two approved") << QJsonObject{{"tradeName", "Estrela"}, {"status", "APPROVED"}} << 2
                                      << "Estrela";
        QTest::newRow("pending") << QJsonObject{{"tradeName", "Estrela"}, {"status", "PENDING"}} << 1
                                 << "Cadastro da agência";
        QTest::newRow("draft of two") << QJsonObject{{"tradeName", "Estrela"}, {"status", "DRAFT"}} << 2
                                      << "Cadastro da agência";
    }
    void agencyLabels()
    {
        QFETCH(QJsonObject, agency);
        QFETCH(int, count);
        QFETCH(QString, label);
        QCOMPARE(HomeRail::agencyLabel(agency, count), label);
    }
};

TAMVO_TEST_MAIN(TestShellServices)
#include "tst_shell_services.moc"
