#pragma once

#include "PlatformService.h"

#include <QList>
#include <QStringList>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

namespace tamvo {

// Incoming app links: the ones the program was started with and the ones a
// second start hands over through a local socket. Links that arrive before
// anybody listens are kept until `take` reads them.
class TAMVO_ENGINE_EXPORT AppLinks : public PlatformService {
    Q_OBJECT
public:
    explicit AppLinks(QObject *parent = nullptr);
    ~AppLinks() override;

    // Hands a link to the app: emitted, and kept while nobody has taken the
    // stream. Anything that is not an address of an accepted scheme is dropped.
    void deliver(const QUrl &link);
    // The links kept so far, once; from then on links are only emitted.
    QList<QUrl> take();

    static bool accepts(const QUrl &link);
    // The links among a program's arguments.
    static QList<QUrl> linksIn(const QStringList &arguments);
    // The links of a hand-over message (one per line, an empty line ends it).
    static QList<QUrl> readMessage(const QByteArray &message);

    // The socket the running program listens on: a path in the user's
    // runtime folder (XDG_RUNTIME_DIR, else a 0700 folder of the user's own),
    // named after the configuration folder so that copies run with other
    // homes stay apart. Empty when no private folder can be had.
    static QString serverName();
    // A folder only this user can enter, or empty.
    static QString privateFolder();
    // Whether the process at the other end of a connected local socket runs
    // as this user.
    static bool peerIsUser(qintptr socketDescriptor);
    // Sends the links to a program of this user already listening on
    // `name`; true when one took them (this start should then end). A
    // listener of another user gets nothing.
    static bool forward(const QList<QUrl> &links, const QString &name = serverName(), int timeoutMs = 1500);
    // Listens for later starts; false when the socket cannot be had.
    bool listen(const QString &name = serverName());

signals:
    void received(const QUrl &link);
    // A later start reached this program (with or without links).
    void activated();

private:
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    QList<QUrl> m_kept;
    bool m_taken = false;
};

} // namespace tamvo
