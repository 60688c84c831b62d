// The effects panel, the viewers' overlay and the sticker drawings.
#include "LookTestUtil.h"
#include "support/TestEnv.h"

#include "core/Platform.h"
#include "look/EffectsPanel.h"
#include "look/EffectsPanelParts.h"
#include "look/FxVideo.h"
#include "look/LiveFxLook.h"
#include "look/StickerArt.h"
#include "media/LiveMediaPublisher.h"

#include "engine/platform/Preferences.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

using namespace tamvo;
using namespace tamvo::app;
using tamvo::test::look;

namespace {

// Searches the whole tree under root by object name, the handle these tests use for the panel's
// parts. The result is null when the name is missing or belongs to another type.
template <typename T = QWidget> T *child(QWidget *root, const QString &name)
{
    return root->findChild<T *>(name);
}

// isVisibleTo() asks whether the widget would show if root did, so the answer doesn't depend on
// the window being on screen. A widget that doesn't exist counts as not shown.
bool shown(QWidget *root, const QString &name)
{
    QWidget *w = child(root, name);
    return w && w->isVisibleTo(root);
}

// Clicks and lets the panel settle. A click can make the panel rebuild its content, and
// processEvents() alone leaves widgets given to deleteLater() alive outside a running event loop,
// so these are deleted explicitly. Without that, the next search by name could find a stale
// widget. For the same reason, look widgets up again after a click rather than keeping pointers.
void click(QWidget *root, const QString &name)
{
    auto *b = child<QAbstractButton>(root, name);
    QVERIFY2(b, qPrintable(name));
    b->click();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A plain grey frame without alpha, for the tests that need some picture but don't look at its
// content.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::gray);
    return img;
}

// Counts the paint events a widget gets.
struct Paints : QObject {
    // The filter goes on at construction, so paints before that aren't counted.
    explicit Paints(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Adds 1 for a paint event and 0 for others. Returning false passes the event on, so the
        // watched widget still draws.
        count += e->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

} // namespace

// One window and one publisher serve all tests here; the look, the viewers' state and the change
// counter start afresh for each.
class FxPanelTest : public QObject {
    Q_OBJECT

    QWidget *window = nullptr;
    // Its fxAttached flag decides whether the panel offers the renderer's tabs.
    LivePublisher *publisher = nullptr;
    // The panel gets a pointer to this and writes to it, so it has to outlive each panel.
    LiveFxState state;
    // Counts the panel's change reports. Tests compare it to show which actions report a change
    // and which must stay quiet.
    int changes = 0;

    // The flag is set before the panel is built, as the choice of tabs depends on it. Events are
    // then processed so that the panel is ready to be searched and clicked.
    EffectsPanel *open(bool attached)
    {
        publisher->fxAttached = attached;
        auto *panel = EffectsPanel::open(window, &state, publisher, [this] { ++changes; });
        QCoreApplication::processEvents();
        return panel;
    }

private slots:
    void initTestCase()
    {
        // The window has no parent, so cleanupTestCase() deletes it; the publisher belongs to the
        // test object.
        window = new QWidget;
        window->resize(800, 700);
        window->show();
        publisher = new LivePublisher(this);
    }

    void cleanupTestCase()
    {
        delete window;
    }

    void init()
    {
        look().resetForTesting();
        Platform::preferences()->remove("tamvo.look");
        // Assigned in place, so the address handed to panels stays the same.
        state = LiveFxState();
        changes = 0;
    }

    // With no renderer attached, the panel offers just what the overlay can show.
    void withoutTheRendererOnlyTheOverlayTabsShow()
    {
        EffectsPanel *panel = open(false);
        QCOMPARE(panel->tabs(), (QStringList{"filters", "stickers", "camera"}));
        QCOMPARE(panel->tab(), QString("filters"));
        QVERIFY(!child(panel, "fxTab_effects"));
        click(panel, "fxFilter_warm");
        QCOMPARE(look().filter, QString("warm"));
        QCOMPARE(changes, 1);
        // The filter is applied and reported, yet its strength and the comparison aren't offered
        // without the renderer.
        QVERIFY(!shown(panel, "fxSlider"));
        QVERIFY(!shown(panel, "fxCompare"));
        panel->setTab("stickers");
        // setTab() is called directly here, not through click(), so the old tab's widgets have to
        // be flushed by hand before the tiles are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto tiles = panel->findChildren<FxTile *>(QRegularExpression("^fxSticker_"));
        // Fewer than the 17 offered with the renderer attached.
        QCOMPARE(tiles.size(), 9);
        panel->setTab("camera");
        QVERIFY(child(panel, "fxRendererHint"));
        panel->close();
    }

