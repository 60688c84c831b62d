#pragma once

#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

namespace tamvo::app {

// The first page: the logo and a spinner while it decides where the user
// goes: the version gate, the offer of a newer desktop build, then the
// stored session (Home) or the sign-in screen. One path, no retries.
class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(QWidget *parent = nullptr);

    // Whether the splash is still on its navigator.
    bool isShown() const;
    // Replaces the splash with the page `make` builds, faded in over 400 ms;
    // nothing (and nothing built) once the splash is gone.
    void go(const std::function<QWidget *()> &make);

signals:
    // Emitted once the first frame has been drawn.
    void firstFrame();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void gate(const std::optional<QJsonObject> &reply);
    void optionalUpdate();
    void openApp();

    bool m_started = false;
};

} // namespace tamvo::app
