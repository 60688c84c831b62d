/*
 * Tests method calls between two joined messenger ends. A call made through a channel on one end
 * is encoded, delivered to the handler registered under the same name on the other end, and its
 * result travels back to the caller's callback. Delivery needs the event loop, so the tests start
 * a call and then poll with the QTRY macros, which run that loop. Every test gets a fresh pair of
 * ends and builds its channels on them. Some tests replace a channel with raw messages on one end,
 * to reach the decoding errors or to see what happens when an end is destroyed.
 */
#include "support/TestEnv.h"

#include "engine/channel/BinaryMessenger.h"
#include "engine/channel/MethodChannel.h"

#include <memory>
#include <optional>
#include <stdexcept>

using namespace tamvo;

namespace {

// Both ends must use the same name, since it is what matches a message to its handler.
const QString kChannel = QStringLiteral("tamvo/test");

// Collects the results one call site receives.
struct Results {
    // Results are appended, so a duplicate shows up as a second entry instead of overwriting the
    // first.
    QList<MethodResult> got;
    MethodChannel::ResultCallback callback()
    {
        // The callback points back at this object, so a Results has to stay in place until its
        // call has been answered or dropped.
        return [this](const MethodResult &r) { got.append(r); };
    }
};

} // namespace

class tst_MethodChannel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void success();
    void errorWithDetails();
    void replyIsAsynchronous();
    void notImplemented_data();
    void notImplemented();
    void valuesAreCopies();
    void throwingHandler_data();
    void throwingHandler();
    void malformedCall();
    void malformedReply();
    void replyTwiceDeliversOnce();
    void neverRepliedReleasesTheCallback();
    void messageSentShowsTheCall();
    void nothingReachesDestroyedEnds();
    void throwingResultCallbackIsContained();

private:
    // Both ends of the pipe, joined both ways as the engine does.
    std::unique_ptr<BinaryMessenger> m_host;
    // The ends are owned separately so that a test can destroy one and keep the other, as
    // notImplemented and nothingReachesDestroyedEnds do.
    std::unique_ptr<BinaryMessenger> m_app;
};

void tst_MethodChannel::init()
{
    m_host = std::make_unique<BinaryMessenger>();
    m_app = std::make_unique<BinaryMessenger>();
    // A link in one direction already carries a request and its reply, as the probe in
    // nothingReachesDestroyedEnds shows. The second link lets the app end start calls of its own.
    m_host->connectTo(m_app.get());
    m_app->connectTo(m_host.get());
}

void tst_MethodChannel::cleanup()
{
    // A test may have destroyed an end already; resetting an empty pointer does nothing.
    m_host.reset();
    m_app.reset();
}

void tst_MethodChannel::success()
{
    MethodChannel host(m_host.get(), kChannel);
    MethodChannel app(m_app.get(), kChannel);
    app.setMethodCallHandler([](const MethodCall &call, MethodChannel::ResultCallback reply) {
        // The answer holds both the name and the arguments, so one comparison at the caller covers
        // encoding in both directions.
        reply(MethodResult::success(
            QVariantMap{{"method", call.method}, {"echo", call.arguments}}));
    });

    Results results;
    host.invokeMethod("detect", QVariantMap{{"w", 640}, {"ratio", 0.5}}, results.callback());
    QTRY_COMPARE(results.got.size(), 1);
    const MethodResult &r = results.got.first();
    QVERIFY(r.isSuccess());
    QCOMPARE(r.value, QVariant(QVariantMap{{"method", "detect"},
                                           {"echo", QVariantMap{{"w", 640}, {"ratio", 0.5}}}}));

    // The other direction over the same pair of ends.
    host.setMethodCallHandler([](const MethodCall &call, MethodChannel::ResultCallback reply) {
        // Both channels now have a handler under one name. They do not clash, because each is
        // registered on its own end.
        reply(MethodResult::success(call.method));
    });
    Results back;
    app.invokeMethod("setTitle", {}, back.callback());
    QTRY_COMPARE(back.got.size(), 1);
    QCOMPARE(back.got.first().value, QVariant("setTitle"));
}