    void withTheRendererEveryTabShows()
    {
        EffectsPanel *panel = open(true);
        QCOMPARE(panel->tabs().size(), 7);
        QCOMPARE(panel->tab(), QString("effects"));
        // There is nothing to compare while the look is empty; the button appears once a filter is
        // chosen.
        QVERIFY(!shown(panel, "fxCompare"));
        panel->setTab("filters");
        click(panel, "fxFilter_vivid");
        QVERIFY(shown(panel, "fxCompare"));
        QVERIFY(shown(panel, "fxSlider"));
        panel->setTab("stickers");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(panel->findChildren<FxTile *>(QRegularExpression("^fxSticker_")).size(), 17);
        panel->setTab("camera");
        QVERIFY(!child(panel, "fxRendererHint"));
        click(panel, "fxFit_contain");
        // The fit goes into the state the panel was given, not into the look.
        QVERIFY(state.contain());
        panel->close();
    }

    void presetsFromThePanel()
    {
        EffectsPanel *panel = open(true);
        click(panel, "fxEffect_boneca");
        QCOMPARE(look().effect, QString("boneca"));
        QVERIFY(shown(panel, "fxEffectSlider"));
        // A value of the test's own, so that finding 0.4 after the preset is switched off shows
        // beauty was left alone and not reset or restored.
        look().beauty["smooth"] = 0.4;
        // Tapping the preset in force switches it off and keeps beauty.
        click(panel, "fxEffect_boneca");
        QCOMPARE(look().effect, QString("none"));
        QVERIFY(!look().anyMakeup());
        QCOMPARE(look().beauty["smooth"], 0.4);
        // One report for switching the preset on and one for switching it off.
        QCOMPARE(changes, 2);
        // A long press saves without a change report.
        auto *tile = child<FxTile>(panel, "fxEffect_felina");
        // Emitting the signal stands in for holding the tile down, which saves waiting for the
        // press to count as long.
        emit tile->longPressed();
        QCOMPARE(look().saved, QStringList{"felina"});
        QCOMPARE(changes, 2);
        click(panel, "fxCat_recent");
        QVERIFY(child(panel, "fxEffect_boneca"));
        // Empties the list behind the panel's back, so that opening the category shows its hint.
        look().saved.clear();
        click(panel, "fxCat_saved");
        auto *empty = child<QLabel>(panel, "fxEffectsEmpty");
        QVERIFY(empty);
        QCOMPARE(empty->text(), QString("Toque no marcador em cima de um efeito para salvar."));
        click(panel, "fxSearchStart");
        auto *field = child<QLineEdit>(panel, "fxSearch");
        QVERIFY(field);
        field->setText("zzz");
        // setText() doesn't emit textEdited, which QLineEdit keeps for typing by the user, so the
        // signal is sent by hand.
        emit field->textEdited("zzz");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The field is looked up again, as the search may have rebuilt the content around it; the
        // typed text has to survive that.
        QCOMPARE(child<QLineEdit>(panel, "fxSearch")->text(), QString("zzz"));
        // A search without results has its own text, different from that of an empty saved list.
        QCOMPARE(child<QLabel>(panel, "fxEffectsEmpty")->text(), QString("Nenhum efeito com esse nome."));
        click(panel, "fxSearchClose");
        QVERIFY(!child(panel, "fxSearch"));
        // Saving, changing category and searching don't alter the picture, so none of them was
        // reported.
        QCOMPARE(changes, 2);
        panel->close();
    }

