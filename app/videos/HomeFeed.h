#pragma once

#include "videos/HomeFeedParts.h"
#include "videos/HomeFeedState.h"
#include "videos/PageSteps.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QVariantAnimation;

namespace tamvo::app {

// Home's first tab: the feed as a vertical pager of video pages and
// broadcast previews. A narrow window drags it, with a top bar of two tabs
// and a search button; a wide one shows it as a stage turned by keys, wheel,
// trackpad and two buttons, with a tabs pill, a keys hint and, on very wide
// windows, a panel about the current item. Only the pages next to the
// current one exist; each keeps its player or room by its item key.
class HomeFeed : public QWidget {
    Q_OBJECT
public:
    HomeFeed(bool active, std::function<void()> onSearch, QWidget *parent = nullptr);
    ~HomeFeed() override;

    HomeFeedState *state() const { return m_state; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool wide() const;
    // The page of item `i` when it is built.
    QWidget *page(int i) const;
    FeedSidePanel *sidePanel() const { return m_side; }
    // Turns to page `i` in 380 ms; targets outside the list do nothing.
    void go(int i);
    bool isTurning() const;
    // The feed's keys (wide layout); true when handled.
    bool handleKey(QKeyEvent *event);
    void enterLive(const QJsonObject &live);

    // The wait between two wheel or trackpad steps.
    static constexpr int kStepGapMs = PageSteps::kStepGapMs;
    static constexpr int kTurnMs = 380;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void syncPages();
    void placePages();
    void placeChrome();
    void afterBuild();
    void removeAuthor(const QString &userId);
    QWidget *makePage(const FeedItemRef &item);
    QString pageKey(const FeedItemRef &item) const;
    QWidget *emptyView();
    QRect stageRect() const;
    bool sideShown() const;

    HomeFeedState *m_state;
    bool m_active;
    std::function<void()> m_onSearch;
    QWidget *m_stage;
    QHash<QString, QPointer<QWidget>> m_pages;
    QVariantAnimation *m_turn;
    double m_offset = 0; // the page at the top of the stage, as a real
    // Wheel, trackpad and narrow-drag paging.
    PageSteps m_steps;
    // The cover level Home had on top, handed to every page.
    int m_level = 0;
    // Chrome.
    QWidget *m_topBar = nullptr;
    FeedTopTab *m_following = nullptr;
    FeedTopTab *m_foryou = nullptr;
    FeedTabsPill *m_pill = nullptr;
    FeedPagerButton *m_prev = nullptr;
    FeedPagerButton *m_next = nullptr;
    FeedKeysHint *m_hint = nullptr;
    QPointer<FeedSidePanel> m_side;
    QPointer<QWidget> m_empty;
    QWidget *m_spinner = nullptr;
    bool m_afterPending = false;
};

} // namespace tamvo::app
