#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace tamvo {
class MethodChannel;
}

namespace tamvo::app {

class Navigator;

// The app's side of the `tamvo/menu` channel: sends the menu titles in the
// current language and answers the About and update items.
class DesktopMenu : public QObject {
    Q_OBJECT
public:
    static DesktopMenu *instance();

    // Installs the channel handler, sends the titles, and re-sends them on
    // every change of language. Called once by the entry.
    void init(Navigator *navigator);
    void labels();
    void showAbout(QWidget *context);
    void checkUpdates(QWidget *context);

    // The update check started from the menu; set by the self-update service.
    using UpdateCheck = std::function<void(QWidget *context)>;
    void setUpdateCheck(UpdateCheck check) { m_updateCheck = std::move(check); }

    QWidget *aboutDialog() const { return m_about; }

private:
    DesktopMenu() = default;

    QPointer<Navigator> m_navigator;
    QPointer<MethodChannel> m_channel;
    QPointer<QWidget> m_about;
    UpdateCheck m_updateCheck;
};

} // namespace tamvo::app