    void theEyesSliderSnapsToZero()
    {
        EffectsPanel *panel = open(true);
        panel->setTab("beauty");
        click(panel, "fxBeauty_eyes");
        auto *slider = child<FxSlider>(panel, "fxSlider");
        // Eyes can go either way from zero, so its slider must accept negative values.
        QVERIFY(slider && slider->isSigned());
        // Close to zero the value snaps, so -0.03 becomes 0. The -0.35 further down is far enough
        // out to be kept, and is shown as -35.
        slider->dragTo(-0.03);
        QCOMPARE(look().beauty["eyes"], 0.0);
        QCOMPARE(slider->text(), QString("0"));
        slider->dragTo(-0.35);
        QCOMPARE(look().beauty["eyes"], -0.35);
        QCOMPARE(slider->text(), QString("-35"));
        click(panel, "fxBeauty_auto");
        // "auto" sets several sliders' worth of beauty at once; smooth at 0.55 is the one checked,
        // and the tile then shows as chosen.
        QCOMPARE(look().beauty["smooth"], 0.55);
        QVERIFY(child<FxTile>(panel, "fxBeauty_auto")->isChosen());
        click(panel, "fxReset");
        QVERIFY(!look().anyBeauty());
        panel->close();
    }

    void makeupParts()
    {
        EffectsPanel *panel = open(true);
        panel->setTab("makeup");
        click(panel, "fxLook_glam");
        QCOMPARE(look().makeup, QString("glam"));
        click(panel, "fxChip_lip");
        // Picking a colour changes one part of the look, so "glam" turns into "custom".
        click(panel, "fxColour_3");
        QCOMPARE(look().part("lip").index, 3);
        QCOMPARE(look().makeup, QString("custom"));
        click(panel, "fxGloss");
        QVERIFY(look().gloss);
        click(panel, "fxChip_brow");
        click(panel, "fxBrow_arch");
        QCOMPARE(look().browShape, QString("arch"));
        // Switches off the part whose chip is selected, the brow. The lip stays in use until the
        // reset below clears the makeup.
        click(panel, "fxPart_none");
        QCOMPARE(look().part("brow").index, -1);
        click(panel, "fxReset");
        QVERIFY(!look().anyMakeup());
        panel->close();
    }

    void thePhotoBackground()
    {
        int picks = 0;
        // The stub keeps the callback instead of calling it, so the test decides when and how the
        // picker answers, as with a real dialog that stays open for a while.
        std::function<void(Photo::PickResult)> pending;
        EffectsPanel::setPicker([&](QWidget *, std::function<void(Photo::PickResult)> done) {
            ++picks;
            pending = done;
        });
        EffectsPanel *panel = open(true);
        panel->setTab("background");
        click(panel, "fxBackground_photo");
        QCOMPARE(picks, 1);
        // A result without a picture leaves the background as it was.
        pending({}); // cancelled
        QCOMPARE(look().background, QString("none"));
        click(panel, "fxBackground_photo");
        QImage img = blank(80, 60);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPG");
        // The bytes must be a real JPEG, because the look decodes them before it accepts the
        // photo.
        pending({false, Photo::Picked{bytes, "bg.jpg"}});
        QCOMPARE(look().background, QString("photo"));
        // Reset keeps the photo; choosing it again needs no picker.
        click(panel, "fxReset");
        QCOMPARE(look().background, QString("none"));
        QVERIFY(look().photoBytes);
        click(panel, "fxBackground_photo");
        // Still 2: the third click used the photo in memory and opened no picker.
        QCOMPARE(picks, 2);
        QCOMPARE(look().background, QString("photo"));
        panel->close();
        // The stub refers to local variables, so it has to be taken out before they go away.
        EffectsPanel::setPicker({});
    }

    void closingStoresTheLookButNeverOverwritesItWithDefaults()
    {
        // init() left the look at its defaults and not loaded, and this record is written past it.
        // If closing saved without loading first, the defaults would replace the crown and the
        // warm filter.
        Platform::preferences()->setString("tamvo.look", R"({"sticker":"crown","filter":"warm"})");
        // No camera was ever attached: the look was not loaded yet.
        EffectsPanel *panel = open(false);
        panel->close();
        const QString stored = Platform::preferences()->getString("tamvo.look");
        QVERIFY2(stored.contains("\"sticker\":\"crown\""), qPrintable(stored));
        QVERIFY(stored.contains("\"filter\":\"warm\""));
    }

