// Chips side by side: where each item lands for a given width, and the
// height the layout asks for at that width.
#include "support/TestEnv.h"

#include "ui/FlowLayout.h"

#include <QWidget>

using namespace tamvo::app;

using FlowRects = QList<QRect>;

namespace {
// A chip-like item: its size hint only, no fixed size.
class FlowTestItem : public QWidget {
public:
    FlowTestItem(QSize hint, QWidget *parent) : QWidget(parent), m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};
} // namespace

class TestFlowLayout : public QObject {
    Q_OBJECT
private slots:
    void placesAndWraps_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<FlowRects>("rects");
        QTest::addColumn<int>("height");
        const QSize a(60, 20), b(40, 30);
        QTest::newRow("one line") << 200 << QList<QSize>{a, b, a} << FlowRects{{0, 0, 60, 20}, {68, 0, 40, 30}, {116, 0, 60, 20}} << 30;
        // The third ends exactly on the right edge and stays; a fourth wraps.
        QTest::newRow("ends on the edge") << 176 << QList<QSize>{a, b, a, b}
                                          << FlowRects{{0, 0, 60, 20}, {68, 0, 40, 30}, {116, 0, 60, 20}, {0, 38, 40, 30}} << 68;
        QTest::newRow("one pixel short") << 175 << QList<QSize>{a, b, a}
                                         << FlowRects{{0, 0, 60, 20}, {68, 0, 40, 30}, {0, 38, 60, 20}} << 58;
        // Wider than the whole width: a line of its own, cut to the width.
        QTest::newRow("too wide") << 100 << QList<QSize>{b, QSize(300, 24), b}
                                  << FlowRects{{0, 0, 40, 30}, {0, 38, 100, 24}, {0, 70, 40, 30}} << 100;
        QTest::newRow("none") << 100 << QList<QSize>{} << FlowRects{} << 0;
    }
    void placesAndWraps()
    {
        QFETCH(int, width);
        QFETCH(QList<QSize>, sizes);
        QFETCH(FlowRects, rects);
        QFETCH(int, height);
        QWidget host;
        auto *flow = new FlowLayout(&host, 8, 8);
        QList<QWidget *> items;
        for (const QSize &s : sizes) {
            auto *w = new FlowTestItem(s, &host);
            flow->addWidget(w);
            items.append(w);
        }
        QCOMPARE(flow->heightForWidth(width), height);
        flow->setGeometry(QRect(0, 0, width, height));
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items[i]->geometry(), rects[i]);
    }

    // A hidden item takes no place; margins frame the lines.
    void hiddenItemsAndMargins()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 8, 8);
        flow->setContentsMargins(10, 5, 10, 5);
        QWidget *first = new QWidget(&host), *gone = new QWidget(&host), *last = new QWidget(&host);
        for (QWidget *w : {first, gone, last}) {
            w->setFixedSize(50, 20);
            flow->addWidget(w);
        }
        host.resize(130, 100);
        host.show();
        gone->hide();
        flow->activate();
        QCOMPARE(flow->heightForWidth(130), 30);
        QCOMPARE(first->geometry(), QRect(10, 5, 50, 20));
        QCOMPARE(last->geometry(), QRect(68, 5, 50, 20));
    }
};

TAMVO_TEST_MAIN(TestFlowLayout)
#include "tst_flow_layout.moc"
