#pragma once

#include <QWidget>
#include <optional>

class QScrollArea;

namespace tamvo::app {

// The signed-in user's own page and the app's settings menu: Home's
// Profile tab. Everything shown is read from the session's record afresh on
// every redraw.
class Profile : public QWidget {
    Q_OBJECT
public:
    explicit Profile(QWidget *parent = nullptr);

    // Pushes a page; when it closes the session is refreshed (failures ignored).
    void open(QWidget *page);
    void loadCacheSize();
    void clearCache();
    void setFlag(const QString &key, bool value);
    void logout();

    std::optional<qint64> cacheSize() const { return m_cacheSize; }
    // The cache row's subtitle for a size in bytes.
    static QString cacheText(qint64 bytes);

signals:
    void redrawn();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    QWidget *build();
    std::optional<qint64> m_cacheSize;
    QScrollArea *m_scroll = nullptr;
    int m_layoutKey = -1;
};

} // namespace tamvo::app
