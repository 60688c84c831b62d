/*
 * Registers the device for push messages and passes arriving messages to two handlers set from
 * outside. start() runs a chain of asynchronous steps: set-up from a property list, permission,
 * token, subscription to the provider's signals, and last the message that launched the app. All
 * of it shares one PushState, whose started flag is cleared when the session clears, while the
 * token and the subscriptions outlive that. Handlers should be set before start(), since a message
 * that finds no handler is dropped and not kept.
 */
#include "shell/Push.h"

#include "core/Api.h"
#include "core/Session.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QXmlStreamReader>
#include <memory>
#include <vector>

namespace tamvo::app {

namespace {

const char kShippedConfig[] =
#include "shell/assets/GoogleServiceInfo.plist.inc"
    ;

struct PushState {
    QString token;
    bool started = false;
    Push::Foreground onForeground;
    Push::Open onOpen;
    QPointer<PushProvider> provider;
    // The provider whose streams are already subscribed: a new session
    // registers again but keeps this one set, or every notice would show
    // once per sign-in of the run.
    QPointer<PushProvider> subscribed;
    bool launchHandled = false;
    // Empty means the shipped list is used; a set value replaces it, even when its text is empty.
    std::optional<QByteArray> config;
};

// Created on first use and deliberately not deleted, so signals that arrive while the program
// shuts down still find a valid state.
PushState &pushState()
{
    static PushState *s = [] {
        auto *state = new PushState;
        // Signing out clears only the flag; the token and the set-up stay.
        QObject::connect(Session::instance(), &Session::clearing, Session::instance(), [] { pushState().started = false; });
        return state;
    }();
    return *s;
}

void unavailable(const QString &why)
{
    qDebug().noquote() << "Notificações indisponíveis: " + why;
}

// Messages that carry data only are dropped here. A null title or body means the notification had
// none and gets a default, while an empty title is passed on as it is.
void foreground(const PushMessage &message)
{
    if (!message.hasNotification || !pushState().onForeground)
        return;
    const QString title = message.title.isNull() ? QStringLiteral("Tamvo") : message.title;
    pushState().onForeground(title, message.body.isNull() ? QString(QLatin1String("")) : message.body, message.data);
}

void opened(const PushMessage &message)
{
    if (pushState().onOpen)
        pushState().onOpen(message.data);
}

// A minimal element tree of an XML text.
struct Node {
    QString name;
    QString text; // the text of every node inside, joined
    std::vector<std::unique_ptr<Node>> children;
};

// Builds the tree with a stack of open elements. The tree owns its nodes through unique_ptr and
// the stack holds plain pointers, which stay valid when a children vector grows because the nodes
// themselves do not move. The root is a nameless holder for the document's top element.
std::unique_ptr<Node> parseTree(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    auto root = std::make_unique<Node>();
    std::vector<Node *> open{root.get()};
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto node = std::make_unique<Node>();
            node->name = reader.name().toString();
            Node *raw = node.get();
            open.back()->children.push_back(std::move(node));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            // The root stays on the stack, so open.back() is valid at any time.
            if (open.size() > 1)
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text goes to all open elements, not just the innermost: for
            // <dict><key>A</key><string>1</string></dict> the key holds "A", the string "1" and
            // the dict "A1", plus any white space between the tags.
            for (Node *n : open)
                n->text += reader.text();
            break;
        default:
            break;
        }
    }
    // Malformed text yields no tree at all, so a list that breaks off halfway is not used in part.
    if (reader.hasError())
        return nullptr;
    return root;
}

// A property list pairs a key with the element right after it, so <key>A</key><string>1</string>
// gives A -> 1. A key without a following sibling is skipped. Nested lists go into the same flat
// map, and when a key occurs twice the later one in the document wins.
void collectKeys(const Node &node, QMap<QString, QString> &out)
{
    for (size_t i = 0; i < node.children.size(); ++i) {
        const Node &child = *node.children[i];
        if (child.name == QLatin1String("key") && i + 1 < node.children.size())
            out.insert(child.text, node.children[i + 1]->text);
        collectKeys(child, out);
    }
}

} // namespace

// ---- DesktopPushProvider --------------------------------------------------------

bool DesktopPushProvider::initialize(const PushOptions &)
{
    m_ready = true;
    return true;
}

void DesktopPushProvider::requestPermission(QObject *context, std::function<void(PushPermission)> done)
{
    // The answer is queued, so the caller's code after this call runs before `done`, as with a
    // service that answers later. If the context is destroyed first, the answer is dropped.
    QMetaObject::invokeMethod(context, [done] { done(PushPermission::denied); }, Qt::QueuedConnection);
}

void DesktopPushProvider::token(QObject *context, std::function<void(const QString &, const QString &)> done)
{
    QMetaObject::invokeMethod(context, [done] { done(QString(), QStringLiteral("no push service on this desktop")); },
                              Qt::QueuedConnection);
}

void DesktopPushProvider::initialMessage(QObject *context, std::function<void(std::optional<PushMessage>)> done)
{
    QMetaObject::invokeMethod(context, [done] { done(std::nullopt); }, Qt::QueuedConnection);
}