void tst_MethodChannel::errorWithDetails()
{
    MethodChannel host(m_host.get(), kChannel);
    MethodChannel app(m_app.get(), kChannel);
    app.setMethodCallHandler([](const MethodCall &, MethodChannel::ResultCallback reply) {
        // The accented letter checks that text outside ASCII survives the trip, and the empty list
        // that an empty container is not lost.
        reply(MethodResult::error("no-camera", "Sem c\u00e2mera",
                                  QVariantMap{{"devices", QVariantList{}}}));
    });

    Results results;
    host.invokeMethod("attach", {}, results.callback());
    QTRY_COMPARE(results.got.size(), 1);
    const MethodResult &r = results.got.first();
    QVERIFY(r.isError());
    QCOMPARE(r.code, QStringLiteral("no-camera"));
    QCOMPARE(r.message, QStringLiteral("Sem c\u00e2mera"));
    QCOMPARE(r.details, QVariant(QVariantMap{{"devices", QVariantList{}}}));
}

void tst_MethodChannel::replyIsAsynchronous()
{
    MethodChannel host(m_host.get(), kChannel);
    MethodChannel app(m_app.get(), kChannel);
    bool handled = false;
    app.setMethodCallHandler([&](const MethodCall &, MethodChannel::ResultCallback reply) {
        handled = true;
        reply(MethodResult::success(1)); // answered at once, still arrives later
    });

    Results results;
    host.invokeMethod("ping", {}, results.callback());
    // No event loop has run since the call, so neither the handler nor the callback may have been
    // entered yet.
    QVERIFY(!handled);
    QVERIFY(results.got.isEmpty());
    QTRY_COMPARE(results.got.size(), 1);
    QVERIFY(handled);
}

void tst_MethodChannel::notImplemented_data()
{
    // Each row is a different way to have nobody answer the call; the caller must get the same
    // result for all five.
    QTest::addColumn<QString>("how");
    QTest::newRow("no handler") << "none";
    QTest::newRow("channel deleted") << "deleted";
    QTest::newRow("handler removed") << "removed";
    QTest::newRow("handler declines") << "declines";
    QTest::newRow("far end gone") << "gone";
}

void tst_MethodChannel::notImplemented()
{
    QFETCH(QString, how);
    MethodChannel host(m_host.get(), kChannel);
    auto app = std::make_unique<MethodChannel>(m_app.get(), kChannel);
    bool called = false;
    // Every row but the first starts with a handler in place, so the deleted, removed and gone
    // rows test the loss of a working one.
    if (how != "none") {
        app->setMethodCallHandler([&](const MethodCall &, MethodChannel::ResultCallback reply) {
            called = true;
            reply(MethodResult::notImplemented());
        });
    }
    if (how == "deleted") {
        // Deleting the channel must also withdraw its handler from the messenger, which lives on
        // and would otherwise keep a function of a dead channel.
        app.reset();
        QVERIFY(!m_app->hasHandler(kChannel));
    } else if (how == "removed") {
        // An empty function clears the handler while the channel itself stays.
        app->setMethodCallHandler({});
    } else if (how == "gone") {
        // The channel is deleted before the messenger it was built on.
        app.reset();
        m_app.reset();
    }

    Results results;
    host.invokeMethod("anything", 1, results.callback());
    QTRY_COMPARE(results.got.size(), 1);
    QVERIFY(results.got.first().isNotImplemented());
    // Only the declining handler actually runs. In the other four rows the caller gets its answer
    // without any handler being entered.
    QCOMPARE(called, how == "declines");
}

void tst_MethodChannel::valuesAreCopies()
{
    MethodChannel host(m_host.get(), kChannel);
    MethodChannel app(m_app.get(), kChannel);
    QVariantMap received;
    QVariantMap answer{{"stickers", QVariantList{QVariantMap{{"id", 1}}}}};
    app.setMethodCallHandler([&](const MethodCall &call, MethodChannel::ResultCallback reply) {
        received = call.arguments.toMap();
        reply(MethodResult::success(answer));
        // The reply has not reached the caller yet, so a result that shared this map would arrive
        // with an empty sticker list.
        answer.insert("stickers", QVariantList()); // after replying
    });

    QVariantMap look{{"smooth", 0.4}, {"stickers", QVariantList{QStringLiteral("hat")}}};
    Results results;
    host.invokeMethod("setLook", look, results.callback());
    // Changed before the far end has seen it.
    look.insert("smooth", 0.9);
    // The handler must still see 0.4 and "hat", the values at the time of the call, not 0.9 and
    // "crown".
    look.insert("stickers", QVariantList{QStringLiteral("crown")});

    QTRY_COMPARE(results.got.size(), 1);
    QCOMPARE(received, (QVariantMap{{"smooth", 0.4}, {"stickers", QVariantList{QStringLiteral("hat")}}}));
    QCOMPARE(results.got.first().value,
             QVariant(QVariantMap{{"stickers", QVariantList{QVariantMap{{"id", 1}}}}}));
}

