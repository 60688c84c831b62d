#pragma once

#include <QObject>
#include <QPointer>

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

    QWidget *aboutDialog() const { return m_about; }
    bool checking() const { return m_checking; }

private:
    DesktopMenu() = default;

    QPointer<Navigator> m_navigator;
    QPointer<MethodChannel> m_channel;
    QPointer<QWidget> m_about;
    bool m_checking = false;
};

} // namespace tamvo::app