    // Escape closes the sheet, and the page under it (the studio, where
    // Escape asks to end the broadcast) never hears it.
    void escapeClosesTheSheetOnly()
    {
        // Stands in for the page: it sees what reaches the window and counts Escape presses,
        // passing everything on.
        struct EscapeWatch : QObject {
            int heard = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                    ++heard;
                return false;
            }
        } page;
        window->installEventFilter(&page);
        window->activateWindow();
        // Key events go by the active window and its focus, so sending one earlier could miss.
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->setFocus();
        EffectsPanel *panel = open(false);
        QSignalSpy closed(panel, &EffectsPanel::closed);
        click(panel, "fxFilter_warm");
        // Sent to the native window and not to the panel, so that the key takes the route a real
        // one would.
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(page.heard, 0);
        // The watcher is a local object, so it is taken off the shared window before the next
        // test.
        window->removeEventFilter(&page);
    }

    void comparingStopsBeforeTheLookIsStored()
    {
        EffectsPanel *panel = open(true);
        panel->setTab("filters");
        click(panel, "fxFilter_bw");
        auto *compare = child<QAbstractButton>(panel, "fxCompare");
        QVERIFY(compare && compare->isVisibleTo(panel));
        // Pressed without a release: the panel is closed while the button is still held down.
        emit compare->pressed();
        QVERIFY(panel->comparing());
        const int before = changes;
        panel->close();
        // The record must hold the chosen filter, not the bare look shown during the comparison,
        // and ending the comparison on close must not be reported as a change.
        QVERIFY(Platform::preferences()->getString("tamvo.look").contains("\"filter\":\"bw\""));
        QCOMPARE(changes, before);
    }

    void theOverlayFollowsTheLetterBoxedPicture()
    {
        LiveFxState s;
        s.sticker = "crown";
        s.fit = "contain";
        s.faces = {FaceBox{0.25, 0.25, 0.5, 0.5, 10}};
        // A 100 × 100 picture in a 400 × 200 area: 200 × 200, 100 in from the left.
        auto squares = FxVideo::layout(s, QSizeF(400, 200), QSizeF(100, 100), false);
        QCOMPARE(squares.size(), 1);
        // The crown is 0.8 of the face's width, and the face is half of the 200-pixel picture: 80.
        const double side = 0.8 * 0.5 * 200;
        QCOMPARE(squares[0].rect.width(), side);
        // The crown is centred on the face: 200 × 0.5 + 100 - 40 = 160.
        QCOMPARE(squares[0].rect.left(), 200 * (0.5 * 0.5 + 0.25) + 100 - side / 2);
        // Its centre lies 0.14 of the face's height above the top of the box: 200 × 0.18 - 40 =
        // -4, so it may stick out over the edge.
        QCOMPARE(squares[0].rect.top(), 200 * (-0.14 * 0.5 + 0.25) + 0 - side / 2);
        // The face's roll is turned with the opposite sign.
        QCOMPARE(squares[0].angle, -10.0);
        // Mirrored, the face moves to the other side and the tilt turns.
        squares = FxVideo::layout(s, QSizeF(400, 200), QSizeF(100, 100), true);
        QCOMPARE(squares[0].angle, 10.0);
        s.sticker = "cat";
        // The overlay draws nothing for "cat", while "stars" gives three squares for a single
        // face.
        QVERIFY(FxVideo::layout(s, QSizeF(400, 200), QSizeF(100, 100), false).isEmpty());
        s.sticker = "stars";
        QCOMPARE(FxVideo::layout(s, QSizeF(400, 200), QSizeF(100, 100), false).size(), 3);
        // A picture without width has no scale to work with, so the result is empty instead of a
        // division by zero.
        QVERIFY(FxVideo::layout(s, QSizeF(400, 200), QSizeF(0, 100), false).isEmpty());

        FxVideo video(nullptr, s, false);
        video.resize(400, 200);
        video.setPicture(blank(100, 100));
        // The stickers are child widgets named by their index, so three stars give s0 to s2.
        QVERIFY(video.findChild<QWidget *>("s2"));
        s.faces.clear();
        video.setState(s);
        // Checked with no event processing in between, so setState() has to remove the stickers at
        // once and not through deleteLater().
        QVERIFY(!video.findChild<QWidget *>("s0"));
    }

