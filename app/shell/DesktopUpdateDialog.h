/*
 * Declares a dialog that moves between an offer, a running download and instructions for
 * installing by hand. update() starts the download, downloaded() and install() carry it on, and
 * failed() leads back to the offer; redraw() makes each change of state visible.
 */
#pragma once

#include <QDialog>
#include <QFile>
#include <QJsonObject>
#include <QPointer>

class QLabel;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace tamvo::app {

// The offer of a newer desktop build, its download and installation.
class DesktopUpdateDialog : public QDialog {
    Q_OBJECT
public:
    DesktopUpdateDialog(const QJsonObject &manifest, const QString &installedVersion,
                        QWidget *parent = nullptr);
    ~DesktopUpdateDialog() override;

    // True from the moment a dialog exists until it is gone.
    static bool isShown();

    bool busy() const { return m_busy; }
    double progress() const { return m_progress; }
    QString error() const { return m_error; }
    bool opened() const { return m_opened; }

    // "Atualizar agora".
    void update();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void redraw();
    void failed();
    void downloaded();
    void install(const QString &archive);

    QJsonObject m_manifest;
    QString m_installedVersion;
    bool m_busy = false;
    // From 0 to 1; stays 0 while the host gives no size.
    double m_progress = 0;
    QString m_error;
    bool m_opened = false;

    QFile m_file;
    // Turns null by itself once the reply is deleted, so the destructor can test it.
    QPointer<QNetworkReply> m_reply;

    QLabel *m_offer;
    QLabel *m_notesTitle;
    QLabel *m_notes;
    QLabel *m_errorLabel;
    QLabel *m_busyText;
    QProgressBar *m_bar;
    QLabel *m_openedText;
    QScrollArea *m_scroll;
    QPushButton *m_later;
    QPushButton *m_now;
    QPushButton *m_ok;
};

} // namespace tamvo::app