void tst_MethodChannel::throwingHandler_data()
{
    // The first column picks a std::runtime_error or a plain int as the thrown value, the second
    // whether the handler answers before it throws.
    QTest::addColumn<bool>("standard");
    QTest::addColumn<bool>("repliedFirst");
    QTest::newRow("std::exception") << true << false;
    QTest::newRow("other exception") << false << false;
    QTest::newRow("after replying") << true << true;
}

void tst_MethodChannel::throwingHandler()
{
    QFETCH(bool, standard);
    QFETCH(bool, repliedFirst);
    MethodChannel host(m_host.get(), kChannel);
    MethodChannel app(m_app.get(), kChannel);
    app.setMethodCallHandler([=](const MethodCall &, MethodChannel::ResultCallback reply) {
        if (repliedFirst)
            reply(MethodResult::success(7));
        if (standard)
            throw std::runtime_error("model file missing");
        throw 42;
    });

    Results results;
    host.invokeMethod("load", {}, results.callback());
    QTRY_COMPARE(results.got.size(), 1);
    const MethodResult &r = results.got.first();
    // The answer given before the throw stands: the caller receives 7, and the exception must not
    // take its place.
    if (repliedFirst) {
        QVERIFY(r.isSuccess());
        QCOMPARE(r.value, QVariant(7));
        return;
    }
    QVERIFY(r.isError());
    QCOMPARE(r.code, QStringLiteral("exception"));
    // The text is checked only for the standard exception, as a thrown int carries no message.
    if (standard)
        QCOMPARE(r.message, QStringLiteral("model file missing"));
}

void tst_MethodChannel::malformedCall()
{
    MethodChannel app(m_app.get(), kChannel);
    bool called = false;
    app.setMethodCallHandler([&](const MethodCall &, MethodChannel::ResultCallback reply) {
        called = true;
        reply(MethodResult::success());
    });

    std::optional<QByteArray> reply;
    // Sent on the messenger directly, because a channel would only produce well-formed calls. The
    // reply is raw bytes too and is decoded by hand below.
    m_host->send(kChannel, QByteArray::fromHex("0701"), [&](const QByteArray &r) { reply = r; });
    QTRY_VERIFY(reply.has_value());
    const MethodResult r = StandardMethodCodec::decodeResult(*reply);
    QVERIFY(r.isError());
    QCOMPARE(r.code, QStringLiteral("malformed-call"));
    // The error has to come from the decoding step, before the handler is reached.
    QVERIFY(!called);
}

void tst_MethodChannel::malformedReply()
{
    MethodChannel host(m_host.get(), kChannel);
    // A bare message handler stands at the far end in place of a channel, so it can answer with
    // bytes that do not decode as a result. The caller must still be told, through an error of its
    // own.
    m_app->setMessageHandler(kChannel, [](const QByteArray &, BinaryMessenger::Reply reply) {
        reply(QByteArray::fromHex("00" "07ff"));
    });

    Results results;
    host.invokeMethod("x", {}, results.callback());
    QTRY_COMPARE(results.got.size(), 1);
    QVERIFY(results.got.first().isError());
    QCOMPARE(results.got.first().code, QStringLiteral("malformed-reply"));
}

void tst_MethodChannel::replyTwiceDeliversOnce()
{
    MethodChannel host(m_host.get(), kChannel);
    MethodChannel app(m_app.get(), kChannel);
    app.setMethodCallHandler([](const MethodCall &call, MethodChannel::ResultCallback reply) {
        reply(MethodResult::success(call.method));
        reply(MethodResult::error("again"));
    });

    // The second call acts as a marker: once its result is in, anything sent for the first has
    // been delivered.
    Results first, second;
    host.invokeMethod("first", {}, first.callback());
    host.invokeMethod("second", {}, second.callback());
    // Replies keep their order, so a duplicate of the first would be here by now.
    QTRY_COMPARE(second.got.size(), 1);
    QCOMPARE(first.got.size(), 1);
    QCOMPARE(first.got.first().value, QVariant("first"));
}

