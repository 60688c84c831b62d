#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

class QStackedLayout;

namespace tamvo::app {

class DiscoverChip;

// Finding broadcasts and people: four sections chosen by chips ("Live",
// "Perto", "Pessoas", "Ranking"), each built the first time it is shown
// and kept, with its state, for as long as the screen lives.
class Discover : public QWidget {
    Q_OBJECT
public:
    static const QStringList &keys();
    explicit Discover(bool peopleFirst, QWidget *parent = nullptr);
    void select(const QString &key);
    QString section() const { return m_section; }
    const QSet<QString> &opened() const { return m_opened; }
    // The section's screen once it was built (sections wait until the
    // screen is first shown), else null.
    QWidget *part(const QString &key) const { return m_parts.value(key); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    bool m_peopleFirst;
    bool m_shown = false;
    QString m_section;
    QSet<QString> m_opened;
    QHash<QString, DiscoverChip *> m_chips;
    QHash<QString, QWidget *> m_parts;
    QStackedLayout *m_stack = nullptr;
};

// The search entries' page: Discover on the people section with a way back
// and the search field focused.
class SearchPage : public QWidget {
    Q_OBJECT
public:
    explicit SearchPage(QWidget *parent = nullptr);
    Discover *discover() const { return m_discover; }

private:
    Discover *m_discover;
};

// Pushes the search page on the app's navigator.
void openSearch();

} // namespace tamvo::app
