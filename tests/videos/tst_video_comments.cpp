// The comments of a video against the stand-in: paging back by `before`, a
// focused comment first and never twice, the empty list, posting (trimmed,
// blank refused, a failure keeps the text), the menu by ownership, deleting,
// and the sheet the player page opens.
#include "profile/SocialTest.h"

#include "core/Json.h"
#include "ui/BottomSheet.h"
#include "videos/VideoComments.h"
#include "videos/VideoPost.h"
#include "videos/VideoState.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace tamvo::app;

namespace {
QStringList commentIds(const VideoComments *c)
{
    QStringList out;
    for (const QJsonObject &r : c->rows())
        out << Json::id(r.value("id"));
    return out;
}
} // namespace

class TestVideoComments : public QObject {
    Q_OBJECT
    social::Fixture f;
    QList<int> counts;

    VideoRef fetchVideo(const QString &id)
    {
        int status = 0;
        const QJsonObject r = f.service.call("GET", "/video/" + id, {}, &status, Session::instance()->token().toUtf8());
        return status == 200 ? std::make_shared<VideoRecord>(r) : nullptr;
    }

    VideoComments *open(const QString &videoId, const QString &focus = {})
    {
        auto *c = new VideoComments(fetchVideo(videoId), [this](int total) { counts << total; }, focus, true);
        f.push(c);
        return c;
    }

private slots:
    void initTestCase() { QVERIFY(f.start()); }
    void init()
    {
        QVERIFY(f.begin());
        counts.clear();
    }

    // 64 comments: pages of 30 back in time; the focused one first, once.
    void pagesWithFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("firstRows");
        QTest::newRow("none") << "" << 30;
        QTest::newRow("oldest") << "202001" << 31;
        QTest::newRow("among the newest") << "202064" << 30;
    }
    void pagesWithFocus()
    {
        QFETCH(QString, focus);
        QFETCH(int, firstRows);
        VideoComments *c = open("202", focus);
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(c->rows().size(), firstRows);
        QCOMPARE(c->total(), 64);
        QCOMPARE(c->focusedId(), focus);
        if (!focus.isEmpty())
            QCOMPARE(commentIds(c).first(), focus);
        // Counted before the focus copy is dropped: paging goes on.
        QVERIFY(c->more());
        const QString cursor = c->rows().last().value("createdAt").toString();

        // Near the end of the list the next page asks from the last row.
        QScrollBar *bar = c->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTRY_VERIFY(f.service.requests("GET", "/video/202/comments").size() >= 2);
        const QJsonObject q = f.service.requests("GET", "/video/202/comments").at(1).toObject().value("query").toObject();
        QCOMPARE(q.value("before").toString(), cursor);
        QVERIFY(!q.contains("focus"));
        QTRY_VERIFY(!c->isLoading());
        bar->setValue(bar->maximum());
        QTRY_VERIFY(!c->more());
        const QStringList ids = commentIds(c);
        QCOMPARE(ids.size(), 64);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 64);
    }

    void emptyList()
    {
        VideoComments *c = open("204");
        QCOMPARE(f.find<QLabel>("commentsHeader")->text(), QString("0 comentários"));
        QTRY_VERIFY(f.find("commentsEmpty")->isVisible());
        QVERIFY(social::Fixture::shows("Seja o primeiro a comentar."));
        QVERIFY(!c->more());
    }

    // Blank is not sent; words are trimmed; a failure keeps the text.
    void posting()
    {
        VideoComments *c = open("204");
        QTRY_VERIFY(!c->isLoading());
        c->composer()->setPlainText("   ");
        c->send();
        QVERIFY(!c->isSending());
        QVERIFY(counts.isEmpty());

        c->composer()->setPlainText("  Que lindo!  ");
        QTest::keyClick(c->composer(), Qt::Key_Return);
        QVERIFY(c->isSending());
        QTRY_COMPARE(counts, QList<int>({1}));
        QCOMPARE(f.service.requests("POST", "/video/204/comments").last().toObject().value("body").toObject().value("text").toString(),
                 QString("Que lindo!"));
        QCOMPARE(commentIds(c).size(), 1);
        QCOMPARE(c->composer()->toPlainText(), QString());
        QCOMPARE(f.find<QLabel>("commentsHeader")->text(), QString("1 comentário"));

        f.service.set({{"fail", QJsonObject{{"/video/204/comments", QJsonObject{{"status", 500}, {"msg", "Fora do ar"}}}}}});
        c->composer()->setPlainText("De novo");
        c->send();
        QTRY_COMPARE(counts, QList<int>({1, 1}));
        QVERIFY(social::Fixture::shows("Fora do ar"));
        QCOMPARE(c->composer()->toPlainText(), QString("De novo"));
    }

    // Own comment: copy and delete, never report; someone else's: copy and
    // report. Deleting takes the row out and tells the host.
    void menuAndDelete()
    {
        VideoComments *c = open("204");
        QTRY_VERIFY(!c->isLoading());
        c->composer()->setPlainText("Meu");
        c->send();
        QTRY_COMPARE(c->rows().size(), 1);
        const QString mine = commentIds(c).first();
        c->options(mine);
        auto *sheet = f.sheet<BottomSheet>();
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<QWidget *>("videoOption_copy"));
        QVERIFY(sheet->findChild<QWidget *>("videoOption_delete"));
        QVERIFY(!sheet->findChild<QWidget *>("videoOption_report"));
        social::tapButton(sheet->findChild<QWidget *>("videoOption_delete"));
        QTRY_VERIFY(c->rows().isEmpty());
        QCOMPARE(c->total(), 0);
        QCOMPARE(counts.last(), 0);

        VideoComments *other = open("201");
        QTRY_VERIFY(!other->isLoading());
        // A comment by someone else on someone else's video.
        QString theirs;
        for (const QJsonObject &r : other->rows()) {
            if (!r.value("canDelete").toBool())
                theirs = Json::id(r.value("id"));
        }
        QVERIFY(!theirs.isEmpty());
        other->options(theirs);
        sheet = f.sheet<BottomSheet>();
        QVERIFY(sheet && sheet->findChild<QWidget *>("videoOption_report"));
        QVERIFY(!sheet->findChild<QWidget *>("videoOption_delete"));
        social::tapButton(sheet->findChild<QWidget *>("videoOption_copy"));
        QTRY_VERIFY(social::Fixture::shows("Copiado!"));
    }

    // The player page opens the sheet and its count follows the record.
    void sheetFromThePage()
    {
        VideoRef video = fetchVideo("204");
        auto *page = new VideoPost(video, false, {});
        f.push(page);
        page->comments();
        auto *sheet = f.sheet<BottomSheet>();
        QVERIFY(sheet && sheet->findChild<VideoComments *>());
        VideoComments *c = sheet->findChild<VideoComments *>();
        QTRY_VERIFY(!c->isLoading());
        c->composer()->setPlainText("Oi");
        c->send();
        QTRY_COMPARE(video->comments(), 1);
        social::tapButton(sheet->findChild<QWidget *>("commentsClose"));
        QTRY_VERIFY(!f.sheet<BottomSheet>());
    }
};

TAMVO_TEST_MAIN(TestVideoComments)
#include "tst_video_comments.moc"