void tst_MethodChannel::neverRepliedReleasesTheCallback()
{
    MethodChannel host(m_host.get(), kChannel);
    MethodChannel app(m_app.get(), kChannel);
    bool called = false;
    app.setMethodCallHandler([&](const MethodCall &, MethodChannel::ResultCallback) {
        called = true; // drops reply without calling it
    });

    // The callback holds a copy of the token. After the local one is reset, the callback is its
    // only owner, so the weak pointer expires exactly when the callback is destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    bool answered = false;
    host.invokeMethod("ignored", {}, [token, &answered](const MethodResult &) { answered = true; });
    token.reset();
    // The call is still on its way, so the callback has to be alive here.
    QVERIFY(!watch.expired());
    QTRY_VERIFY(called);
    // Dropping the reply unused must free the waiting callback, or each ignored call would leak
    // what it captured.
    QTRY_VERIFY(watch.expired());
    QVERIFY(!answered);
}

void tst_MethodChannel::messageSentShowsTheCall()
{
    MethodChannel host(m_host.get(), kChannel);
    // The spy has to exist before the call, because the signal is emitted inside invokeMethod.
    QSignalSpy spy(m_host.get(), &BinaryMessenger::messageSent);
    host.invokeMethod("setMenuTitle", QVariantMap{{"title", "Sobre"}});
    QCOMPARE(spy.size(), 1); // at once, when it leaves
    QCOMPARE(spy.at(0).at(0).toString(), kChannel);
    // The signal's arguments are the channel name and the encoded message, so the codec can turn
    // the second back into the call.
    const auto call = StandardMethodCodec::decodeCall(spy.at(0).at(1).toByteArray());
    QVERIFY(call.has_value());
    QCOMPARE(call->method, QStringLiteral("setMenuTitle"));
    QCOMPARE(call->arguments, QVariant(QVariantMap{{"title", "Sobre"}}));
}

void tst_MethodChannel::nothingReachesDestroyedEnds()
{
    QList<QByteArray> received;
    BinaryMessenger::Reply held;
    // Keeping a copy of the reply function lets the test answer after the sender has been
    // destroyed.
    m_app->setMessageHandler(kChannel, [&](const QByteArray &message, BinaryMessenger::Reply reply) {
        received.append(message);
        if (message == "hello")
            held = reply; // answered below, once its sender is gone
        else
            reply("ok");
    });

    // A message from an end destroyed before delivery never arrives.
    m_host->send(kChannel, "lost");
    // The event loop has not run since the send, so the message is still undelivered when its
    // sender goes.
    m_host.reset();

    // A reply to an end destroyed meanwhile is dropped.
    auto other = std::make_unique<BinaryMessenger>();
    other->connectTo(m_app.get());
    bool answered = false;
    other->send(kChannel, "hello", [&](const QByteArray &) { answered = true; });
    QTRY_COMPARE(received.size(), 1);
    other.reset();
    // The sender no longer exists, so this must neither crash nor run its callback.
    held("late");

    // A round trip on a fresh end drains whatever was still queued.
    auto probe = std::make_unique<BinaryMessenger>();
    probe->connectTo(m_app.get());
    std::optional<QByteArray> probeReply;
    probe->send(kChannel, "probe", [&](const QByteArray &r) { probeReply = r; });
    QTRY_VERIFY(probeReply.has_value());
    QCOMPARE(*probeReply, QByteArray("ok"));
    // The exact list proves that "lost" was dropped, since it was sent before the other two and
    // would have come first.
    QCOMPARE(received, (QList<QByteArray>{"hello", "probe"}));
    QVERIFY(!answered);
}

void tst_MethodChannel::throwingResultCallbackIsContained()
{
    MethodChannel host(m_host.get(), kChannel);
    MethodChannel app(m_app.get(), kChannel);
    app.setMethodCallHandler([](const MethodCall &, MethodChannel::ResultCallback reply) {
        reply(MethodResult::success());
    });

    bool threw = false;
    // Must be set before the warning appears. Qt Test also fails the test if the expected message
    // never comes, so this checks that the exception is reported with the channel name and its
    // text.
    QTest::ignoreMessage(QtWarningMsg, "BinaryMessenger: reply callback on tamvo/test threw: caller bug");
    host.invokeMethod("a", {}, [&](const MethodResult &) {
        threw = true;
        throw std::logic_error("caller bug");
    });
    QTRY_VERIFY(threw);
    // The pipe still works afterwards.
    Results results;
    // A second call over the same channels shows that the exception did not stop delivery.
    host.invokeMethod("b", {}, results.callback());
    QTRY_COMPARE(results.got.size(), 1);
    QVERIFY(results.got.first().isSuccess());
}

TAMVO_TEST_CORE_MAIN(tst_MethodChannel)
#include "tst_method_channel.moc"