    // An unfiltered frame, mirrored or not, is scaled straight into the
    // window: each quarter of the picture lands where the fit puts it, inside
    // a window that holds the video away from its corner.
    void thePictureLandsWhereTheFitPutsIt_data()
    {
        // The points are in the video's own coordinates, one inside each quarter. The picture's
        // centre is at 60,30 in both fits; mirroring swaps left and right but not top and bottom.
        QTest::addColumn<QString>("fit");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<QList<QPoint>>("quarters"); // where red, green, blue and yellow show
        // 40 × 80 in 120 × 60: covered, 120 × 240 with only the middle rows on view.
        QTest::newRow("cover") << "cover" << false << QList<QPoint>{{10, 10}, {110, 10}, {10, 50}, {110, 50}};
        QTest::newRow("cover mirrored") << "cover" << true << QList<QPoint>{{110, 10}, {10, 10}, {110, 50}, {10, 50}};
        // Inside, 30 × 60 from x = 45, over the dark gradient.
        QTest::newRow("contain") << "contain" << false << QList<QPoint>{{50, 10}, {70, 10}, {50, 50}, {70, 50}};
        QTest::newRow("contain mirrored") << "contain" << true << QList<QPoint>{{70, 10}, {50, 10}, {70, 50}, {50, 50}};
    }
    void thePictureLandsWhereTheFitPutsIt()
    {
        QFETCH(QString, fit);
        QFETCH(bool, mirror);
        QFETCH(QList<QPoint>, quarters);
        QImage picture(40, 80, QImage::Format_RGB32);
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        // Each temporary painter ends with its statement, which frees the image for the next one.
        QPainter(&picture).fillRect(0, 0, 20, 40, colors[0]);
        QPainter(&picture).fillRect(20, 0, 20, 40, colors[1]);
        QPainter(&picture).fillRect(0, 40, 20, 40, colors[2]);
        QPainter(&picture).fillRect(20, 40, 20, 40, colors[3]);
        LiveFxState s;
        s.fit = fit;
        QWidget window;
        window.resize(200, 120);
        auto *video = new FxVideo(nullptr, s, mirror, &window);
        // The offset of 30,20 would reveal drawing that ignores the widget's position in its
        // window; it is added to each point below.
        video->setGeometry(30, 20, 120, 60);
        video->setPicture(picture);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage shown;
        // A window can be exposed before its content is on screen, so it is grabbed again until
        // the pixel is no longer black. That pixel is 50,30 in the video, inside the picture for
        // both fits.
        QTRY_VERIFY((shown = window.screen()->grabWindow(window.winId()).toImage()).pixelColor(80, 50) != Qt::black);
        for (int i = 0; i < 4; ++i) {
            const QPoint at = quarters[i] + QPoint(30, 20);
            QVERIFY2(shown.pixelColor(at) == colors[i], qPrintable(QStringLiteral("%1 at %2,%3: %4").arg(i).arg(at.x()).arg(at.y())
                                                                      .arg(shown.pixelColor(at).name())));
        }
        // Nothing is drawn outside the video.
        QVERIFY(shown.pixelColor(10, 10) != colors[0] && shown.pixelColor(190, 110) != colors[3]);
    }

    // With the panel open the video still paints every frame, but the
    // panel's translucent card over it only every few frames.
    void theCardOverTheVideoIsNotRedrawnWithEveryFrame()
    {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QImage picture = blank(64, 64);
        // A child of the shared window, yet owned here, so it is gone before the next test. It is
        // created before the panel and therefore lies under it.
        std::unique_ptr<FxVideo> video(new FxVideo(nullptr, state, true, window));
        video->setGeometry(window->rect());
        video->setPicture(picture);
        video->show();
        EffectsPanel *panel = open(true);
        QWidget *card = child(panel, "fxCard");
        QVERIFY(card && card->isVisible());
        // The card has to lie fully over the video, which fills the window, or the paint counts
        // would say little.
        QVERIFY(window->rect().contains(QRect(card->mapTo(window, QPoint()), card->size())));
        // Gets the first paints out of the way before counting starts.
        QCoreApplication::processEvents();
        // What is inside the card; only what meets its rounded corners
        // follows the video.
        Paints inTabs(child(card, "fxTab_filters")), inContent(child(card, "fxContent")), onVideo(video.get());
        const int frames = 12;
        for (int i = 0; i < frames; ++i) {
            // A new hue for each frame, so that no two neighbouring frames are alike.
            picture.fill(QColor::fromHsv(i * 30, 200, 200));
            video->setPicture(picture);
            // Run once per frame, because Qt merges update requests that are still waiting into a
            // single paint.
            QCoreApplication::processEvents();
        }
        // The video must paint for each of the 12 frames, while the widgets inside the card may
        // paint 3 times at most.
        QCOMPARE(onVideo.count, frames);
        QVERIFY2(inTabs.count <= frames / 4 && inContent.count <= frames / 4,
                 qPrintable(QStringLiteral("%1, %2").arg(inTabs.count).arg(inContent.count)));
        panel->close();
    }

