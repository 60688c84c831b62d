#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace tamvo::app {

// The card under a message that holds a link: the service's own links to a
// broadcast, a video or a profile open inside the app; any other link shows
// its host and opens in the browser.
struct ChatLink {
    enum class Kind { none, live, video, profile, outside };
    Kind kind = Kind::none;
    QString key; // the broadcast id, video id or username
    QUrl url;

    QString label() const;
    char16_t icon() const;
};

// The first "http://" or "https://" link of a text (case as written), or empty.
QString chatFirstLink(const QString &text);

// What a message's link is; `apiHost` and `webDomain` make it the service's own.
ChatLink chatLinkOf(const QString &text, const QString &apiHost, const QString &webDomain);
// With the API host and the web domain this build talks to.
ChatLink chatLinkOf(const QString &text);

// The service's web domain: TAMVO_WEB_DOMAIN when set, else the build's.
QString chatWebDomain();

void openChatLink(QWidget *context, const ChatLink &link);

} // namespace tamvo::app
