// The Socket.IO client against a tiny scripted websocket server: the wire
// forms, malformed packets, ping and pong, the ping time-out, the back-off;
// and against a raw TLS peer: frames no server may send, with megabytes
// buffered behind them, and a peer that floods pings and never reads.
#include "support/TestEnv.h"

#include "RawTlsPeer.h"

#include "core/realtime/SocketIoClient.h"
#include "core/realtime/SocketIoPacket.h"
#include "core/Timers.h"

#include <QFile>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace tamvo::app;
using tamvo::app::sio::SocketIoClient;
using tamvo::test::RawTlsPeer;

namespace {

// The client on a thread with a 1 MB stack, joining a room on every connect:
// every read, parse and close of its link runs there, so a recursion that
// grows with what is buffered overflows it.
class SmallStackClient {
public:
    // Sets everything up on the calling thread while the client still lives there: the handler is
    // registered first, then the object is moved. From then on its work is posted to its own
    // thread and not called directly.
    explicit SmallStackClient(SocketIoClient::Options options)
    {
        // Has to come before start(), since a running thread keeps the stack it was given.
        m_thread.setStackSize(1024 * 1024);
        m_thread.start();
        m_client = new SocketIoClient(std::move(options));
        m_client->onConnect(nullptr, [c = m_client] { c->emitEvent("live:join", QJsonObject{{"liveId", "1"}}); });
        m_client->moveToThread(&m_thread);
        // Queued, so connectToServer() runs on m_thread with its small stack and not on the
        // caller's.
        QMetaObject::invokeMethod(m_client, &SocketIoClient::connectToServer, Qt::QueuedConnection);
    }
    // Keeps the client's thread busy, with a receive buffer as wide as a fast
    // link grows, until `gate` is released: what the peer writes meanwhile
    // is all waiting when the client reads again.
    void hold(QSemaphore &gate)
    {
        // Two semaphores with opposite roles: `held` tells the caller that the client's thread has
        // stopped, `gate` keeps it stopped. The caller must release `gate`, or the blocking call
        // in the destructor would wait for a thread that cannot serve it.
        QSemaphore held;
        QMetaObject::invokeMethod(
            m_client,
            [this, &gate, &held] {
                // 8 << 20 is 8 MB, more than the 5 MB or so that hostileFrameBehindBufferedData()
                // writes during one hold.
                for (auto *transport : m_client->findChildren<QAbstractSocket *>())
                    transport->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 << 20);
                held.release();
                gate.acquire();
            },
            Qt::QueuedConnection);
        // Returns once the buffers are widened and the thread is parked. Waiting here also keeps
        // `held` alive for the lambda, which refers to it on this stack.
        held.acquire();
    }

