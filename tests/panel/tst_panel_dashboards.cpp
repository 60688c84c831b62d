// The dashboards: period and query, figures from the stand-in service, the
// chart's geometry, bad replies, stale replies, the overview's refresh,
// invisible watching and shortcuts.
#include "PanelTest.h"
#include "support/SeenByUser.h"

#include "core/Clock.h"
#include "core/Format.h"
#include "room/LivePage.h"
#include "panel/Dashboards.h"
#include "panel/Overview.h"
#include "panel/PanelLinks.h"
#include "panel/Panels.h"
#include "ui/UiAvatar.h"

#include <QStackedWidget>
#include <ctime>

using namespace paneltest;

namespace {

QJsonObject dashQueryOf(const QJsonValue &request)
{
    return request.toObject().value("query").toObject();
}

// Gathers each text below `root`, visible or not, so it answers whether something was built, not
// whether a user can see it. Given a single tile it returns that tile's texts only.
QStringList tileTexts(QWidget *root)
{
    QStringList out;
    for (auto *v : root->findChildren<TextView *>())
        out << v->text();
    return out;
}

// The value a stat tile shows under its label ("?" without such a tile).
QString tileValue(QWidget *root, const QString &label)
{
    // Label and value are found through their common parent, so a value is never taken from the
    // neighbouring tile. The "?" keeps a missing tile apart from one whose value is empty.
    for (auto *l : root->findChildren<TextView *>("statTileLabel"))
        if (l->text() == label)
            if (auto *v = l->parentWidget()->findChild<TextView *>("statTileValue"))
                return v->text();
    return QStringLiteral("?");
}

// Points for consecutive days: {500, 100} gives 500 on 2026-03-01 and 100 on 2026-03-02. A first
// day that cannot be parsed is copied unchanged into each point, since adding days to an invalid
// date leaves it invalid.
QJsonArray dashPoints(const QList<double> &totals, const QString &firstDay = "2026-03-01")
{
    QJsonArray out;
    QDate day = QDate::fromString(firstDay, Qt::ISODate);
    for (double t : totals) {
        out.append(QJsonObject{{"day", day.isValid() ? day.toString(Qt::ISODate) : firstDay}, {"total", t}});
        day = day.addDays(1);
    }
    return out;
}

// An overview reply whose only rows are the top streamers, in this order;
// those in `onAir` are broadcasting.
QJsonObject rankedReply(const QList<int> &order, const QList<int> &onAir, int viewers)
{
    // Everything in a row follows from its number, so a test can work out what to expect: 2 gives
    // "pessoa2", "Pessoa 2", 200 coins, 2 gifts and, on air, live 502. Off air the live id is
    // null.
    QJsonArray streamers;
    for (int i : order)
        streamers.append(QJsonObject{
            {"user", QJsonObject{{"id", i}, {"username", QString("pessoa%1").arg(i)}, {"nickname", QString("Pessoa %1").arg(i)}}},
            {"liveId", onAir.contains(i) ? QJsonValue(500 + i) : QJsonValue()},
            {"coins", 100 * i},
            {"gifts", i}});
    return {{"now", QJsonObject{{"viewers", viewers}, {"rows", QJsonArray()}}},
            {"gifts", QJsonObject()},
            {"movement", QJsonObject()},
            {"top", QJsonObject{{"streamers", streamers}}}};
}

} // namespace

class TestPanelDashboards : public QObject {
    Q_OBJECT
    Fixture f;
    // The links as they were before any test. Tests copy them, change a field or two and set the
    // copy; one also calls the original from inside its replacement.
    PanelLinks saved;

    // Pushes and returns at once, before any reply. Reading data() needs waitShown() first.
    template <typename T> T *show(T *dashboard)
    {
        f.nav->push(dashboard);
        return dashboard;
    }

    // Returns the outcome without checking it, so that the caller's own QVERIFY ends the test. A
    // dashboard counts as shown once it holds a reply.
    static bool waitShown(DashboardBase *d, int timeout = 10000)
    {
        return QTest::qWaitFor([d] { return d->data().has_value(); }, timeout);
    }

