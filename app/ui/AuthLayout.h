#pragma once

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tamvo::app {

class LanguageButton;

// The frame of the account screens. From a window width of 1000 (whatever
// the height) two panes: the logo and the showcase on the left, the form
// pane on the right; narrower, the screen's own single-column page.
class AuthLayout : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<QWidget *()> narrow; // the whole narrow page
        std::function<QWidget *()> form;   // the form of the right pane
        QString title;
        QString subtitle;
        bool back = false;
    };
    static constexpr int wideFrom = 1000;

    explicit AuthLayout(Options options, QWidget *parent = nullptr);

    static bool isWide(const QWidget *place);
    bool isShowingWide() const { return m_wide; }
    // The page or the two-pane frame now shown.
    QWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild(bool wide);
    QWidget *buildWide();

    Options m_o;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    bool m_wide = false;
    bool m_built = false;
};

} // namespace tamvo::app
