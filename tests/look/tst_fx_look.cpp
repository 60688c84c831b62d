// The camera look: catalogues, the stored record, presets, the renderer's
// settings map, face boxes, the viewers' effects state and the filters.
#include "LookTestUtil.h"
#include "support/TestEnv.h"

#include "core/I18n.h"
#include "core/Platform.h"
#include "look/LiveEffects.h"
#include "look/LiveFx.h"
#include "look/LiveFxLook.h"

#include "engine/platform/Preferences.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

using namespace tamvo;
using namespace tamvo::app;
using tamvo::test::look;

namespace {

// Encodes a one-colour picture in memory, so that tests can hand setBackgroundPhoto() real JPEG
// data of a chosen size without a fixture file.
QByteArray jpeg(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return out;
}

// Puts raw text under the preference key, past the look's own save(), so a test can plant old,
// partial or malformed records for load() to read.
void store(const QByteArray &json)
{
    Platform::preferences()->setString("tamvo.look", QString::fromUtf8(json));
}

// Reduces presets to their ids in list order, so one QCOMPARE checks membership, order and
// duplicates together.
QStringList ids(const QList<FxEffect> &list)
{
    QStringList out;
    for (const FxEffect &e : list)
        out << e.id;
    return out;
}

QVariantList rgba(double r, double g, double b, double a)
{
    return {r, g, b, a};
}

// Compares number lists with a tolerance of 1e-4, as the expected colour channels are rounded:
// 0.3804 stands for a fraction with more digits. A QVariant that holds no list gives an empty one
// from toList() and fails on the size, so a missing key can't pass for a colour.
bool near(const QVariant &got, const QVariantList &want)
{
    const QVariantList list = got.toList();
    if (list.size() != want.size())
        return false;
    for (int i = 0; i < list.size(); ++i)
        if (std::abs(list[i].toDouble() - want[i].toDouble()) > 1e-4)
            return false;
    return true;
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot it is named after, and init() runs again before each of those
// rows.
class FxLookTest : public QObject {
    Q_OBJECT

private slots:
    // The look is one shared object that also writes to the preferences and to a photo file, so
    // all three are cleared or one test would see another's leavings. The language is set because
    // labels and preset search depend on it, and the expected texts below are Portuguese unless a
    // test switches.
    void init()
    {
        look().resetForTesting();
        Platform::preferences()->remove("tamvo.look");
        QFile::remove(LiveLook::photoPath());
        I18n::instance()->set("pt");
    }

    void anEmptyStoreGivesTheInitialLook()
    {
        look().load();
        // Finding no record still counts as having loaded.
        QVERIFY(look().loaded);
        QCOMPARE(look().background, QString("none"));
        QCOMPARE(look().makeupAmount, 0.8);
        // Index -1 means the part is off. Its amount keeps a starting value all the same, which is
        // why any() can be false while the amounts are above zero.
        QCOMPARE(look().part("lip"), (LookPart{-1, 0.6}));
        QVERIFY(!look().any());
    }

    // QJsonObject sorts its keys, so the order can't be checked on a parsed record. The test looks
    // for each key in the raw bytes instead and parses them just for the count and the values.
    void theStoredRecordKeepsItsKeyOrder()
    {
        look().beauty["smooth"] = 0.5;
        look().saved = {"boneca"};
        const QByteArray json = look().toJson();
        const QStringList keys = {"beauty", "gpx", "makeup", "makeupAmount", "parts", "gloss", "browShape", "effect",
                                  "saved", "recent", "filter", "filterAmount", "sticker", "background", "deepar"};
        // indexOf() gives -1 for a missing key, so starting at -1 with a strict comparison makes
        // an absent key fail in the same way as a misplaced one.
        int last = -1;
        for (const QString &k : keys) {
            const int at = json.indexOf("\"" + k.toUtf8() + "\":");
            QVERIFY2(at > last, qPrintable(k));
            last = at;
        }
        // Nested maps keep the fixed orders too.
        QVERIFY(json.indexOf("\"smooth\"") < json.indexOf("\"eyes\""));
        // A part that is off is written too, with its index and amount.
        QVERIFY(json.indexOf("\"lip\":[-1,0.6]") < json.indexOf("\"freckles\""));
        const QJsonObject back = QJsonDocument::fromJson(json).object();
        // The loop found each expected key; equal counts rule out extra ones.
        QCOMPARE(back.size(), keys.size());
        QCOMPARE(back["beauty"].toObject()["smooth"].toDouble(), 0.5);
    }

    // Sets preset, saved list, sticker, background and a negative beauty value, then compares the
    // JSON before and after, which covers every field toJson() writes in one go. The background is
    // a plain one on purpose: "photo" would need its file as well.
    void aRecordRoundTrips()
    {
        look().applyEffect("bronzeVerao");
        look().toggleSaved("cinema");
        look().sticker = "crown";
        look().background = "ocean";
        look().beauty["eyes"] = -0.35;
        const QByteArray json = look().toJson();
        look().resetForTesting();
        QVERIFY(look().fromMap(QJsonDocument::fromJson(json).object()));
        QCOMPARE(look().toJson(), json);
    }

    // Each row is a stored record, the field to look at and its expected value. Pairs and lists
    // are flattened to text, such as "-1,0.5" for index and amount, so that one QVariant column
    // serves them all.
    void readingTheRecord_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("want");
        // An index outside the palette turns the part off, but the amount stored beside it is
        // still taken.
        QTest::newRow("lip-index-out-of-palette") << QByteArray(R"({"parts":{"lip":[12,0.5]}})") << "lip" << QVariant("-1,0.5");
        // A shorter list is accepted: the missing amount falls back to the lip's 0.6.
        QTest::newRow("lip-index-only") << QByteArray(R"({"parts":{"lip":[3]}})") << "lip" << QVariant("3,0.6");
        QTest::newRow("lip-empty") << QByteArray(R"({"parts":{"lip":[]}})") << "lip" << QVariant("-1,0.6");
        // A makeup name that isn't known is worked out from the parts: one part in use gives
        // "custom", no parts give "none".
        QTest::newRow("custom-from-parts") << QByteArray(R"({"makeup":"x","parts":{"lip":[1,0.5]}})") << "makeup" << QVariant("custom");
        QTest::newRow("none-from-parts") << QByteArray(R"({"makeup":"x","parts":{}})") << "makeup" << QVariant("none");
        // Slim 0.2 with eyes 0.15 is the old default. In this record both go to 0 while smooth
        // stays at 0.4; in the next, which also sets nose, the same two values are kept as they
        // are.
        QTest::newRow("old-default-dropped") << QByteArray(R"({"beauty":{"smooth":0.4,"slim":0.2,"eyes":0.15}})") << "beauty" << QVariant("0.4,0,0");
        QTest::newRow("old-default-kept") << QByteArray(R"({"beauty":{"slim":0.2,"eyes":0.15,"nose":0.3}})") << "beauty" << QVariant("0,0.2,0.15");
        // Eyes runs from -1 to 1, so -3 stops at -1. Smooth below is cut at the upper end, 1.7 to
        // 1.
        QTest::newRow("eyes-clamped") << QByteArray(R"({"beauty":{"eyes":-3}})") << "eyes" << QVariant(-1.0);
        QTest::newRow("smooth-clamped") << QByteArray(R"({"beauty":{"smooth":1.7}})") << "smooth" << QVariant(1.0);
        // The unknown id and the number are dropped without ending the reading. Duplicates are
        // left in.
        QTest::newRow("recent-filtered") << QByteArray(R"({"recent":["x","boneca","boneca",3]})") << "recent" << QVariant("boneca,boneca");
        QTest::newRow("unknown-sticker") << QByteArray(R"({"sticker":"hat"})") << "sticker" << QVariant("none");
        QTest::newRow("brow-shape") << QByteArray(R"({"browShape":"arch"})") << "browShape" << QVariant("arch");
        QTest::newRow("deepar-kept") << QByteArray(R"({"deepar":"viking"})") << "deepar" << QVariant("viking");
    }
    void readingTheRecord()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QVariant, want);
        store(json);
        look().load();
        LiveLook &l = look();
        // arg() prints a double in its short form, 0.6 and not 0.600000, which is what the rows'
        // text relies on.
        auto part = [](const LookPart &p) { return QString("%1,%2").arg(p.index).arg(p.amount); };
        // A row with a new field name needs its own branch here, as a name that matches none is
        // compared with nothing.
        if (field == "lip")
            QCOMPARE(part(l.part("lip")), want.toString());
        else if (field == "makeup")
            QCOMPARE(l.makeup, want.toString());
        else if (field == "beauty")
            QCOMPARE(QString("%1,%2,%3").arg(l.beauty["smooth"]).arg(l.beauty["slim"]).arg(l.beauty["eyes"]),
                     want.toString());
        else if (field == "eyes" || field == "smooth")
            QCOMPARE(l.beauty[field], want.toDouble());
        else if (field == "recent")
            QCOMPARE(l.recent.join(','), want.toString());
        else if (field == "sticker")
            QCOMPARE(l.sticker, want.toString());
        else if (field == "browShape")
            QCOMPARE(l.browShape, want.toString());
        else if (field == "deepar")
            QCOMPARE(l.deepar, want.toString());
    }

    // With no "parts" in the record, the named look fills them in: rose gives lip colour 1 at 0.6.
    // It also decides the gloss, so the stored false ends up true. The preset id and the brow
    // shape are taken from the record as they stand.
    void anOlderRecordNamesOnlyALook()
    {
        store(R"({"makeup":"rose","gloss":false,"effect":"boneca","browShape":"thick"})");
        look().load();
        QCOMPARE(look().makeup, QString("rose"));
        QVERIFY(look().gloss);
        QCOMPARE(look().part("lip"), (LookPart{1, 0.6}));
        QCOMPARE(look().effect, QString("boneca"));
        QCOMPARE(look().browShape, QString("thick"));
    }

    // Fields are read in a fixed order and the first one of the wrong type stops the reading.
    // Smooth comes before the bad makeupAmount and is kept; the filter comes after it and stays
    // "none", although "warm" is a valid id.
    void aMalformedValueEndsTheReadingThere()
    {
        store(R"({"beauty":{"smooth":0.3},"makeupAmount":"lots","filter":"warm"})");
        look().load();
        QCOMPARE(look().beauty["smooth"], 0.3);
        QCOMPARE(look().makeupAmount, 0.8);
        QCOMPARE(look().filter, QString("none"));
        store("not json");
        // Clears what the first record left behind, so the 0.8 below comes from the failed parse
        // and not from the earlier load.
        look().resetForTesting();
        look().load();
        QCOMPARE(look().makeupAmount, 0.8);
    }

    void thePhotoBackgroundNeedsItsFile()
    {
        // A record can outlive its photo. Since init() removed the file, the choice falls back to
        // "none".
        store(R"({"background":"photo"})");
        look().load();
        QCOMPARE(look().background, QString("none"));

        look().resetForTesting();
        const QByteArray photo = jpeg(300, 400);
        QVERIFY(look().setBackgroundPhoto(photo));
        // The key is the first 12 hex digits of the SHA-1 of the kept bytes, so the same photo
        // gets the same key and another photo a different one.
        QCOMPARE(look().photoKey,
                 QString::fromLatin1(QCryptographicHash::hash(photo, QCryptographicHash::Sha1).toHex().left(12)));
        // Width over height: 300 / 400.
        QCOMPARE(look().photoAspect, 0.75);
        look().save();
        look().resetForTesting();
        look().load();
        QCOMPARE(look().background, QString("photo"));
        // Getting back the very same bytes shows that a photo within the size limit is kept as
        // given, not encoded anew. It also shows that the file survives resetForTesting(), which
        // clears just the look in memory.
        QCOMPARE(look().photoBytes, std::optional<QByteArray>(photo));
    }

    // The host takes pictures up to 4096 on a side: a bigger photo is made
    // to fit before it is kept and sent, its shape unchanged.
    void aBigPhotoIsMadeToFit()
    {
        const QByteArray photo = jpeg(5000, 2500);
        QVERIFY(look().setBackgroundPhoto(photo));
        // QVERIFY leaves the test on failure, so the optional is known to hold a value before it
        // is dereferenced below.
        QVERIFY(look().photoBytes);
        const QImage sent = QImage::fromData(*look().photoBytes);
        // The longer side is brought down to the limit and the shorter follows, here to half of
        // it, since 5000 × 2500 is 2 to 1.
        QCOMPARE(sent.size(), QSize(LiveLook::kPhotoMaxSide, LiveLook::kPhotoMaxSide / 2));
        QCOMPARE(look().photoAspect, 2.0);
        QFile kept(LiveLook::photoPath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The file holds the reduced bytes, so a later load() gives the same picture that is sent
        // now.
        QCOMPARE(kept.readAll(), *look().photoBytes);
    }

    // The bytes must decode before anything is touched. Background, file and bytes in memory are
    // checked one by one, since a failure halfway could leave one of them changed.
    void aPhotoThatIsNoPictureChangesNothing()
    {
        look().background = "blur";
        QVERIFY(!look().setBackgroundPhoto("not a picture"));
        QCOMPARE(look().background, QString("blur"));
        QVERIFY(!QFile::exists(LiveLook::photoPath()));
        QVERIFY(!look().photoBytes);
    }

    void savedPresetsToggle()
    {
        look().toggleSaved("boneca");
        look().toggleSaved("cinema");
        // The newest saved preset goes to the front. A second toggle takes an id out and leaves
        // the rest in order.
        QCOMPARE(look().saved, (QStringList{"cinema", "boneca"}));
        look().toggleSaved("boneca");
        QCOMPARE(look().saved, QStringList{"cinema"});
    }

    void presetListings()
    {
        // A count to update along with the catalogue. The lists below are compared in full, so a
        // change of order shows up too.
        QCOMPARE(LiveEffects::all().size(), 31);
        QCOMPARE(ids(LiveEffects::list("fun")),
                 (QStringList{"gatinha", "coelhinha", "auau", "rainha", "apaixonada", "diabinha", "anjinha", "borboleta"}));
        // "popular" draws from other categories: rainha is in the "fun" list as well.
        QCOMPARE(ids(LiveEffects::list("popular")),
                 (QStringList{"morangoMel", "sardinhas", "naturalGlow", "boneca", "felina", "noiteGlam", "olhosMel",
                              "vermelho", "peleVidro", "rainha"}));
        // The search text is trimmed and its case ignored, and it reaches beyond the category
        // given: olhosVerdes is not in the popular list above.
        QCOMPARE(ids(LiveEffects::list("popular", std::nullopt, "  OLHOS ")),
                 (QStringList{"olhosVerdes", "olhosAzuis", "olhosCinza", "olhosMel"}));
        // An explicit id list takes the place of the category. Unknown ids are skipped, while
        // order and repeats are kept.
        QCOMPARE(ids(LiveEffects::list("popular", QStringList{"x", "boneca", "boneca"})), (QStringList{"boneca", "boneca"}));
        I18n::instance()->set("en");
        // Search goes by the labels of the current language, so "eyes" finds in English what
        // "olhos" finds in Portuguese.
        QCOMPARE(ids(LiveEffects::list("popular", std::nullopt, "eyes")),
                 (QStringList{"olhosVerdes", "olhosAzuis", "olhosCinza", "olhosMel"}));
        I18n::instance()->set("pt");
        // With no preset of that id, the id itself serves as the label.
        QCOMPARE(LiveEffects::label("nope"), QString("nope"));
        QCOMPARE(LiveEffects::catLabel("other"), QString("Divertidos"));
    }

    void presetTileColours()
    {
        // Joins both tile colours as #rrggbb text, so a failure shows the whole pair.
        auto hex = [](const std::pair<QColor, QColor> &c) { return c.first.name() + c.second.name(); };
        QCOMPARE(hex(LiveEffects::colors(*LiveEffects::byId("morangoMel"))), QString("#ff5a6e#b08a3e"));
        QCOMPARE(hex(LiveEffects::colors(*LiveEffects::byId("cinema"))), QString("#5e1428#141012"));
    }

    // Applies presets one after another to show what each replaces and what it leaves alone.
    void presetsAreAppliedAndRemembered()
    {
        look().applyEffect("boneca");
        look().applyEffect("noiteGlam");
        int on = 0;
        // Adds 1 for each part in use. Six are on after the second preset, so the parts that only
        // "boneca" used have gone.
        for (const QString &p : LiveMakeup::parts())
            on += look().part(p).index >= 0;
        QCOMPARE(on, 6);
        // Parts the new preset doesn't use go back to off with their starting amount, rather than
        // keeping the one from the preset before.
        QCOMPARE(look().part("flush"), (LookPart{-1, 0.5}));
        QCOMPARE(look().part("iris"), (LookPart{-1, 0.4}));
        QVERIFY(!look().gloss);
        QCOMPARE(look().makeup, QString("custom"));
        QCOMPARE(look().recent, (QStringList{"noiteGlam", "boneca"}));

        look().applyEffect("bronzeVerao");
        QCOMPARE(look().filter, QString("warm"));
        QCOMPARE(look().filterAmount, 0.7);
        look().applyEffect("sardinhas");
        QCOMPARE(look().filter, QString("none"));
        // A preset without a filter resets the filter's name but leaves its strength, so 0.7 stays
        // from bronzeVerao.
        QCOMPARE(look().filterAmount, 0.7);

        look().beauty["smooth"] = 0.2;
        look().beauty["sharpen"] = 0.4;
        look().applyEffect("peleVidro");
        // Beauty is merged: the preset's smooth replaces 0.2 and its whiten is added, while
        // sharpen, which it doesn't set, keeps 0.4.
        QCOMPARE(look().beauty["smooth"], 0.7);
        QCOMPARE(look().beauty["whiten"], 0.35);
        QCOMPARE(look().beauty["sharpen"], 0.4);

        // Applying the preset in force's opposite, "none", keeps beauty.
        look().applyEffect("none");
        QVERIFY(!look().anyMakeup());
        QCOMPARE(look().sticker, QString("none"));
        QCOMPARE(look().beauty["smooth"], 0.7);
        QCOMPARE(look().effect, QString("none"));
        // An unknown id must change nothing, the recent list included.
        const QStringList before = look().recent;
        look().applyEffect("not-a-preset");
        QCOMPARE(look().recent, before);
        QCOMPARE(look().effect, QString("none"));
    }

    void recentKeepsFifteen()
    {
        const QList<FxEffect> &all = LiveEffects::all();
        // One preset more than the list holds, so the first applied is pushed out at the other
        // end.
        for (int i = 0; i < 16; ++i)
            look().applyEffect(all[i].id);
        QCOMPARE(look().recent.size(), 15);
        QCOMPARE(look().recent.first(), all[15].id);
        QVERIFY(!look().recent.contains(all[0].id));
        // This preset is already listed: it moves to the front instead of appearing twice, and the
        // size stays at 15.
        look().applyEffect(all[5].id);
        QCOMPARE(look().recent.size(), 15);
        QCOMPARE(look().recent.first(), all[5].id);
        // Stored and read back, the list keeps its order.
        const QStringList recent = look().recent;
        store(look().toJson());
        look().resetForTesting();
        look().load();
        QCOMPARE(look().recent, recent);
    }

    void looksAndParts()
    {
        look().applyLook("rose");
        QCOMPARE(look().makeup, QString("rose"));
        QVERIFY(look().gloss);
        // The strength is cut to 1, and changing a single part means the makeup no longer matches
        // "rose", so its name becomes "custom".
        look().setPart("lip", 3, 1.5);
        QCOMPARE(look().part("lip"), (LookPart{3, 1.0}));
        QCOMPARE(look().makeup, QString("custom"));
        look().applyLook("none");
        QVERIFY(!look().anyMakeup());
        QCOMPARE(look().makeup, QString("none"));
        QCOMPARE(LiveMakeup::swatch("glam").size(), 3);
        // An unknown look gets the label of "none".
        QCOMPARE(LiveMakeup::label("x"), QString("Nenhum"));
        QCOMPARE(LiveMakeup::partLabel("looks"), QString("Visuais"));
    }

    // The settings map is complete even when nothing is switched on: a setting that is off is sent
    // with its neutral value and not left out.
    void theDefaultLookSendsEveryKeyAtItsDefault()
    {
        const QVariantMap m = look().toNative();
        for (const char *k : {"smooth", "whiten", "sharpen", "slim", "nose", "eyes"})
            QCOMPARE(m.value(k), QVariant(0.0));
        for (const QString &p : LiveMakeup::parts())
            QCOMPARE(m.value(p), QVariant(QVariantList{0, 0, 0, 0}));
        QCOMPARE(m.value("gloss"), QVariant(0.0));
        for (const char *k : {"gpxSmooth", "gpxWhiten", "gpxSharpen", "gpxSlim", "gpxEyes", "gpxLip", "gpxBlush"})
            QCOMPARE(m.value(k), QVariant(0));
        QCOMPARE(m.value("browShape"), QVariant(0));
        // value() also gives a null for a missing key, so contains() is needed to tell "sent as
        // null" from "not sent".
        QVERIFY(m.contains("filter") && m.value("filter").isNull());
        QCOMPARE(m.value("bg"), QVariant(0));
        QCOMPARE(m.value("bgA"), QVariant(QVariantList{0, 0, 0}));
        QCOMPARE(m.value("bgB"), QVariant(QVariantList{0, 0, 0}));
        QCOMPARE(m.value("bgImg"), QVariant(QString()));
        QCOMPARE(m.value("bgImgA"), QVariant(0.5625));
        QCOMPARE(m.value("stickers"), QVariant(QVariantList{}));
        // The terms follow the groups checked above in the same order, 33 in all, so a key added
        // to the map must be added here and checked too.
        QCOMPARE(m.size(), 6 + 11 + 1 + 7 + 1 + 1 + 1 + 2 + 1 + 1 + 1);
    }

    void settingsFromTheLook()
    {
        look().setPart("lip", 3, 0.6);
        look().makeupAmount = 0.8;
        QVariantMap m = look().toNative();
        // The colour goes out as fractions of 1 with the strength as alpha. A lip strength of 0.6
        // under a makeupAmount of 0.8 ends up as 0.36.
        QVERIFY(near(m["lip"], rgba(1.0, 0.3804, 0.3216, 0.36)));
        look().gloss = true;
        look().makeupAmount = 0.5;
        QCOMPARE(look().toNative()["gloss"].toDouble(), 0.4);
        // Choosing "photo" without any photo bytes sends the same values as no background.
        look().background = "photo";
        m = look().toNative();
        QCOMPARE(m["bg"], QVariant(0));
        QCOMPARE(m["bgImg"], QVariant(QString()));
        QVERIFY(look().setBackgroundPhoto(jpeg(40, 30)));
        m = look().toNative();
        QCOMPARE(m["bg"], QVariant(5));
        // The image name carries the key made from the photo's bytes, so a different photo is sent
        // under a different name.
        QCOMPARE(m["bgImg"].toString(), "bgphoto:" + look().photoKey);
        QCOMPARE(look().photoKey.size(), 12);
        QCOMPARE(m["bgImgA"].toDouble(), 40.0 / 30.0);
        look().background = "sunset";
        m = look().toNative();
        QCOMPARE(m["bg"], QVariant(4));
        QVERIFY(near(m["bgA"], {250 / 255.0, 140 / 255.0, 77 / 255.0}));
        look().sticker = "glasses";
        const QVariantList stickers = look().toNative()["stickers"].toList();
        QCOMPARE(stickers.size(), 1);
        QCOMPARE(stickers[0].toMap()["img"], QVariant("sunglasses"));
        // This ratio must match the canvas of the drawing, 512 × 192, which the panel's tests
        // check on the picture itself.
        QCOMPARE(stickers[0].toMap()["a"].toDouble(), 512.0 / 192.0);
        look().sticker = "petals";
        // Petals are placed relative to the screen instead of a face.
        QCOMPARE(look().toNative()["stickers"].toList()[0].toMap()["anchor"], QVariant("screen"));
        look().filter = "warm";
        look().filterAmount = 0.5;
        // A filter is sent as its 20 matrix values, already adjusted to filterAmount, and not as a
        // name.
        QCOMPARE(look().toNative()["filter"].toList().size(), 20);
        look().browShape = "thick";
        QCOMPARE(look().toNative()["browShape"], QVariant(3));
    }

    // FaceBox reads untrusted numbers and writes rounded ones: x to four decimals, 0.123456 to
    // 0.1235, and roll to one, 12.345 to 12.3. Yaw is read but not written.
    void faceBoxes()
    {
        const auto f = FaceBox::fromMap({{"x", 0.123456}, {"y", 0.5}, {"w", 0.25}, {"h", 0.3}, {"roll", 12.345}, {"yaw", 8}});
        QVERIFY(f);
        QCOMPARE(f->yaw, 8.0);
        const QVariantMap m = f->toMap();
        QCOMPARE(m["x"].toDouble(), 0.1235);
        QCOMPARE(m["roll"].toDouble(), 12.3);
        QVERIFY(!m.contains("yaw"));
        // A number given as text makes the whole box invalid, whereas a missing field just counts
        // as 0.
        QVERIFY(!FaceBox::fromMap({{"x", "0.2"}}));
        QCOMPARE(FaceBox::fromMap({})->w, 0.0);
        // Out of range: kept to what a face in the frame can have.
        const auto far = FaceBox::fromMap({{"x", 1e300}, {"y", -1e300}, {"w", 1e300}, {"h", -5}, {"roll", 1e9},
                                            {"yaw", std::numeric_limits<double>::quiet_NaN()}});
        QVERIFY(far);
        // Traced by field: x is cut to 2, y to -1, w to 2, a negative h to 0 and roll to 360. Yaw
        // becomes 0, a case of its own because each ordered comparison with NaN is false.
        QCOMPARE(*far, (FaceBox{2, -1, 2, 0, 360, 0}));
    }

    // Another client's face list keeps the few a tracker sends.
    void faceListBounded()
    {
        QVariantList faces;
        for (int i = 0; i < 18000; ++i)
            faces << QVariantMap{{"x", 0.1}, {"y", 0.1}, {"w", 0.2}, {"h", 0.2}};
        const auto s = LiveFxState::fromMap(QVariantMap{{"sticker", "crown"}, {"faces", faces}});
        // A list that is too long is shortened; the state is still accepted.
        QVERIFY(s);
        QCOMPARE(s->faces.size(), LiveFxState::maxFaces);
    }

    void effectsStates()
    {
        // No payload at all is valid and gives the defaults. Just a malformed one gives an empty
        // optional.
        auto none = LiveFxState::fromMap(QVariant());
        QVERIFY(none);
        QCOMPARE(none->filter, QString("none"));
        QCOMPARE(none->fit, QString("cover"));
        QVERIFY(none->faces.isEmpty());
        // The entry 1 is no map and is skipped, while the map beside it counts as a face with its
        // missing fields at 0.
        const auto s = LiveFxState::fromMap(QVariantMap{{"fit", "contain"}, {"faces", QVariantList{1, QVariantMap{{"x", 0.2}}}}});
        QVERIFY(s);
        QVERIFY(s->contain());
        QCOMPARE(s->faces.size(), 1);
        QCOMPARE(s->faces[0].x, 0.2);
        QCOMPARE(s->faces[0].w, 0.0);
        // A JSON round trip, as viewers get it.
        LiveFxState state;
        state.sticker = "crown";
        // Yaw is left at 0 and the numbers have few decimals, because toJson() drops the one and
        // rounds the others; anything else would not come back equal.
        state.faces = {FaceBox{0.1, 0.2, 0.3, 0.4, 5}};
        QCOMPARE(LiveFxState::fromJson(state.toJson()), std::optional<LiveFxState>(state));
    }

    // Where a face list has an entry that isn't a map, just that entry goes. A face with a field
    // of the wrong type, or faces that aren't a list, costs the whole state: the first row is
    // refused in spite of its valid sticker.
    void malformedPayloadsFromOtherClientsAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("face-text") << QByteArray(R"({"sticker":"crown","faces":[{"x":"left"}]})");
        QTest::newRow("face-bool") << QByteArray(R"({"faces":[{"w":true}]})");
        QTest::newRow("faces-object") << QByteArray(R"({"faces":{"x":1}})");
        QTest::newRow("faces-text") << QByteArray(R"({"faces":"none"})");
        QTest::newRow("not-a-map") << QByteArray(R"([1,2])");
    }
    void malformedPayloadsFromOtherClientsAreIgnored()
    {
        QFETCH(QByteArray, payload);
        const QJsonDocument doc = QJsonDocument::fromJson(payload);
        // fromJson() takes a value, so the document's root is wrapped by hand, as an array or as
        // an object.
        const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        QVERIFY(!LiveFxState::fromJson(value));
    }

    void filterStrengths()
    {
        const auto warm = LiveFilters::withAmount("warm", 0.5);
        QVERIFY(warm);
        // The matrix has four rows of five, each ending in an offset. Half strength gives 1.05 for
        // the first factor and 5 for the first offset.
        QCOMPARE((*warm)[0], 1.05);
        QCOMPARE((*warm)[4], 5.0);
        // Strength 0 and "none" give no matrix at all, so there is nothing to apply.
        QVERIFY(!LiveFilters::withAmount("warm", 0));
        QVERIFY(!LiveFilters::withAmount("none", 1));
        // A strength above 1 counts as 1: asked for 2, all 20 values equal those of the full
        // filter.
        const auto vivid = LiveFilters::withAmount("vivid", 2);
        const auto full = LiveFilters::matrix("vivid");
        for (int i = 0; i < 20; ++i)
            QCOMPARE((*vivid)[i], (*full)[size_t(i)]);
        QCOMPARE(LiveFilters::label("sepia"), QString("Normal"));
        QCOMPARE(LiveFilters::ids().size(), 8);
        QImage px(1, 1, QImage::Format_ARGB32);
        // Three different channels, so equal red and green afterwards can only come from the
        // filter.
        px.fill(QColor(100, 150, 200));
        const QRgb bw = LiveFilters::apply("bw", px).pixel(0, 0);
        QCOMPARE(qRed(bw), qGreen(bw));
        QCOMPARE(LiveFilters::apply("none", px).pixel(0, 0), px.pixel(0, 0));
    }
};

// The moc file included below holds the meta-object code of the class. It is needed because a
// Q_OBJECT class is defined here in a .cpp file and not in a header.
TAMVO_TEST_MAIN(FxLookTest)
#include "tst_fx_look.moc"