    QJsonArray requestsOf(const QString &path) { return f.service.requests("GET", path); }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.start(), qPrintable(f.service.error()));
        saved = PanelLinks::get();
    }
    // Runs after a failed test too. That matters for the links: the replacements capture a test's
    // local lists by reference and must not stay set once the test has returned.
    void cleanup()
    {
        PanelLinks::set(saved);
        Timers::setScale(1.0);
    }

    void queries_data()
    {
        // `days` is the period a dashboard starts with, before any chip is pressed.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("days");
        QTest::newRow("streamer") << "streamer" << "/dashboard/streamer" << 30;
        QTest::newRow("agency") << "agency" << "/dashboard/agency/7" << 30;
        QTest::newRow("platform") << "platform" << "/dashboard/platform" << 30;
        QTest::newRow("overview") << "overview" << "/dashboard/overview" << 7;
        QTest::newRow("agency overview") << "agencyOverview" << "/dashboard/agency/7/overview" << 7;
    }
    void queries()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(int, days);
        QVERIFY(f.begin());
        const QDateTime now(QDate(2026, 5, 20), QTime(9, 0));
        // Holds the dashboards' clock at 9:00 on 20 May 2026 until the function ends, so the dates
        // expected below do not move with the day the test is run.
        const Clock::Override clock([now] { return now.toMSecsSinceEpoch(); });
        // The branches have different types, so they are cast to the common base to make the
        // nested conditional compile.
        DashboardBase *d = kind == "streamer"         ? static_cast<DashboardBase *>(new StreamerDashboard)
                           : kind == "agency"         ? static_cast<DashboardBase *>(new AgencyDashboard("7", true))
                           : kind == "platform"       ? static_cast<DashboardBase *>(new PlatformDashboard)
                           : kind == "overview"       ? static_cast<DashboardBase *>(new Overview({}))
                                                      : new Overview("7");
        show(d);
        QVERIFY(waitShown(d));
        QCOMPARE(d->path(), path);
        QCOMPARE(d->days(), days);
        QJsonObject q = dashQueryOf(requestsOf(path).last());
        QCOMPARE(q.value("to").toString(), QString("2026-05-20"));
        // Today is one of the days counted, hence the minus one: 30 days up to 20 May begin on 21
        // April, 7 days on 14 May.
        QCOMPARE(q.value("from").toString(), now.date().addDays(-(days - 1)).toString(Qt::ISODate));
        // The first chip of the overview is "Hoje": from today to today.
        const int first = d->choices().first();
        press(d->findChild<QPushButton *>(QString("period%1").arg(first)));
        QTRY_COMPARE(requestsOf(path).size(), 2);
        q = dashQueryOf(requestsOf(path).last());
        QCOMPARE(q.value("from").toString(), now.date().addDays(-(first - 1)).toString(Qt::ISODate));
        if (first == 1)
            QCOMPARE(q.value("from"), q.value("to"));
        // The chip already chosen loads the same period again.
        QTRY_VERIFY(d->findChild<QPushButton *>(QString("period%1").arg(first)));
        press(d->findChild<QPushButton *>(QString("period%1").arg(first)));
        QTRY_COMPARE(requestsOf(path).size(), 3);
        QCOMPARE(dashQueryOf(requestsOf(path).last()), q);
    }

    void calendarDaysAcrossDaylightSaving()
    {
        // Berlin springs forward on 29 March 2026: that day has 23 hours.
        const QByteArray tz = qgetenv("TZ");
        // Qt's local time follows TZ, and tzset() makes the C library read it again. Both calls
        // are repeated at the end to bring the old zone back for the tests that follow.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const QDateTime now(QDate(2026, 3, 30), QTime(0, 30));
        const auto q = DashboardBase::queryFor(7, now);
        // Going back six times 24 hours from 00:30 on the 30th would land at 23:30 on the 23rd,
        // because one of those days had only 23 hours. Counting calendar days gives the 24th.
        QCOMPARE(q.value(0).second.toString(), QString("2026-03-24"));
        QCOMPARE(q.value(1).second.toString(), QString("2026-03-30"));
        const QDateTime autumn(QDate(2026, 10, 25), QTime(23, 30));
        // The opposite case: 25 October has 25 hours in Berlin, so 24 hours before 23:30 is 00:30
        // on the same day. The start must still be the 24th.
        QCOMPARE(DashboardBase::queryFor(2, autumn).value(0).second.toString(), QString("2026-10-24"));
        qputenv("TZ", tz);
        tzset();
    }

    void streamerFigures()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        // This function returns the dashboard inside its page, with a title, so the dashboard
        // itself has to be found below it.
        auto *page = show(streamerDashboardPage());
        QCOMPARE(page->findChild<TextView *>("pageFrameTitle")->text(), QString("Meus ganhos"));
        auto *d = page->findChild<StreamerDashboard *>();
        QVERIFY(waitShown(d));
        const QJsonObject data = *d->data();
        const QStringList texts = tileTexts(d);
        QVERIFY(texts.contains("Ganhos no período"));
        // The expected texts are formatted from the very reply the dashboard holds, so changing
        // the service's sums does not break the test.
        QVERIFY(texts.contains(Format::money(data.value("earningCentavos"))));
        QVERIFY(texts.contains("Disponível para saque"));
        QVERIFY(texts.contains(Format::money(data.value("balanceCentavos"))));
        // One bar for each day of the starting period.
        QCOMPARE(d->findChild<BarSeries *>()->bars().size(), 30);
        // A supporter whose account was deleted.
        QStringList names;
        for (auto *v : d->findChildren<TextView *>("dashPersonName"))
            names << v->text();
        QCOMPARE(names, QStringList({"Ana", "Théo", "Conta excluída"}));
        // The deleted account is last in the list; with no name to take initials from, its picture
        // shows a question mark.
        QCOMPARE(d->findChildren<Avatar *>().last()->initials(), QString("?"));
        QVERIFY(texts.contains("2.400 moedas"));
    }

    void platformFigures()
    {
        QVERIFY(f.begin());
        auto *d = show(new PlatformDashboard);
        QVERIFY(waitShown(d));
        const QJsonArray purchases = d->data()->value("purchases").toArray();
        const QStringList texts = tileTexts(d);
        // The sum on the tile is worked out from the purchases by this helper and is not a field
        // of the reply.
        QVERIFY(texts.contains(Format::money(PlatformDashboard::paidCentavos(purchases))));
        QVERIFY(texts.contains("Site (Efí) (reembolsadas)"));
        QVERIFY(texts.contains("Google Pay/Apple Pay (Stripe)"));
        QVERIFY(texts.contains("A pagar (saldos em aberto)"));
        // Neither refunded nor pending purchases count as paid, so 500 and 700 add up to 0 and not
        // 1,200.
        QCOMPARE(PlatformDashboard::paidCentavos(QJsonArray{
                     QJsonObject{{"status", "REFUNDED"}, {"priceCentavos", 500}},
                     QJsonObject{{"status", "PENDING"}, {"priceCentavos", 700}}}),
                 0);
        // An unknown provider is shown by its code as it came. The suffix depends on the status,
        // so refunds stand apart from the paid sales of the same provider.
        QCOMPARE(PlatformDashboard::providerName({{"provider", "PIX2"}, {"status", "PAID"}}), QString("PIX2"));
        QCOMPARE(PlatformDashboard::providerName({{"provider", "GOOGLE"}, {"status", "REFUNDED"}}),
                 QString("Google (reembolsadas)"));
    }

    void agencyFigures()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        // The second argument says whether the dashboard is embedded. Here it stands alone and
        // brings its own frame and title; further down, embedded, it must have no frame.
        auto *own = show(new AgencyDashboard("7", false));
        QVERIFY(waitShown(own));
        QCOMPARE(own->findChild<TextView *>("pageFrameTitle")->text(), QString("Painel da agência"));
        const QStringList texts = tileTexts(own);
        QVERIFY(texts.contains("Desempenho dos streamers"));
        QVERIFY(texts.contains("40 presentes · 3.200 moedas"));
        auto *embedded = show(new AgencyDashboard("7", true));
        QVERIFY(waitShown(embedded));
        QVERIFY(!embedded->findChild<QWidget *>("pageFrame"));
        // Someone else's agency: the service's refusal, and the spinner stays.
        QVERIFY(f.begin("ana@tamvo.test"));
        auto *refused = show(new AgencyDashboard("7", true));
        QTRY_VERIFY(ShownTexts::instance()->texts.contains("Você não tem acesso a esta agência."));
        QVERIFY(!refused->data());
        // The period chips come with the first reply, so a refused dashboard has none to press.
        QVERIFY(!refused->findChild<QWidget *>("periodBar"));
    }

    void badReplies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QString>("emptyText");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("value");
        // The cast picks the integer form of money(), which is given JSON values elsewhere in
        // these tests.
        const QString none = Format::money(qint64(0));
        // Each field has the wrong type: a text and a number where lists belong, and a text where
        // an amount belongs. They must read as no bars, no supporters and zero.
        QTest::newRow("streamer without lists") << "/dashboard/streamer"
                                                << QJsonValue(QJsonObject{{"series", "x"}, {"topSupporters", 5}, {"earningCentavos", "abc"}})
                                                << "Ainda sem presentes no período." << "Ganhos no período" << none;
        // A list in place of the whole object must still count as a reply: the dashboard shows
        // itself empty, and waitShown() would time out if it did not.
        QTest::newRow("streamer reply not a map") << "/dashboard/streamer" << QJsonValue(QJsonArray{1, 2})
                                                  << "Ainda sem presentes no período." << "Presentes" << "0";
        QTest::newRow("platform without maps") << "/dashboard/platform"
                                               << QJsonValue(QJsonObject{{"gifts", QJsonArray()}, {"purchases", QJsonObject()}})
                                               << "Nenhuma compra no período." << "Compras de crédito" << none;
        QTest::newRow("overview empty") << "/dashboard/overview" << QJsonValue(QJsonObject{})
                                        << "Ninguém ao vivo agora." << "Ao vivo agora" << "0";
    }
    void badReplies()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, reply);
        QFETCH(QString, emptyText);
        QVERIFY(f.begin());
        // Puts the broken reply in place of the service's own for this one path.
        f.service.set({{"dashboardReplies", QJsonObject{{path, reply}}}});
        DashboardBase *d = path.endsWith("streamer") ? static_cast<DashboardBase *>(new StreamerDashboard)
                           : path.endsWith("platform") ? static_cast<DashboardBase *>(new PlatformDashboard)
                                                       : new Overview({});
        show(d);
        QVERIFY(waitShown(d));
        const QStringList texts = tileTexts(d);
        QVERIFY2(texts.contains(emptyText), qPrintable(texts.join("|")));
        QFETCH(QString, tile);
        QFETCH(QString, value);
        QCOMPARE(tileValue(d, tile), value);
        // The overview leaves the chart out when the reply has no series, so the emptiness is only
        // checked where a chart exists.
        if (auto *chart = d->findChild<BarSeries *>())
            QVERIFY(chart->isEmptySeries());
    }

    void chartGeometry_data()
    {
        QTest::addColumn<QJsonArray>("series");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<qreal>>("heights");
        // A slot is the width given to one day: the bar and 4 pixels of gap. An empty `heights`
        // means that the row does not check them.
        QTest::addColumn<qreal>("slot");
        QTest::newRow("one point, full height") << dashPoints({500}) << 600 << QList<qreal>{140} << 52.0;
        QTest::newRow("one zero point, no bar") << dashPoints({0}) << 600 << QList<qreal>{0} << 52.0;
        // With no largest value to measure against, each bar must come out at zero height and not
        // as a division by zero.
        QTest::newRow("all zero") << dashPoints({0, 0, 0}) << 600 << QList<qreal>{0, 0, 0} << 52.0;
        // 100 is 1% of the largest day and would be 1.4 of 140 pixels. The floor of 3% makes it
        // 4.2, so small days remain visible.
        QTest::newRow("1% drawn at 3%") << dashPoints({10000, 100}) << 600 << QList<qreal>{140, 4.2} << 52.0;
        // Only an exact zero goes without a bar. A negative total, or one that is not a number, is
        // raised to the same 4.2 pixels as a tiny one.
        QTest::newRow("negative and missing at 3%")
            << QJsonArray{QJsonObject{{"day", "2026-03-01"}, {"total", 200}}, QJsonObject{{"day", "2026-03-02"}, {"total", -50}},
                          QJsonObject{{"day", "2026-03-03"}, {"total", "x"}}}
            << 600 << QList<qreal>{140, 4.2, 4.2} << 52.0;
        QList<double> ninety;
        for (int i = 0; i < 90; ++i)
            ninety << 100 + i;
        QList<qreal> none;
        // 720 pixels over 90 days leave 8 for each, so the bars are 4 wide. In the rows above the
        // days could have had 200 or more each and are held at 52.
        QTest::newRow("90 days share the width") << dashPoints(ninety) << 720 << none << 8.0;
    }
    void chartGeometry()
    {
        QFETCH(QJsonArray, series);
        QFETCH(int, width);
        QFETCH(QList<qreal>, heights);
        QFETCH(qreal, slot);
        BarSeries chart(series);
        // The height comes from the chart's own hint, which must leave exactly 140 pixels for the
        // bars.
        chart.resize(width, chart.sizeHint().height());
        const QList<QRectF> bars = chart.bars();
        QCOMPARE(bars.size(), series.size());
        const QRectF area = chart.chartArea();
        QCOMPARE(area.height(), 140.0);
        for (int i = 0; i < bars.size(); ++i) {
            QCOMPARE(bars[i].width(), slot - 4);
            // Short bars stand on the same line as tall ones; they must grow from the bottom up.
            QCOMPARE(bars[i].bottom(), area.bottom());
            if (!heights.isEmpty())
                QVERIFY2(qAbs(bars[i].height() - heights[i]) < 0.01, qPrintable(QString::number(bars[i].height())));
        }
        // Centred: as much room on each side.
        QVERIFY(qAbs((bars.first().left() - 2) - (width - (bars.last().right() + 2))) < 0.01);
        // The first five characters of the formatted date are day and month: 05/03 out of
        // 05/03/2026.
        QCOMPARE(chart.firstLabel(), Format::date(series.first().toObject().value("day")).left(5));
        QCOMPARE(chart.lastLabel(), Format::date(series.last().toObject().value("day")).left(5));
    }

    void chartTexts()
    {
        BarSeries zeros(dashPoints({0, 0}));
        // Days without money are still a series and name a highest day of zero. Only a list with
        // no points at all gets the other heading and the lower height.
        QCOMPARE(zeros.heading(), "Maior dia: " + Format::money(qint64(0)));
        BarSeries empty{QJsonArray()};
        QCOMPARE(empty.heading(), QString("Sem movimento no período."));
        QCOMPARE(empty.sizeHint().height(), 120);
        // The second point has a day that cannot be read and no total. It must keep its bar, with
        // an empty date wherever one would be shown.
        BarSeries chart(QJsonArray{QJsonObject{{"day", "2026-03-05"}, {"total", 1250}}, QJsonObject{{"day", "nope"}}});
        chart.resize(600, chart.sizeHint().height());
        QCOMPARE(chart.firstLabel(), QString("05/03"));
        QCOMPARE(chart.lastLabel(), QString());
        const QList<QRectF> bars = chart.bars();
        QCOMPARE(chart.tooltipAt(bars[0].center()), "05/03/2026: " + Format::money(qint64(1250)));
        QCOMPARE(chart.tooltipAt(bars[1].center()), ": " + Format::money(qint64(0)));
        // A point in the corner lies on no bar, so there is nothing to tell.
        QCOMPARE(chart.tooltipAt(QPointF(1, 1)), QString());
    }

    void layouts()
    {
        // The limit itself belongs to the narrower layout: 600 pixels still give two columns, 601
        // give three.
        QCOMPARE(DashTiles::financeColumns(600), 2);
        QCOMPARE(DashTiles::financeColumns(601), 3);
        QCOMPARE(Overview::tileColumnsFor(1000), 4);
        QCOMPARE(Overview::tileColumnsFor(300), 2);
        QCOMPARE(Overview::tileColumnsFor(1230), 6);
        // The number of columns stops at 6 however wide the window gets; 5000 pixels give no more
        // than 1230.
        QCOMPARE(Overview::tileColumnsFor(5000), 6);
        QList<QWidget *> cards;
        for (int i = 0; i < 5; ++i) {
            auto *card = new QWidget;
            // Heights of 50, 60, 70, 80 and 90 make it visible in the positions whether a card was
            // placed below the right neighbour.
            card->setFixedHeight(50 + i * 10);
            cards << card;
        }
        DashColumns columns(cards);
        columns.resize(800, columns.heightForWidth(800));
        columns.show();
        // Positions are only read once the window is exposed, when the cards have been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&columns));
        QCOMPARE(cards[0]->x(), 0);
        QCOMPARE(cards[2]->x(), 0);
        QCOMPARE(cards[4]->x(), 0);
        QVERIFY(cards[1]->x() > 0);
        QCOMPARE(cards[3]->x(), cards[1]->x());
        // Cards go to the two columns in turn. The third follows the first on the left, at its 50
        // pixels plus a gap of 14, and does not wait for the taller second card.
        QCOMPARE(cards[2]->y(), 50 + 14);
        QCOMPARE(DashColumns::columnsFor(1150), 3);
        QCOMPARE(DashColumns::columnsFor(719), 1);
    }

    void hours_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << 30.0 << "0 min";
        QTest::newRow("3 h 7 min") << 3.0 * 3600 + 7 * 60 << "3 h 7 min";
        // The 59 seconds are there to catch rounding: whole minutes are cut off, so this stays at
        // 5 and does not become 6.
        QTest::newRow("2 h 5 min") << 2.0 * 3600 + 5 * 60 + 59 << "2 h 5 min";
        QTest::newRow("12 500 h") << 12500.0 * 3600 << "12.500 h 0 min";
    }
    void hours()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(Overview::hours(seconds), text);
        const QDateTime now = QDateTime::currentDateTime();
        // Writing the start as ISO text drops its milliseconds, so the time on air may come out a
        // little under a second longer. Even after 59 seconds that stays within the same minute.
        QCOMPARE(Overview::onAir(now.addSecs(-qint64(seconds)).toString(Qt::ISODate), now), text);
        // A start in the future, as from a clock that runs ahead, reads as zero minutes and never
        // as a negative time.
        QCOMPARE(Overview::onAir(now.addSecs(3600).toString(Qt::ISODate), now), QString("0 min"));
        // Without a start that can be read there is no duration to show, so the text is empty and
        // not "0 min".
        QCOMPARE(Overview::onAir(QJsonValue(), now), QString());
        QCOMPARE(Overview::onAir("ontem", now), QString());
    }

    // In English too, every tile's label shows whole at the widths the
    // panel gives its content.
    void englishTileLabelsFit_data()
    {
        QTest::addColumn<QString>("dashboard");
        QTest::addColumn<int>("width");
        for (const char *d : {"overview", "platform"})
            for (int width : {640, 820, 1000, 1230, 1400})
                QTest::newRow(qPrintable(QString("%1 at %2").arg(d).arg(width))) << QString(d) << width;
    }
    void englishTileLabelsFit()
    {
        QFETCH(QString, dashboard);
        QFETCH(int, width);
        QVERIFY(f.begin());
        // Set before the dashboard is built, so that its labels are made in English from the
        // start.
        I18n::instance()->set("en");
        f.resize({width, 900});
        DashboardBase *d = dashboard == "overview" ? static_cast<DashboardBase *>(new Overview({})) : new PlatformDashboard;
        show(d);
        // The result is kept and checked only after language and size are back. A QVERIFY here
        // would return at once on failure and leave the following tests in English.
        const bool shown = waitShown(d);
        QCoreApplication::processEvents();
        QStringList cut;
        for (auto *label : d->findChildren<TextView *>("statTileLabel"))
            if (label->isVisible() && label->isElided())
                cut << label->text();
        I18n::instance()->set("pt");
        f.resize({1400, 900});
        QVERIFY(shown);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("|")));
    }

    // In the platform panel at 1600×1000 the overview's tiles are narrow
    // enough that "Saques aguardando" takes two lines: both show whole in
    // the tile's fixed height.
    void twoLineTileLabelsShowWhole()
    {
        QVERIFY(f.begin());
        f.resize({1600, 1000});
        openPlatformPanel(f.nav->current());
        auto *overview = f.nav->findChild<Overview *>();
        QVERIFY(overview);
        QTRY_VERIFY(overview->data().has_value());
        QCoreApplication::processEvents();
        bool twoLines = false;
        for (auto *label : overview->findChildren<TextView *>("statTileLabel")) {
            // Tiles below the fold cannot be seen until they are scrolled to, so each label is
            // brought into view before the check.
            tamvo::test::scrollIntoView(label);
            TAMVO_VERIFY_SEEN(label);
            twoLines = twoLines || label->visibleLines() == 2;
            // heightForWidth() is what the wrapped text needs at the label's present width; a
            // label lower than that would hide part of its second line.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(QString("%1: %2 of %3").arg(label->text()).arg(label->height())
                                    .arg(label->heightForWidth(label->width()))));
        }
        // Guards the case itself: if no label wrapped at this size, the checks above would pass
        // without having tested two lines.
        QVERIFY(twoLines);
        f.resize({1400, 900});
    }

    void overviewRefreshes()
    {
        QVERIFY(f.begin());
        Timers::setScale(0.01); // every 300 ms
        auto *o = show(new Overview({}));
        QVERIFY(waitShown(o));
        const int first = requestsOf("/dashboard/overview").size();
        // Two more requests, not one, show that the refresh repeats and is not a single late load.
        QTRY_VERIFY_WITH_TIMEOUT(requestsOf("/dashboard/overview").size() >= first + 2, 5000);
        // A failing refresh says nothing and keeps the figures.
        const QJsonObject before = *o->data();
        ShownTexts::instance()->texts.clear();
        f.service.set({{"fail", QJsonObject{{"/dashboard/overview", 500}}}});
        // Counted anew once the failure is in place. After two more requests at least one reply
        // has been an error.
        const int failing = requestsOf("/dashboard/overview").size();
        QTRY_VERIFY_WITH_TIMEOUT(requestsOf("/dashboard/overview").size() >= failing + 2, 5000);
        QCOMPARE(o->data()->value("now"), before.value("now"));
        QVERIFY(!ShownTexts::instance()->texts.contains("Opa, deu um erro inesperado. Tente de novo em instantes."));
        // Closing the overview stops the timer.
        f.nav->pop();
        // Gives a request that was already on its way time to arrive before the base is taken. The
        // 700 ms that follow cover two intervals, so a timer still running would be noticed.
        QTest::qWait(50);
        const int closed = requestsOf("/dashboard/overview").size();
        QTest::qWait(700);
        QCOMPARE(requestsOf("/dashboard/overview").size(), closed);
    }

    // A refresh of the same shape reuses the rows; each row must then show,
    // open and watch what the new reply puts in its place.
    void refreshInPlace_data()
    {
        // `reused` follows from the number of rows alone: three against three keeps the widgets
        // whoever is in them, while four or two make the card build its rows anew.
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QList<int>>("onAir");
        QTest::addColumn<bool>("reused");
        QTest::newRow("new figures") << QList<int>{1, 2, 3} << QList<int>{2} << true;
        QTest::newRow("new order") << QList<int>{3, 1, 2} << QList<int>{2} << true;
        QTest::newRow("others on air") << QList<int>{1, 2, 3} << QList<int>{1, 3} << true;
        QTest::newRow("a row more") << QList<int>{4, 1, 2, 3} << QList<int>{2} << false;
        QTest::newRow("a row less") << QList<int>{3, 2} << QList<int>{} << false;
    }
    void refreshInPlace()
    {
        QFETCH(QList<int>, order);
        QFETCH(QList<int>, onAir);
        QFETCH(bool, reused);
        QVERIFY(f.begin());
        QStringList profiles, lives;
        // A copy, so all links except the two replaced below keep working. The replacements only
        // note what was asked for and open nothing.
        PanelLinks links = saved;
        links.userProfile = [&](const QString &username) -> QWidget * {
            profiles << username;
            return nullptr;
        };
        links.openLive = [&](QWidget *, const QString &id, bool, std::function<void()>) { lives << id; };
        PanelLinks::set(links);
        auto *o = show(new Overview({}));
        QVERIFY(waitShown(o));
        // Handed over directly: a known first state that does not depend on the service's data.
        o->showReply(rankedReply({1, 2, 3}, {2}, 10));
        // Widgets removed with deleteLater() stay children until their event is handled. Without
        // this the search below could still find rows that have been replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto rows = [o] {
            for (auto *card : o->findChildren<DashCard *>())
                if (card->findChild<TextView *>("dashCardTitle")->text() == QLatin1String("Streamers mais presenteados"))
                    return card->lines();
            return QList<DashLine *>();
        };
        const QList<DashLine *> before = rows();
        QCOMPARE(before.size(), 3);

        o->showReply(rankedReply(order, onAir, 4321));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QList<DashLine *> after = rows();
        QCOMPARE(after.size(), order.size());
        // Compares pointers: equal lists mean the very same widgets in the same places.
        QCOMPARE(after == before, reused);
        QVERIFY(tileTexts(o).contains(Format::coins(4321)));
        for (int i = 0; i < order.size(); ++i) {
            DashLine *line = after[i];
            const QString name = QString("Pessoa %1").arg(order[i]);
            QCOMPARE(line->displayName(), name);
            QCOMPARE(line->secondLine(), QString("@pessoa%1 · Sem agência").arg(order[i]));
            const QList<Avatar *> pictures = line->findChildren<Avatar *>();
            // A reused row must exchange the picture in its place; a second one beside the old
            // would show up here.
            QCOMPARE(pictures.size(), 1);
            QCOMPARE(pictures.first()->initials(), Ui::initialsOf(name));
            profiles.clear();
            press(line);
            // The row has to open the person it shows now. A click handler that kept the name from
            // the first reply would open the wrong profile in the row "new order".
            QCOMPARE(profiles, QStringList{QString("pessoa%1").arg(order[i])});
            auto *action = line->findChild<QWidget *>("dashLineAction");
            // The watch button comes and goes with the live id, on reused rows too: under "others
            // on air" row 2 loses its button while rows 1 and 3 gain one.
            QCOMPARE(bool(action), onAir.contains(order[i]));
            if (action) {
                lives.clear();
                press(action);
                QCOMPARE(lives, QStringList{QString::number(500 + order[i])});
            }
        }
    }

    void invisibleWatching_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("agencyId");
        QTest::addColumn<bool>("ghost");
        QTest::addColumn<QString>("hint");
        // Only an administrator on the platform's overview enters unseen. The same person on an
        // agency's overview watches like anyone else, so the right depends on the page as well as
        // the account.
        QTest::newRow("administrator, platform") << "admin@tamvo.test" << "" << true << "Toque para entrar invisível";
        QTest::newRow("administrator, agency") << "admin@tamvo.test" << "7" << false << "Toque para assistir";
        QTest::newRow("member, agency") << "luna@tamvo.test" << "7" << false << "Toque para assistir";
    }
    void invisibleWatching()
    {
        QFETCH(QString, who);
        QFETCH(QString, agencyId);
        QFETCH(bool, ghost);
        QFETCH(QString, hint);
        QVERIFY(f.begin(who));
        QList<QPair<QString, bool>> opened;
        PanelLinks links = saved;
        // Notes the call and then passes it on to the original link, closing callback included;
        // the refresh on return is checked further down and hangs on that callback.
        links.openLive = [&](QWidget *context, const QString &id, bool invisible, std::function<void()> closed) {
            opened.append({id, invisible});
            saved.openLive(context, id, invisible, closed);
        };
        PanelLinks::set(links);
        auto *o = show(new Overview(agencyId));
        QVERIFY(waitShown(o));
        QCOMPARE(o->findChild<TextView *>("dashCardHint")->text(), hint);
        auto *row = o->findChild<QWidget *>("dashLineAction");
        QVERIFY(row);
        QCOMPARE(row->toolTip(), ghost ? QString("Entrar invisível") : QString("Assistir"));
        const int before = requestsOf(o->path()).size();
        press(row);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().second, ghost);
        QTRY_VERIFY(qobject_cast<LivePage *>(f.nav->currentWidget()));
        // The live page opened must be the one of the row pressed, not merely some live page.
        QCOMPARE(qobject_cast<LivePage *>(f.nav->currentWidget())->liveId(), opened.first().first);
        // Closing the broadcast brings the overview back refreshed.
        f.nav->pop();
        QTRY_COMPARE(requestsOf(o->path()).size(), before + 1);
    }

    void nobodyOnAir()
    {
        QVERIFY(f.begin());
        // The sections are there but without series or sums, so the overview has to leave out the
        // parts that have nothing to show.
        QJsonObject reply{{"now", QJsonObject{{"rows", QJsonArray()}}}, {"gifts", QJsonObject()},
                          {"movement", QJsonObject{{"liveSeconds", 0}}}, {"top", QJsonObject()}};
        f.service.set({{"dashboardReplies", QJsonObject{{"/dashboard/overview", reply}}}});
        auto *o = show(new Overview({}));
        QVERIFY(waitShown(o));
        QVERIFY(tileTexts(o).contains("Ninguém ao vivo agora."));
        // The hint tells how to join a broadcast, so without rows it must be gone as well.
        QVERIFY(!o->findChild<QWidget *>("dashCardHint"));
        // No series: no chart card; no money: no money tiles.
        QVERIFY(!o->findChild<BarSeries *>());
        QVERIFY(!tileTexts(o).contains("Moedas vendidas"));
    }

    void shortcuts()
    {
        QVERIFY(f.begin());
        f.resize({1400, 900});
        openPlatformPanel(f.nav->currentWidget());
        auto *shell = qobject_cast<PanelShell *>(f.nav->currentWidget());
        QVERIFY(shell);
        auto *o = shell->content()->findChild<Overview *>();
        QVERIFY(o && waitShown(o));
        // Captures `o` by reference, so after `o` is set to a newer overview below, the same
        // helper searches that one.
        const auto tileNamed = [&](const QString &label) -> QWidget * {
            for (auto *tile : o->findChildren<QWidget *>("overviewTile"))
                if (tileTexts(tile).contains(label))
                    return tile;
            return nullptr;
        };
        press(tileNamed("Saques aguardando"));
        QTRY_COMPARE(shell->current(), QString("withdrawals"));
        shell->go("home");
        // Going home may bring a new overview, so the old pointer is not used again. The search is
        // part of the polled condition and is repeated until the one found has its data.
        QTRY_VERIFY((o = shell->content()->findChild<Overview *>()) && o->data());
        // A gift row opens the catalogue settings.
        QWidget *giftRow = nullptr;
        for (auto *line : o->findChildren<DashLine *>())
            if (line->displayName() == QLatin1String("Rosa"))
                giftRow = line;
        QVERIFY(giftRow);
        press(giftRow);
        QTRY_COMPARE(shell->current(), QString("settings"));
        QCOMPARE(shell->settingsTab(), QString("catalog"));
        shell->go("home");
        QTRY_VERIFY((o = shell->content()->findChild<Overview *>()) && o->data());
        // A ranked profile opens inside the content area.
        for (auto *line : o->findChildren<DashLine *>())
            if (line->secondLine() == QString("@luna · Agência Estrela")) {
                press(line);
                break;
            }
        // Two pages in the content area: the profile lies on top of the overview, within the
        // panel, and does not replace the panel on the navigator.
        QTRY_COMPARE(shell->content()->count(), 2);
        QCOMPARE(shell->content()->currentWidget()->objectName(), QString("userProfile"));

        // An agency panel without the finance right: the agency's earnings tile does nothing.
        f.nav->pop();
        QVERIFY(f.begin("luna@tamvo.test"));
        openAgencyPanel(f.nav->currentWidget(), {{"id", 7}, {"tradeName", "Agência Estrela"}, {"role", "MANAGER"}});
        shell = qobject_cast<PanelShell *>(f.nav->currentWidget());
        o = shell->content()->findChild<Overview *>();
        QVERIFY(o && waitShown(o));
        press(tileNamed("Ganhos da agência"));
        // Lets anything the press set off run first; only then does still being at home mean that
        // the tile did nothing.
        QCoreApplication::processEvents();
        QCOMPARE(shell->current(), QString("home"));
        // Another tile of the same panel does lead on, so the earnings tile stays put for want of
        // the right and not because tiles are dead.
        press(tileNamed("Convites esperando"));
        QTRY_COMPARE(shell->current(), QString("streamers"));
    }

    void staleRepliesAreDropped()
    {
        QVERIFY(f.begin("luna@tamvo.test"));
        auto *d = show(new StreamerDashboard);
        QVERIFY(waitShown(d));
        f.service.set({{"delayMs", QJsonObject{{"/dashboard/streamer", 700}}}});
        press(d->findChild<QPushButton *>("period7"));
        // The 7-day request must have arrived while the delay was set. Lifting the delay sooner
        // would make both replies quick, and nothing would come late.
        QTRY_COMPARE(requestsOf("/dashboard/streamer").size(), 2);
        f.service.set({{"delayMs", QJsonObject{}}});
        QTRY_VERIFY(d->findChild<QPushButton *>("period90"));
        press(d->findChild<QPushButton *>("period90"));
        QTRY_COMPARE(d->data()->value("series").toArray().size(), 90);
        // The 7-day reply lands later and is dropped.
        QTest::qWait(900);
        QCOMPARE(d->data()->value("series").toArray().size(), 90);
        QCOMPARE(d->days(), 90);
        // The chip must agree with the figures, or the page would name one period and show
        // another.
        QVERIFY(d->findChild<QPushButton *>("period90")->isChecked());
    }

    void overviewStaleRefresh()
    {
        QVERIFY(f.begin());
        auto *o = show(new Overview({}));
        QVERIFY(waitShown(o));
        // A refresh for the old period is slow; the new period's load is not.
        f.service.set({{"delayMs", QJsonObject{{"/dashboard/overview", 700}}}});
        // The other way to a late reply: a refresh with no chip pressed. It must lose against a
        // newly chosen period just as an older choice does.
        o->refresh();
        QTRY_COMPARE(requestsOf("/dashboard/overview").size(), 2);
        f.service.set({{"delayMs", QJsonObject{}}});
        press(o->findChild<QPushButton *>("period90"));
        QTRY_COMPARE(o->data()->value("series").toArray().size(), 90);
        QTest::qWait(900);
        QCOMPARE(o->data()->value("series").toArray().size(), 90);
    }
};

TAMVO_TEST_MAIN(TestPanelDashboards)
#include "tst_panel_dashboards.moc"