    ~SmallStackClient()
    {
        // The client is deleted on the thread it lives in. The blocking call makes sure that is
        // finished before quit() ends the event loop that has to run it.
        QMetaObject::invokeMethod(m_client, [c = m_client] { delete c; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    // Owned here and without a parent, because an object that has a parent cannot be moved to
    // another thread.
    SocketIoClient *m_client;
};

// The eight bytes of n with the highest first, as the 64-bit length field of a websocket frame
// wants them: 3 << 30 becomes 00 00 00 00 c0 00 00 00.
QByteArray bigEndian64(quint64 n)
{
    const quint64 be = qToBigEndian(n);
    return QByteArray(reinterpret_cast<const char *>(&be), 8);
}

} // namespace

// Plays the server to SocketIoClient in two ways. Most tests use a QWebSocketServer: handshake()
// brings a client to the connected state, the test then sends packets as text through peer() and
// looks for answers in `received`. Frames that a proper websocket library would not produce come
// from RawTlsPeer, with the client on the small stack of SmallStackClient. `peers` keeps growing
// over the whole run, so a test that watches for a reconnect compares its size with a count taken
// earlier; `received` is emptied before each test.
class TestCoreSocketIo : public QObject {
    Q_OBJECT
    QWebSocketServer *server = nullptr;
    QList<QWebSocket *> peers;
    // Texts from all peers in order of arrival, without a mark of which link they came by.
    QStringList received;
    QSslConfiguration clientTls;
    bool autoPong = true;

    // The newest link. After a reconnect this is a different socket from the one a test began
    // with.
    QWebSocket *peer() { return peers.isEmpty() ? nullptr : peers.last(); }

    SocketIoClient::Options options(quint16 port) const
    {
        SocketIoClient::Options options;
        options.url = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
        // QJsonObject keeps its keys sorted, so this goes out with "lang" before "token". The
        // tests compare the connect packet as text and rely on that order.
        options.auth = {{"token", "t1"}, {"lang", "pt-BR"}};
        options.tls = clientTls;
        return options;
    }

    std::unique_ptr<SocketIoClient> client() { return std::make_unique<SocketIoClient>(options(server->serverPort())); }

    // Runs the server side of a handshake with the given ping timing.
    bool handshake(SocketIoClient &c, int pingInterval = 25000, int pingTimeout = 20000)
    {
        // Counted before connecting, so that a peer left from an earlier test is not taken for the
        // new one.
        const qsizetype before = peers.size();
        c.connectToServer();
        if (!QTest::qWaitFor([&] { return peers.size() > before; }, 5000))
            return false;
        // The Engine.IO open packet, type 0. Its two ping numbers set how long the client waits
        // before it gives the link up.
        peer()->sendTextMessage(QStringLiteral(R"(0{"sid":"e1","upgrades":[],"pingInterval":%1,"pingTimeout":%2})")
                                    .arg(pingInterval)
                                    .arg(pingTimeout));
        if (!QTest::qWaitFor([&] { return received.contains(R"(40{"lang":"pt-BR","token":"t1"})"); }, 5000))
            return false;
        // Accepts the client into the default namespace. The open packet alone is not enough: a
        // test may go on once isConnected() has turned true.
        peer()->sendTextMessage(R"(40{"sid":"s1"})");
        return QTest::qWaitFor([&] { return c.isConnected(); }, 5000);
    }

private slots:
    void initTestCase()
    {
        const QString certs = QStringLiteral(TAMVO_CERT_DIR);
        // The certificates are made once and reused while server.pem exists.
        if (!QFile::exists(certs + "/server.pem")) {
            QProcess make;
            make.start("bash", {QStringLiteral(TAMVO_SERVICE_DIR) + "/make-certs.sh", certs});
            QVERIFY(make.waitForFinished(30000) && make.exitCode() == 0);
        }
        QFile certFile(certs + "/server.pem"), keyFile(certs + "/server.key");
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients need no certificate
        server = new QWebSocketServer("sio", QWebSocketServer::SecureMode, this);
        server->setSslConfiguration(tls);
        // No port is given, so the system picks a free one, which client() later reads from the
        // server.
        QVERIFY(server->listen(QHostAddress::LocalHost));
        connect(server, &QWebSocketServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QWebSocket *s = server->nextPendingConnection()) {
                peers << s;
                connect(s, &QWebSocket::textMessageReceived, this, [this](const QString &m) { received << m; });
            }
        });
        clientTls = QSslConfiguration::defaultConfiguration();
        // The server's certificate comes from the tests' own authority. It is added to the system
        // defaults so that the client can verify the server.
        clientTls.addCaCertificates(QSslCertificate::fromPath(certs + "/ca.pem"));
    }

    void init()
    {
        received.clear();
        Timers::setScale(0.01);
    }