    void stickerDrawings()
    {
        QCOMPARE(StickerArt::ids().size(), 20);
        // Names without a drawing give an empty optional. "bgphoto:" names belong to the
        // background photo and are not drawn here.
        QVERIFY(!StickerArt::png("makeup"));
        QVERIFY(!StickerArt::png("bgphoto:abc"));
        QVERIFY(!StickerArt::png(""));
        const auto glasses = StickerArt::png("sunglasses");
        QVERIFY(glasses);
        const QImage img = QImage::fromData(*glasses);
        QCOMPARE(img.size(), QSize(512, 192));
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        // Asking for the same drawing again must not raise the counter, which shows that the
        // second PNG comes from a cache.
        const int renders = StickerArt::renders();
        QCOMPARE(StickerArt::png("sunglasses"), glasses);
        QCOMPARE(StickerArt::renders(), renders);
        const QImage left = QImage::fromData(*StickerArt::png("dogEarL"));
        const QImage right = QImage::fromData(*StickerArt::png("dogEarR"));
        int differ = 0;
        // The right ear should be the left one flipped. Smoothed edges can differ slightly after
        // flipping, so alpha may be off by 8, and fewer than one pixel in 500 may exceed that.
        const QImage mirrored = left.mirrored(true, false);
        for (int y = 0; y < left.height(); ++y)
            for (int x = 0; x < left.width(); ++x)
                differ += qAbs(qAlpha(mirrored.pixel(x, y)) - qAlpha(right.pixel(x, y))) > 8;
        QVERIFY2(differ < left.width() * left.height() / 500, qPrintable(QString::number(differ)));
        // Every drawing paints something.
        for (const QString &id : StickerArt::ids()) {
            const QImage art = QImage::fromData(*StickerArt::png(id));
            // canvas() must agree with the real size of the PNG.
            QCOMPARE(art.size(), StickerArt::canvas(id));
            int opaque = 0;
            // Every fourth pixel in both directions is enough to tell a drawing from an empty
            // canvas, and keeps the loop short.
            for (int y = 0; y < art.height(); y += 4)
                for (int x = 0; x < art.width(); x += 4)
                    opaque += qAlpha(art.pixel(x, y)) > 128;
            QVERIFY2(opaque > 10, qPrintable(id));
        }
    }

    void stickerIconsFitTheirBox()
    {
        // The box starts out fully transparent, so any alpha found later was painted.
        QImage box(38, 38, QImage::Format_ARGB32_Premultiplied);
        box.fill(Qt::transparent);
        {
            // The block ends the painter before the pixels are read.
            QPainter p(&box);
            StickerArt::paint(p, "sunglasses", QRectF(0, 0, 38, 38));
        }
        // 512 × 192 in 38 × 38: about 14 high, centred, empty bands above and below.
        QCOMPARE(qAlpha(box.pixel(19, 2)), 0);
        QCOMPARE(qAlpha(box.pixel(19, 35)), 0);
        // The drawing is scaled to the full width: 38 × 192 / 512 is 14.25 high, from about row 12
        // to row 26. Row 19 runs through its middle, while rows 2 and 35 above are in the empty
        // bands.
        QVERIFY(qAlpha(box.pixel(10, 19)) > 0);
        QImage none(38, 38, QImage::Format_ARGB32_Premultiplied);
        none.fill(Qt::transparent);
        {
            QPainter p(&none);
            // An unknown id paints nothing and leaves the image untouched.
            StickerArt::paint(p, "nothing", QRectF(0, 0, 38, 38));
        }
        QCOMPARE(none.pixel(19, 19), 0u);
    }
};

// As in any .cpp with a Q_OBJECT class, the moc include has to come after the class definition.
TAMVO_TEST_MAIN(FxPanelTest)
#include "tst_fx_panel.moc"