// ---- Push -------------------------------------------------------------------------

QString Push::token() { return pushState().token; }
bool Push::started() { return pushState().started; }
void Push::setOnForeground(Foreground handler) { pushState().onForeground = std::move(handler); }
void Push::setOnOpen(Open handler) { pushState().onOpen = std::move(handler); }

// The QPointer empties itself when a provider is destroyed, so the next call creates a desktop
// provider again. The application object owns that one.
PushProvider *Push::provider()
{
    if (!pushState().provider)
        pushState().provider = new DesktopPushProvider(QCoreApplication::instance());
    return pushState().provider;
}

// A new provider may hold a launching message of its own, so it is asked again. Passing null
// brings back the desktop provider on next use.
void Push::setProvider(PushProvider *provider)
{
    pushState().provider = provider;
    pushState().launchHandled = false;
}

void Push::setConfig(const std::optional<QByteArray> &xml) { pushState().config = xml; }

void Push::start()
{
    PushState &s = pushState();
    if (s.started)
        return;
    // Set before the steps that can fail: a refused set-up or a denied permission is not tried
    // again until the session clears.
    s.started = true;
    if (!ensureFirebase())
        return;
    PushProvider *p = provider();
    QPointer<PushProvider> guard(p);
    // The answers arrive later, when the provider may be gone, so the callbacks hold a QPointer
    // and test it before going on.
    p->requestPermission(p, [guard](PushPermission permission) {
        // Only an outright denial stops here; provisional and notDetermined go on to ask for the
        // token.
        if (!guard || permission == PushPermission::denied)
            return;
        guard->token(guard, [guard](const QString &token, const QString &error) {
            if (!guard)
                return;
            if (!error.isEmpty()) {
                unavailable(error);
                return;
            }
            send(token);
            PushState &s = pushState();
            if (s.subscribed != guard) {
                s.subscribed = guard;
                QObject::connect(guard, &PushProvider::tokenRefreshed, guard, [](const QString &t) { send(t); });
                QObject::connect(guard, &PushProvider::foreground, guard, &foreground);
                QObject::connect(guard, &PushProvider::opened, guard, &opened);
            }
            // The launching message leads somewhere once per run.
            if (s.launchHandled)
                return;
            // Set before the request, so a second start() while the answer is still on its way
            // does not open the same target twice.
            s.launchHandled = true;
            guard->initialMessage(guard, [](std::optional<PushMessage> message) {
                if (message)
                    opened(*message);
            });
        });
    });
}

void Push::send(const QString &token)
{
    PushState &s = pushState();
    // A refresh that repeats the known token causes no request.
    if (token.isEmpty() || token == s.token)
        return;
    s.token = token;
    // Must come before the refresh below, since that request is what carries the new token to the
    // service.
    Api::setPushToken(token);
    Session *session = Session::instance();
    // The service hears the new header at once; a failure waits for the next request.
    if (!session->token().isNull() && session->hasUser())
        session->refresh(session, [](const ApiResult &) {});
}

// Does nothing when the provider is already set up, so later sessions do not initialize it again.
// Incomplete options return false without a log line; a refusal is logged.
bool Push::ensureFirebase()
{
    PushProvider *p = provider();
    if (p->hasApp())
        return true;
    const std::optional<PushOptions> options = firebaseOptions();
    if (!options)
        return false;
    if (!p->initialize(*options)) {
        unavailable(QStringLiteral("the messaging service refused its options"));
        return false;
    }
    return true;
}

// The first four values are required, and an empty text counts as missing. The other three may
// stay empty.
std::optional<PushOptions> Push::firebaseOptions()
{
    const QMap<QString, QString> plist = applePlist();
    auto required = [&](const char *key) { return plist.value(QString::fromLatin1(key)); };
    PushOptions o;
    o.apiKey = required("API_KEY");
    o.appId = required("GOOGLE_APP_ID");
    o.messagingSenderId = required("GCM_SENDER_ID");
    o.projectId = required("PROJECT_ID");
    if (o.apiKey.isEmpty() || o.appId.isEmpty() || o.messagingSenderId.isEmpty() || o.projectId.isEmpty())
        return std::nullopt;
    o.storageBucket = plist.value(QStringLiteral("STORAGE_BUCKET"));
    o.bundleId = plist.value(QStringLiteral("BUNDLE_ID"));
    o.clientId = plist.value(QStringLiteral("CLIENT_ID"));
    return o;
}

QMap<QString, QString> Push::applePlist()
{
    const QByteArray xml = pushState().config ? *pushState().config : QByteArray(kShippedConfig).trimmed();
    return parsePlist(xml);
}

QMap<QString, QString> Push::parsePlist(const QByteArray &xml)
{
    QMap<QString, QString> out;
    // An XML declaration is valid only at the very start of the text, so leading line breaks have
    // to go before parsing. Text that cannot be parsed gives an empty map, which firebaseOptions()
    // turns into no options.
    const std::unique_ptr<Node> root = parseTree(xml.trimmed());
    if (root)
        collectKeys(*root, out);
    return out;
}

} // namespace tamvo::app