    void wireForms()
    {
        QCOMPARE(sio::encodeConnect(QJsonObject{{"token", "x"}}), QString(R"(40{"token":"x"})"));
        // The leading 4 is the Engine.IO message type and the 2 is a Socket.IO event; the third
        // digit is the ack id. Id 0 is a real id and has to be written out, unlike the event
        // below, which asks for no answer.
        QCOMPARE(sio::encodeEvent("live:join", QJsonObject{{"liveId", "1"}}, 0),
                 QString(R"(420["live:join",{"liveId":"1"}])"));
        QCOMPARE(sio::encodeEvent("chat:close", QJsonObject{}), QString(R"(42["chat:close",{}])"));
        // decode() gets the packet without the Engine.IO digit: "312[" is type 3, an ack, with id
        // 12.
        const auto ack = sio::decode(R"(312[{"ok":true}])");
        QVERIFY(ack && ack->type == sio::PacketType::Ack && ack->id == 12);
        const auto refused = sio::decode(R"(4{"message":"Idioma não suportado."})");
        QVERIFY(refused && refused->type == sio::PacketType::ConnectError);
    }

    void malformedPacketsAreDropped_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("empty") << "";
        QTest::newRow("unknown engine type") << "9hello";
        // The 4 is a valid Engine.IO message, but Socket.IO has no packet type 7.
        QTest::newRow("unknown packet type") << "47[\"x\"]";
        QTest::newRow("event without data") << "42";
        QTest::newRow("broken json") << "42[\"live:x\",{";
        QTest::newRow("event not a list") << "42{\"live:x\":1}";
        QTest::newRow("event name not text") << "42[1,2]";
        QTest::newRow("empty list") << "42[]";
        QTest::newRow("ack without id") << "43[{}]";
        // Type 5 announces one binary attachment to follow in a frame of its own, a form this
        // client drops.
        QTest::newRow("binary event") << "451-[\"live:x\",{\"_placeholder\":true,\"num\":0}]";
        QTest::newRow("other namespace") << "42/admin,[\"live:x\",{}]";
        // The digits after "43" are the ack id, far too large for a 32-bit integer.
        QTest::newRow("huge ack id") << "4399999999999999999[{}]";
        QTest::newRow("not utf text") << QString::fromUtf8("42[\"live:x\",\"\xff\"");
    }
    void malformedPacketsAreDropped()
    {
        QFETCH(QString, frame);
        auto c = client();
        QVERIFY(handshake(*c));
        QList<QJsonValue> got;
        c->on("live:x", nullptr, [&](const QJsonValue &p) { got << p; });
        peer()->sendTextMessage(frame);
        // A good event sent behind the bad frame serves as a marker. Messages arrive in order, so
        // once it is delivered the bad one has been dealt with, and a count of one shows that it
        // reached no handler.
        peer()->sendTextMessage(R"(42["live:x",{"n":1}])");
        QVERIFY(QTest::qWaitFor([&] { return !got.isEmpty(); }, 5000));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first()["n"].toInt(), 1);
        QVERIFY(c->isConnected());
    }

    void pingAnsweredAndAcksMatched()
    {
        auto c = client();
        QVERIFY(handshake(*c));
        peer()->sendTextMessage("2");
        QVERIFY(QTest::qWaitFor([&] { return received.contains("3"); }, 5000));
        QJsonValue answer;
        bool answered = false;
        c->emitEvent("live:chat", QJsonObject{{"text", "oi"}}, [&](const QJsonValue &a) {
            answer = a;
            answered = true;
        });
        // The first emit that asks for an answer gets id 0, written between "42" and the list.
        QVERIFY(QTest::qWaitFor([&] { return received.contains(R"(420["live:chat",{"text":"oi"}])"); }, 5000));
        // An ack for an id that is not pending must be ignored and must not disturb the one for id
        // 0.
        peer()->sendTextMessage(R"(437[{"ok":false}])"); // nobody asked 7
        peer()->sendTextMessage(R"(430[{"ok":true}])");
        peer()->sendTextMessage(R"(430[{"ok":"again"}])"); // answered once only
        QVERIFY(QTest::qWaitFor([&] { return answered; }, 5000));
        QCOMPARE(answer["ok"], QJsonValue(true));
    }

    void emitsWaitForTheConnection()
    {
        auto c = client();
        c->connectToServer();
        // Sent before any link exists, so the client has to hold it back. handshake() then calls
        // connectToServer() a second time, which must not spoil the attempt already under way.
        c->emitEvent("live:leave", QJsonObject{{"liveId", "1"}});
        QVERIFY(handshake(*c));
        QVERIFY(QTest::qWaitFor([&] { return received.contains(R"(42["live:leave",{"liveId":"1"}])"); }, 5000));
        // The event must follow the connect packet, because a Socket.IO server takes events for a
        // namespace only after the client has joined it.
        QVERIFY(received.indexOf(R"(42["live:leave",{"liveId":"1"}])") > received.indexOf(R"(40{"lang":"pt-BR","token":"t1"})"));
    }

    void pingTimeoutReconnects()
    {
        auto c = client();
        QSignalSpy lost(c.get(), &SocketIoClient::disconnected);
        // The window is 100 + 100 = 200 ms, and handshake() sends no ping afterwards, so silence
        // alone ends the link.
        QVERIFY(handshake(*c, 100, 100));
        const qsizetype before = peers.size();
        // No ping within 200 ms: the link is dead; a new one is opened.
        QVERIFY(lost.wait(3000));
        QCOMPARE(lost.first().first().toString(), QString("ping timeout"));
        QVERIFY(QTest::qWaitFor([&] { return peers.size() > before; }, 5000));
    }

    // A second open packet after the handshake, and a message over the size
    // cap in one frame or in pieces, each end the link (and the client
    // reconnects), rather than leaving it up but deaf.
    void hostilePeerEndsTheLink_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<quint64>("frameSize"); // the peer's outgoing frames
        // The letters alone fill the cap. The eight characters in front and the two behind put the
        // message ten bytes over it.
        const QString oversized = QStringLiteral("42[\"x\",\"") + QString(int(SocketIoClient::kMaxMessageBytes), QLatin1Char('a'))
                                  + QStringLiteral("\"]");
        QTest::newRow("open again") << QStringLiteral(R"(0{"sid":"e9","pingInterval":25000,"pingTimeout":20000})")
                                    << quint64(512 * 1024);
        QTest::newRow("oversized in one frame") << oversized << quint64(4 * SocketIoClient::kMaxMessageBytes);
        // Each piece of 64 KB is well under the cap, so the client must add up the pieces of a
        // message. The row after this has two thirds of the cap in characters of two bytes each,
        // which makes four thirds of it in bytes.
        QTest::newRow("oversized in pieces") << oversized << quint64(64 * 1024);
        // Fewer characters than the cap, more bytes: the cap is in bytes.
        QTest::newRow("two-byte characters in pieces")
            << QStringLiteral("42[\"x\",\"") + QString(int(SocketIoClient::kMaxMessageBytes * 2 / 3), QChar(0x00E7))
                   + QStringLiteral("\"]")
            << quint64(64 * 1024);
    }
    void hostilePeerEndsTheLink()
    {
        QFETCH(QString, frame);
        QFETCH(quint64, frameSize);
        auto c = client();
        QSignalSpy lost(c.get(), &SocketIoClient::disconnected);
        QVERIFY(handshake(*c));
        const qsizetype before = peers.size();
        // Applies to messages sent from now on, so it has to be set before the send.
        peer()->setOutgoingFrameSize(frameSize);
        peer()->sendTextMessage(frame);
        QVERIFY(lost.wait(5000));
        // The reason separates a link ended over its content from one that fell silent, which
        // reports "ping timeout".
        QVERIFY(lost.first().first().toString().startsWith(QLatin1String("transport")));
        QVERIFY(QTest::qWaitFor([&] { return peers.size() > before; }, 5000));
    }

    // The largest message taken arrives whole, in one frame or in pieces.
    void largestMessageArrives_data()
    {
        QTest::addColumn<quint64>("frameSize");
        QTest::newRow("one frame") << quint64(2 * SocketIoClient::kMaxMessageBytes);
        QTest::newRow("pieces") << quint64(64 * 1024);
    }
    void largestMessageArrives()
    {
        QFETCH(quint64, frameSize);
        auto c = client();
        QVERIFY(handshake(*c));
        QString got;
        c->on("x", nullptr, [&](const QJsonValue &p) { got = p.toString(); });
        const QString head = QStringLiteral("42[\"x\",\""), tail = QStringLiteral("\"]");
        // Head, text and tail together make exactly kMaxMessageBytes. All of it is ASCII, so
        // characters and bytes are the same number here.
        const QString text(int(SocketIoClient::kMaxMessageBytes - head.size() - tail.size()), QLatin1Char('a'));
        peer()->setOutgoingFrameSize(frameSize);
        peer()->sendTextMessage(head + text + tail);
        QVERIFY(QTest::qWaitFor([&] { return !got.isEmpty(); }, 5000));
        QCOMPARE(got.size(), text.size());
        QVERIFY(c->isConnected());
    }

    // A frame no server may send, repeated past 4 MB so that what follows the
    // first one is already buffered when it is refused: the link ends without
    // a recursion through what is buffered, and the room is joined again.
    void hostileFrameBehindBufferedData_data()
    {
        QTest::addColumn<QByteArray>("frame");
        // 0xc1 is a final text frame (0x81) with the reserved bit 0x40 set as well. The literal is
        // split because "\x0242" would be read as one long hex escape.
        QTest::newRow("reserved bits") << QByteArray("\xc1\x02" "42", 4);
        // Control frames may carry 125 bytes at most; this ping has 126.
        QTest::newRow("control frame too long") << RawTlsPeer::frame(0x89, QByteArray(126, 'p'));
        // 0x7f in the second byte says that a 64-bit length follows. The frame is a bare header
        // that announces 3 GB and brings none of it.
        QTest::newRow("length over 2 GB") << QByteArray("\x81\x7f", 2) + bigEndian64(3ULL << 30);
        QTest::newRow("length with its top bit") << QByteArray("\x81\x7f", 2) + bigEndian64(1ULL << 63);
        QTest::newRow("reserved opcode") << RawTlsPeer::frame(0x83, "42");
        // 0x82 is the mask bit with a length of 2. Under the key 01 02 the bytes 35 30 become 34
        // 32, the text "42", so the masking itself is the one thing wrong: a server must send its
        // frames unmasked.
        QTest::newRow("masked") << QByteArray("\x81\x82\x01\x02\x03\x04" "\x35\x30", 8);
        // 0x03e7 is 999, just below 1000, the lowest close code.
        QTest::newRow("bad close code") << RawTlsPeer::frame(0x88, QByteArray("\x03\xe7", 2));
        // A close body is either empty or begins with a two-byte code.
        QTest::newRow("close with a one-byte body") << RawTlsPeer::frame(0x88, "x");
        // 0xc3 opens a two-byte character, but 0x28 is not a continuation byte.
        QTest::newRow("bad utf-8 text") << RawTlsPeer::text("42[\"x\",\"\xc3\x28\"]");
        QTest::newRow("continuation without a start") << RawTlsPeer::frame(0x80, "42");
    }
    void hostileFrameBehindBufferedData()
    {
        QFETCH(QByteArray, frame);
        RawTlsPeer peer(QStringLiteral(TAMVO_CERT_DIR));
        QByteArray flood;
        // Whole frames are repeated until 5 MB is reached; the four-byte frame of the first row
        // goes in more than 1.3 million times.
        while (flood.size() < 5 * 1024 * 1024)
            flood += frame;
        const int rounds = 20;
        SmallStackClient c(options(peer.port()));
        peer.onJoin = [&](QSslSocket *socket) {
            // The first twenty joins each get the flood. The join after that proves the client
            // came back from the last one, and is left in peace.
            if (peer.joins > rounds)
                return;
            // Queued, so the handler of the join returns first, and the holding and waiting below
            // do not run inside it.
            QMetaObject::invokeMethod(
                &peer,
                [&, socket = QPointer<QSslSocket>(socket)] {
                    QSemaphore gate;
                    c.hold(gate);
                    // Written while the client's thread is parked. The wait that follows runs
                    // until neither the plain nor the encrypted buffer holds anything, so the
                    // bytes have left this side before the client reads again.
                    socket->write(flood);
                    (void)QTest::qWaitFor([&] { return !socket || socket->bytesToWrite() + socket->encryptedBytesToWrite() == 0; },
                                    5000);
                    // Released whether or not the wait succeeded, since the client's thread would
                    // otherwise stay parked.
                    gate.release();
                },
                Qt::QueuedConnection);
        };
        QTRY_VERIFY_WITH_TIMEOUT(peer.joins > rounds, 90000);
    }

    // A peer that floods pings (Engine.IO's and the websocket's own) and never
    // reads: each ping is answered, the answers waiting to be written are
    // capped, and beyond that the link ends and comes back.
    void pingFloodWithoutReadingEndsTheLink()
    {
        RawTlsPeer peer(QStringLiteral(TAMVO_CERT_DIR));
        QPointer<QSslSocket> first;
        peer.onJoin = [&](QSslSocket *socket) {
            // Only the first link is flooded; a later join is the reconnect the test waits for.
            if (!first)
                first = socket;
        };
        SmallStackClient c(options(peer.port()));
        QTRY_VERIFY_WITH_TIMEOUT(first, 10000);
        first->write(RawTlsPeer::text("2") + RawTlsPeer::frame(0x89, "hi"));
        // Checks first that both kinds of ping are answered while the peer still reads, so the
        // link that ends later was a working one.
        QTRY_COMPARE_WITH_TIMEOUT(peer.pongs, 2, 10000);

        peer.stopReading(first);
        const QByteArray pings = (RawTlsPeer::text("2") + RawTlsPeer::frame(0x89, {})).repeated(16 * 1024);
        const qint64 most = 64LL * 1024 * 1024;
        qint64 sent = 0;
        auto more = [&, socket = first.data()] {
            // Tops the socket up to about 1 MB at a time, so the flood does not pile up in the
            // test's own memory, and stops for good at 64 MB.
            while (sent < most && socket->bytesToWrite() + socket->encryptedBytesToWrite() < 1024 * 1024) {
                socket->write(pings);
                sent += pings.size();
            }
        };
        connect(first, &QSslSocket::encryptedBytesWritten, &peer, more);
        // The first call is made by hand, as the signal comes only after something has been
        // written.
        more();
        QTRY_VERIFY_WITH_TIMEOUT(peer.joins > 1, 30000);
        // The link ended before the flood was used up, so the client's cap on waiting answers lies
        // below what 64 MB of pings would call for.
        QVERIFY(sent < most);
    }

    void pingWindowIsClamped_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("timeout");
        QTest::addColumn<qint64>("window");
        const qint64 most = SocketIoClient::kMaxPingWindowMs;
        QTest::newRow("defaults") << qint64(25000) << qint64(20000) << qint64(45000);
        // The sum is 4294967294, beyond a 32-bit integer, so it must be made in 64 bits before it
        // is cut to the maximum.
        QTest::newRow("both at int max") << qint64(INT_MAX) << qint64(INT_MAX) << most;
        QTest::newRow("tiny") << qint64(1) << qint64(1) << qint64(2);
        // A negative timeout must not pull the result below the cap, nor may the largest 64-bit
        // interval overflow.
        QTest::newRow("huge and negative") << std::numeric_limits<qint64>::max() << qint64(-5) << most;
    }
    void pingWindowIsClamped()
    {
        QFETCH(qint64, interval);
        QFETCH(qint64, timeout);
        QFETCH(qint64, window);
        QCOMPARE(qint64(SocketIoClient::pingWindowMs(interval, timeout)), window);
    }

    void hugePingTimingKeepsTheDeadLinkCheck()
    {
        auto c = client();
        QVERIFY(handshake(*c, INT_MAX, INT_MAX));
        // Reads the window of the live connection, so the limit is shown to hold for numbers that
        // came in with the open packet and not just for the static function.
        QCOMPARE(qint64(c->pingWindowMs()), SocketIoClient::kMaxPingWindowMs);
    }

    void serverDisconnectStaysDown()
    {
        auto c = client();
        QSignalSpy lost(c.get(), &SocketIoClient::disconnected);
        QVERIFY(handshake(*c));
        const qsizetype before = peers.size();
        // Type 1 is a Socket.IO disconnect: the server ends the session on purpose. Unlike a ping
        // timeout, this must not lead to a new attempt.
        peer()->sendTextMessage("41");
        QVERIFY(lost.wait(3000));
        // A reconnect that must not happen gives nothing to wait for, so the test lets some time
        // pass and then counts the peers.
        QTest::qWait(100);
        QCOMPARE(peers.size(), before);
        QVERIFY(!c->isActive());
    }

    void refusedHandshakeWaitsForConnect()
    {
        auto c = client();
        QSignalSpy refused(c.get(), &SocketIoClient::connectError);
        qsizetype before = peers.size();
        c->connectToServer();
        QVERIFY(QTest::qWaitFor([&] { return peers.size() > before; }, 5000));
        // The first count served to notice the connection; this one is the number that must not
        // grow after the refusal. The exchange is played by hand because handshake() ends by
        // accepting the client.
        before = peers.size();
        peer()->sendTextMessage(R"(0{"sid":"e2","pingInterval":25000,"pingTimeout":20000})");
        QVERIFY(QTest::qWaitFor([&] { return received.contains(R"(40{"lang":"pt-BR","token":"t1"})"); }, 5000));
        peer()->sendTextMessage(QString::fromUtf8(R"(44{"message":"Sua sessão expirou."})"));
        QVERIFY(refused.wait(3000));
        QCOMPARE(refused.first().first().toString(), QString::fromUtf8("Sua sessão expirou."));
        QTest::qWait(100);
        QCOMPARE(peers.size(), before);
        QVERIFY(!c->isActive());
    }

    void backoff_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<double>("random");
        QTest::addColumn<int>("ms");
        QTest::newRow("first, no jitter draw") << 0 << 0.0 << 1000;
        // The deviation is draw × 0.5 × delay, here 0.25 × 0.5 × 1000 = 125. The first decimal of
        // the draw, 2, is even, so it is taken off: 875.
        QTest::newRow("first, low draw") << 0 << 0.25 << 875;
        // 0.15 × 0.5 × 1000 = 75, and the first decimal is 1, which is odd, so it is added: 1075.
        QTest::newRow("first, odd draw") << 0 << 0.15 << 1075;
        QTest::newRow("second") << 1 << 0.0 << 2000;
        QTest::newRow("third") << 2 << 0.0 << 4000;
        // Doubling would give 1000 × 8 = 8000, which is cut to 5000.
        QTest::newRow("capped") << 3 << 0.0 << 5000;
        // The cap applies after the jitter as well, so an upward draw cannot push the delay past
        // 5000.
        QTest::newRow("capped with jitter") << 8 << 0.95 << 5000;
    }
    void backoff()
    {
        QFETCH(int, attempt);
        QFETCH(double, random);
        QFETCH(int, ms);
        QCOMPARE(SocketIoClient::backoffMs(attempt, random, 1000, 5000, 0.5), ms);
    }
};

TAMVO_TEST_CORE_MAIN(TestCoreSocketIo)
#include "tst_core_socketio.moc"
