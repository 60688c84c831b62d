// How the showcase is drawn: the pitch, the phone and its broadcast, the
// floating cards, the gift card and the chat.
#include "accounts/LiveMock.h"

#include "core/I18n.h"
#include "ui/ShellIcons.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace tamvo::app {

namespace {
const QColor &kPitch = LiveColors::grey;
const QColor kOrange = TamvoPalette::brandOrange();
const QColor kRed = TamvoPalette::brandRed();
const QColor kPink = TamvoPalette::pink();
const QColor &kGold = LiveColors::gold;

// These code points lie in Unicode's private use area, so they turn into pictures only in the icon
// font that glyph() sets; in a text font they would show as missing characters.
constexpr char16_t kVideocam = 0xe04b;
constexpr char16_t kGift = 0xe8f6;
constexpr char16_t kDiamond = 0xead5;
constexpr char16_t kHeart = 0xe87d;
constexpr char16_t kChat = 0xe0ca;
constexpr char16_t kSend = 0xe163;
constexpr char16_t kEye = 0xe8f4;

// Works on its own copy, so the shared colour constants stay untouched. The given opacity replaces
// the colour's own alpha and is not multiplied with it.
QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(a);
    return c;
}

QFont body(qreal size, int weight = QFont::Normal)
{
    return AppTheme::body(size, weight);
}

// Draws one icon as a character centred in the box. Font and pen are put back afterwards, so
// callers can mix icons with text without setting their own font again.
void glyph(QPainter &p, char16_t icon, const QRectF &box, qreal size, const QColor &color)
{
    p.save();
    p.setFont(AppTheme::icon(size));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QString(QChar(icon)));
    p.restore();
}

// Gives the advance width, the distance to where the next character would start. The pills, chips
// and cards are sized from it, so it must get the same font the text is later drawn with.
qreal textWidth(const QFont &f, const QString &s)
{
    return QFontMetricsF(f).horizontalAdvance(s);
}

// Starts fast and settles gently: 0 gives 0, 0.5 gives 0.875, 1 gives 1. Past 1 the curve would
// overshoot, so callers clamp the time with qMin first.
qreal easeOutCubic(qreal x)
{
    return 1 - std::pow(1 - x, 3);
}

// Slow at both ends: 0.25 gives 0.0625, 0.5 gives 0.5 and 0.75 gives 0.9375. The two halves meet
// at 0.5, so there is no jump. Expects x from 0 to 1.
qreal easeInOut(qreal x)
{
    return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2;
}

QLinearGradient gradientOver(const TamvoGradient &g, const QRectF &box)
{
    return g.over(box);
}

// Bar heights of the equalizer, one row per tick modulo 3. The tallest value, 26, equals the
// height of the box paintStage hands to paintEqualizer; a larger one would stick out above it.
const int kBars[3][5] = {{10, 22, 14, 26, 12}, {22, 12, 26, 10, 18}, {16, 26, 10, 18, 24}};

// The live tag at the screen's top right; the viewers sit under it.
QRectF mockLiveTag(qreal screenWidth)
{
    // Shared by paintScreen, which draws the tag, and paintTickParts, which hangs the viewers
    // below it, so the two cannot drift apart. On the 278 wide screen the tag spans x 210 to 266
    // and y 44 to 66.
    return QRectF(screenWidth - 12 - 56, 44, 56, 22);
}
} // namespace

// Paints back to front: the still pitch, its blinking dot, then the stage. The order matters for
// the dot too, because paintPitch finds m_pitchDot while the layer is being drawn.
void LiveMock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QTransform m = designTransform();
    const QRectF pitchBox(0, 0, 450, design.height());
    // The headline takes the page's text colour, so the layer follows the theme too.
    const TamvoPalette &pal = TamvoPalette::of(this);
    // The key joins the language code and the text colour, since both change the picture. Anything
    // else that paintPitch starts to depend on has to join the key, or a stale picture stays on
    // screen.
    drawLayer(p, m_pitchLayer, I18n::instance()->code() + pal.text.name(), m, pitchBox, {},
              [&](QPainter &lp) { paintPitch(lp, pitchBox); });
    // Set outright rather than combined, so drawing from here on is in design units whatever
    // transform was in use before. paintStage relies on this for its rings.
    p.setTransform(m);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(kRed, blink()));
    p.drawEllipse(m_pitchDot, 4, 4);
    paintStage(p, stageRect(), m);
}

// Fills the pitch layer from top to bottom with a running y. Besides painting it records
// m_pitchDot, which paintEvent needs for the dot it draws on top.
void LiveMock::paintPitch(QPainter &p, const QRectF &box)
{
    // Measure the column first so it sits centred in the height.
    const QFont pillFont = body(14, QFont::DemiBold);
    const QString pillText = t(QStringLiteral("Lives, presentes e chat em tempo real"));
    const QFont head = TamvoTheme::display(48);
    const QString line1 = t(QStringLiteral("Entre ao vivo."));
    const QString line2 = t(QStringLiteral("Sinta o pulso."));
    const QFont pitchFont = body(16.5);
    const QString pitch = t(QStringLiteral("O Tamvo é o app de lives para transmitir, conversar em tempo real e receber presentes de quem acompanha você. Simples de começar, feito para crescer."));
    QFontMetricsF hm(head);
    // The 1000 is just a generous height: the text wraps at the column width and the returned box
    // tells how tall it became.
    const QRectF pitchBox = QFontMetricsF(pitchFont).boundingRect(QRectF(0, 0, box.width(), 1000), Qt::TextWordWrap, pitch);
    // A quarter more than measured is reserved, both in the total and as the height of the text's
    // rectangle below.
    const qreal pitchH = pitchBox.height() * 1.25;
    // The sum mirrors the steps of y below: pill 34, gap 22, two headline lines, gap 18, pitch,
    // gap 26, chips 60. Two runs of chips take 22 + 10 + 22 = 54 and fit in that 60. Change a step
    // and this sum together, or the column leaves the centre.
    const qreal total = 34 + 22 + hm.height() * 2 + 18 + pitchH + 26 + 60;
    qreal y = box.top() + (box.height() - total) / 2;

    // The pill with the blinking dot.
    const qreal pillW = 16 + 8 + 10 + textWidth(pillFont, pillText) + 16;
    const QRectF pill(box.left(), y, pillW, 34);
    p.setPen(QPen(QColor::fromRgba(0x24FFFFFF), 1));
    p.setBrush(QColor::fromRgba(0x0FFFFFFF));
    p.drawRoundedRect(pill, 17, 17);
    // The blinking dot is drawn over the still layer on every frame.
    m_pitchDot = QPointF(pill.left() + 20, pill.center().y());
    p.setFont(pillFont);
    p.setPen(kPitch);
    p.drawText(QRectF(pill.left() + 34, pill.top(), pillW - 34, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, pillText);
    y += 34 + 22;

    p.setFont(head);
    p.setPen(TamvoPalette::of(this).text);
    // The extra 200 lets a long translated headline run past the 450 wide column instead of being
    // bounded by it.
    p.drawText(QRectF(box.left(), y, box.width() + 200, hm.height()), Qt::AlignLeft | Qt::AlignVCenter, line1);
    y += hm.height();
    // Gradient text over the text's own box.
    const qreal w2 = hm.horizontalAdvance(line2);
    // The gradient spans the measured width of the line, not the column, so the last colour is
    // reached at the last letter however long the translation is.
    QLinearGradient g(box.left(), 0, box.left() + w2, 0);
    g.setColorAt(0, kOrange);
    g.setColorAt(0.5, kPink);
    g.setColorAt(1, kRed);
    p.setPen(QPen(QBrush(g), 1));
    p.drawText(QRectF(box.left(), y, box.width() + 200, hm.height()), Qt::AlignLeft | Qt::AlignVCenter, line2);
    y += hm.height() + 18;

    p.setFont(pitchFont);
    p.setPen(kPitch);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WordWrap);
    p.drawText(QRectF(box.left(), y, box.width(), pitchH + 10), pitch, opt);
    y += pitchH + 26;

    // The three chips, wrapping 20 apart with runs 10 apart.
    struct ChipDef {
        char16_t icon;
        QString label;
    };
    const QList<ChipDef> chips{{kVideocam, t(QStringLiteral("Lives em alta qualidade"))},
                               {kGift, t(QStringLiteral("Presentes virtuais"))},
                               {ShellIcons::groupsFull, t(QStringLiteral("Agências parceiras"))}};
    const QFont chipFont = body(14.5, QFont::DemiBold);
    qreal x = box.left();
    for (const ChipDef &c : chips) {
        const qreal w = 18 + 8 + textWidth(chipFont, c.label);
        // A chip wraps when it would cross the right edge, except at the start of a run, where
        // wrapping would only leave an empty run. With widths 200, 170 and 160 in 450, the first
        // two end at 390, the third would end at 410 + 160 = 570 and moves 32 down.
        if (x > box.left() && x + w > box.right()) {
            x = box.left();
            y += 22 + 10;
        }
        glyph(p, c.icon, QRectF(x, y, 18, 22), 18, kOrange);
        p.setFont(chipFont);
        p.setPen(kPitch);
        p.drawText(QRectF(x + 26, y, w, 22), Qt::AlignVCenter | Qt::AlignLeft, c.label);
        x += w + 20;
    }
}

// Draws from back to front: rings, phone, live dot, sliding parts, floating cards. Still pictures
// come from layers that are merely shifted, so a normal frame repaints just the small moving
// pieces. Expects the painter to carry the design transform m on entry.
void LiveMock::paintStage(QPainter &p, const QRectF &stage, const QTransform &m)
{
    // An angle in radians that drives the whole stage: the rings turn by it, and the phone and
    // cards take their height from its cosine.
    const qreal t2 = floatPhase();
    const QPointF c = stage.center();
    const qreal s = scale();
    const QString lang = I18n::instance()->code();
    // Orbit rings behind the phone.
    // Each ring is stroked in short pieces: the raster engine hands a long
    // outline to the thread pool in slices, and waking the pool 25 times a
    // second costs more than the drawing.
    auto ring = [&](qreal diameter, const QColor &color, qreal angle) {
        // Qt applies the last named step first: the circle is flattened to 0.3 of its height, then
        // turned, then moved to the stage centre, then taken through the painter's transform.
        // Turning before flattening would keep the ellipse level and show no motion.
        const QTransform at = QTransform::fromTranslate(c.x(), c.y()).rotateRadians(angle).scale(1, 0.3) * p.transform();
        const qreal r = diameter / 2;
        // 96 pieces of 3 steps make 288 short lines of 1.25 degrees each, fine enough to look
        // round.
        constexpr int pieces = 96, steps = 3;
        p.save();
        // The points are already mapped by at, so the painter's own transform must not be applied
        // a second time.
        p.resetTransform();
        QPen pen(color);
        pen.setWidthF(1.5);
        pen.setCosmetic(true);
        // The ring colours are translucent. Caps reaching past the ends would overlap the
        // neighbouring piece and show as a brighter dot at each joint.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPointF from = at.map(QPointF(r, 0));
        for (int i = 0; i < pieces; ++i) {
            QPolygonF piece{from};
            for (int k = 1; k <= steps; ++k) {
                const qreal a = 2 * M_PI * (i * steps + k) / (pieces * steps);
                piece << at.map(QPointF(r * std::cos(a), r * std::sin(a)));
            }
            p.drawPolyline(piece);
            // The next piece starts at the very point where this one ended, which leaves no gap in
            // the outline.
            from = piece.last();
        }
        p.restore();
    };
    ring(560, alpha(kOrange, 0.45), t2);
    // The inner ring turns the other way at 0.7 of the speed.
    ring(470, alpha(kPink, 0.3), -0.7 * t2);

    // The phone: still for a tick (and again once its slides end), moved
    // as a whole by whole pixels; the slides and the live dot go over it.
    const QRectF phone(-150, -308, 300, 616);
    const QRectF screen = phone.adjusted(11, 11, -11, -11);
    const bool slide = sliding();
    // The cosine moves the phone between 0 and -14 design units, so it rises from its rest place
    // and never drops below it. Scaling comes before rounding because layers are shifted in
    // pixels: at phase pi and scale 0.5 the result is -7.
    const int bob = qRound((7 * std::cos(t2) - 7) * s);
    // The glow and the bezel never change: they are kept apart and copied
    // under each tick's screen.
    const QTransform phoneAt = QTransform::fromTranslate(c.x(), c.y()).rotate(-4) * m;
    // The margins must hold the glow of paintPhoneBody, whose largest step reaches 10 past the
    // sides and 50 below the phone. That leaves 2 units to spare; a wider glow needs a larger box
    // or it is cut off.
    const QRectF phoneBox = phone.adjusted(-12, -2, 12, 52);
    // The slide flag is part of the key so that the picture is made twice in a tick: without the
    // gift card and chat while they move, and once more with them when they rest. The bob stays
    // out of the key, as it is a mere shift of the finished picture.
    drawLayer(p, m_phoneLayer, QStringLiteral("%1|%2|%3").arg(lang).arg(m_tick).arg(slide), phoneAt, phoneBox,
              QPoint(0, bob), [&](QPainter &lp) {
                  // Uses the same transform and box as the layer being drawn, so both pictures
                  // cover the same area. The language is its whole key, which means that nothing
                  // drawn by paintPhone may depend on the tick.
                  const Layer &still = ensureLayer(m_phoneStillLayer, lang, phoneAt, phoneBox,
                                                   [&](QPainter &bp) { paintPhone(bp, phone); });
                  lp.save();
                  // The stored picture is already tilted and scaled. Copying it under the layer's
                  // transform would apply both again.
                  lp.resetTransform();
                  lp.drawPixmap(0, 0, still.pixmap);
                  lp.restore();
                  paintTickParts(lp, phone, !slide);
              });
    // Puts the origin at the screen's top left corner, tilted like the phone, because m_liveDot
    // and the sliding parts are in screen units. The bob was rounded in pixels, so dividing it by
    // s brings it back to design units; using the unrounded value would let these parts drift
    // against the phone's picture.
    p.setTransform(QTransform::fromTranslate(c.x(), c.y() + bob / s).rotate(-4).translate(screen.left(), screen.top())
                   * m);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(Qt::white, blink()));
    // The position comes from paintScreen, which runs while the phone layer is built, so this has
    // to follow the drawLayer call above.
    p.drawEllipse(m_liveDot, 3, 3);
    if (slide) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), screen.size()), 42, 42);
        // Keeps the gift card hidden until it passes the screen's left edge. The path is read in
        // the current transform, so it must be set after the one above.
        p.setClipPath(clip);
        paintGiftCard(p);
        paintChat(p, QRectF(QPointF(0, 0), screen.size()));
        // Without this the floating cards would be cut to the phone's screen.
        p.setClipping(false);
    }

    // The floating cards, each drawn once and moved; the equalizer over the
    // third one follows the tick.
    const qreal d = 5 * std::cos(t2 + 1.2) - 5;
    const bool english = lang == QLatin1String("en");
    struct CardDef {
        QPointF at;
        char16_t icon;
        bool highlighted, equalizer;
        QString title, subtitle;
        bool anchorRight;
        qreal dy;
    };
    // The point is the card's top left corner, or its top right one when anchorRight is set; the
    // 64 taken off is the card height. The second card moves against the others, and the third
    // goes 0.8 of the way. The third needs no icon since the equalizer takes its place.
    const CardDef cards[3] = {
        {QPointF(stage.left(), stage.top() + 190), kGift, true, false,
         english ? QStringLiteral("+2,430") : QStringLiteral("+2.430"), t(QStringLiteral("presentes hoje")), false, d},
        {QPointF(stage.right(), stage.bottom() - 170 - 64), ShellIcons::groupsFull, false, false, t(QStringLiteral("Agência Horizonte")),
         t(QStringLiteral("38 streamers associados")), true, -d},
        {QPointF(stage.left() + 10, stage.bottom() - 60 - 64), 0, false, true, t(QStringLiteral("Ao vivo agora")),
         t(QStringLiteral("em todo o Brasil")), false, 0.8 * d},
    };
    for (int i = 0; i < 3; ++i) {
        const CardDef &k = cards[i];
        const QRectF card = floatCardRect(k.at, k.title, k.subtitle, k.anchorRight);
        const int dy = qRound(k.dy * s);
        // The shadow's largest step reaches 6 below the card, so the 8 at the bottom holds it. The
        // 2 on the other sides leaves room for the border.
        drawLayer(p, m_cardLayers[i], lang, m, card.adjusted(-2, -2, 2, 8), QPoint(0, dy), [&](QPainter &lp) {
            paintFloatCard(lp, k.at, k.icon, k.highlighted, k.equalizer, k.title, k.subtitle, k.anchorRight);
        });
        if (k.equalizer) {
            // The card was shifted by whole pixels; the same rounded shift, taken back to design
            // units, keeps the bars fixed to it. The 36 by 26 box sits in the middle of the 40 by
            // 40 place the other cards use for their icon.
            p.setTransform(QTransform::fromTranslate(0, dy / s) * m);
            paintEqualizer(p, QRectF(card.left() + 16, card.top() + 19, 36, 26));
        }
    }
}

// Width is padding 14, icon 40, gap 12, the wider of the two texts, padding 18: a 100 wide text
// gives 184. paintStage sizes the layer with this and paintFloatCard draws with it, so the fonts
// here must match those set there.
QRectF LiveMock::floatCardRect(const QPointF &at, const QString &title, const QString &subtitle, bool anchorRight) const
{
    const qreal w = 14 + 40 + 12 + qMax(textWidth(body(14.5, QFont::ExtraBold), title), textWidth(body(12.5), subtitle)) + 18;
    return QRectF(anchorRight ? at.x() - w : at.x(), at.y(), w, 64);
}

void LiveMock::paintFloatCard(QPainter &p, const QPointF &at, char16_t icon, bool highlighted, bool equalizer,
                              const QString &title, const QString &subtitle, bool anchorRight)
{
    const QFont tf = body(14.5, QFont::ExtraBold);
    const QFont sf = body(12.5);
    const QRectF card = floatCardRect(at, title, subtitle, anchorRight);
    const qreal w = card.width();
    // Shadow, then the card.
    for (int i = 6; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 12));
        p.drawRoundedRect(card.adjusted(-i + 6, 20 - i * 2 + 6, i - 6, i * 2 - 6), 18, 18);
    }
    p.setPen(QPen(QColor::fromRgba(0x24FFFFFF), 1));
    p.setBrush(QColor::fromRgba(0xE016101E));
    p.drawRoundedRect(card, 18, 18);
    // Left empty on the equalizer card, but still computed there because the texts start 12 to the
    // right of it.
    const QRectF tile(card.left() + 14, card.top() + 12, 40, 40);
    if (equalizer) {
        // Drawn over the still card on every frame.
    } else if (highlighted) {
        p.setPen(Qt::NoPen);
        p.setBrush(gradientOver(TamvoPalette::brandGradient(), tile));
        p.drawRoundedRect(tile, 12, 12);
        glyph(p, icon, tile, 20, Qt::white);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0x0FFFFFFF));
        p.drawRoundedRect(tile, 12, 12);
        glyph(p, icon, tile, 20, kGold);
    }
    p.setPen(Qt::white);
    p.setFont(tf);
    p.drawText(QRectF(tile.right() + 12, card.top() + 12, w, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setPen(kPitch);
    p.setFont(sf);
    p.drawText(QRectF(tile.right() + 12, card.top() + 33, w, 20), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
}

// Moves the five bars from the previous tick's row of kBars to the current one within 600 ms, then
// holds them until the next tick.
void LiveMock::paintEqualizer(QPainter &p, const QRectF &box)
{
    const qreal k = easeInOut(qMin(1.0, sinceTick() / 600.0));
    // C++ keeps the sign in a remainder, so a plain % would index before the table for a negative
    // tick. With this, -1 gives 2.
    const int now = ((m_tick % 3) + 3) % 3;
    // Adding 2 modulo 3 is one step back without going negative: 0 gives 2, 1 gives 0.
    const int before = (now + 2) % 3;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        // On tick 0 nothing came before, so the bars stand at full height at once. On tick 1 the
        // first bar goes from 10 to 22 and is at 16 after 300 ms.
        const qreal h = kBars[before][i] + (kBars[now][i] - kBars[before][i]) * (m_tick == 0 ? 1 : k);
        // Bars grow upwards from the bottom line. Steps of 7 with a width of 4 put the last one's
        // right edge at 33.5, inside the 36 wide box.
        const QRectF bar(box.left() + 1.5 + i * 7, box.bottom() - h, 4, h);
        p.setBrush(gradientOver(TamvoPalette::brandGradient(), bar));
        p.drawRoundedRect(bar, 2, 2);
    }
}

void LiveMock::paintPhoneBody(QPainter &p, const QRectF &phone)
{
    // Shadows: a red glow and a dark drop.
    for (int i = 10; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(kRed, 0.035));
        p.drawRoundedRect(phone.adjusted(20 - i * 3, 40 + 20 - i * 3, -20 + i * 3, 40 - 20 + i * 3), 52, 52);
    }
    QLinearGradient bezel(phone.topLeft(), phone.bottomRight());
    bezel.setColorAt(0, QColor(0x2A, 0x24, 0x33));
    bezel.setColorAt(0.4, QColor(0x0E, 0x0B, 0x14));
    bezel.setColorAt(1, QColor(0x1C, 0x17, 0x24));
    p.setBrush(bezel);
    p.setPen(QPen(alpha(Qt::white, 0.1), 1.5));
    p.drawRoundedRect(phone, 52, 52);
}

// The body, the still screen and the notch: everything of the phone that no
// tick changes.
void LiveMock::paintPhone(QPainter &p, const QRectF &phone)
{
    // The body goes first because the screen and the notch lie on top of it.
    paintPhoneBody(p, phone);
    const QRectF screen = phone.adjusted(11, 11, -11, -11);
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(screen, 42, 42);
    // The clip is given in phone units and so has to be set before the move to screen units. The
    // restore below drops both again, since the notch is placed in phone units.
    p.setClipPath(clip);
    p.translate(screen.topLeft());
    paintScreen(p, QRectF(0, 0, screen.width(), screen.height()));
    p.restore();
    // The notch.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(phone.center().x() - 46, screen.top() + 9, 92, 26), 20, 20);
}

// What a tick changes, over the still phone: the viewers, and the gift card
// and the chat while they rest (while they slide they are drawn each frame).
void LiveMock::paintTickParts(QPainter &p, const QRectF &phone, bool still)
{
    const QRectF screen = phone.adjusted(11, 11, -11, -11);
    const QRectF sc(0, 0, screen.width(), screen.height());
    // Clips and moves the painter the same way as paintPhone, so that the parts land in the same
    // screen units as the still picture beneath them.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(screen, 42, 42);
    p.setClipPath(clip);
    p.translate(screen.topLeft());
    const QString viewersText = viewers(m_tick, I18n::instance()->code() == QLatin1String("en"));
    const QFont vf = body(10.5, QFont::Bold);
    // Padding 10, eye 12, gap 4, text, padding 10. The text's offset of 26 below is the first
    // three together.
    const qreal vw = 10 + 12 + 4 + textWidth(vf, viewersText) + 10;
    // Anchored at the right, so the pill grows to the left as the number gets longer. It starts at
    // y 72, 6 below the live tag.
    const QRectF vp(sc.width() - 12 - vw, mockLiveTag(sc.width()).bottom() + 6, vw, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(Qt::black, 0.4));
    p.drawRoundedRect(vp, 11, 11);
    glyph(p, kEye, QRectF(vp.left() + 10, vp.top(), 12, vp.height()), 12, Qt::white);
    p.setPen(Qt::white);
    p.setFont(vf);
    p.drawText(vp.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, viewersText);
    // What is painted here is frozen into the phone layer. sliding() therefore has to cover the
    // card's 500 ms and the chat's 350 ms, or a halfway position would stay until the next tick.
    if (still) {
        paintGiftCard(p);
        paintChat(p, sc);
    }
    p.restore();
}

// Paints the part of the broadcast that no tick changes, from the background forward, and records
// m_liveDot for paintStage. sc must start at the origin, because many positions below are plain
// numbers measured from it.
void LiveMock::paintScreen(QPainter &p, const QRectF &sc)
{
    const qreal W = sc.width();
    const qreal H = sc.height();
    QLinearGradient bg(0, 0, 0, H);
    bg.setColorAt(0, QColor(0x2B, 0x0F, 0x35));
    bg.setColorAt(0.6, QColor(0x17, 0x0A, 0x20));
    bg.setColorAt(1, QColor(0x0D, 0x06, 0x12));
    p.fillRect(sc, bg);
    // ax and ay count from the centre, with -1 and 1 at the edges. On the 278 by 594 screen, (0,
    // 1.1) lands at (139, 623.7), just below the bottom edge, and a radius of 0.9 becomes 267.3.
    // Past the radius the last colour, transparent, goes on, so filling the whole screen is
    // harmless.
    auto glow = [&](qreal ax, qreal ay, qreal radius, const QColor &color) {
        const QPointF centre(W / 2 * (1 + ax), H / 2 * (1 + ay));
        QRadialGradient g(centre, radius * qMax(W, H) / 2 * 1.0);
        g.setColorAt(0, color);
        g.setColorAt(1, Qt::transparent);
        p.fillRect(sc, g);
    };
    glow(0, 1.1, 0.9, alpha(kRed, 0.5));
    glow(0.7, -0.6, 0.6, alpha(kPink, 0.4));
    glow(-0.8, -0.3, 0.6, alpha(kOrange, 0.3));

    // The ring light.
    const QRectF ringBox(34, 180, 210, 210);
    // Strokes from 50 down to 15 wide share one centre line, so their light adds up towards it and
    // fades outwards. The solid 10 wide ring is then drawn on top.
    for (int i = 8; i >= 1; --i) {
        p.setPen(QPen(alpha(QColor(0xFF, 0xD2, 0xA0), 0.55 / 8), 10 + i * 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ringBox);
    }
    p.setPen(QPen(QColor::fromRgba(0x80FFECD6), 10));
    p.drawEllipse(ringBox);

    // The streamer figure at the bottom.
    {
        const QRectF area(0, H - 460, W, 460);
        // The figure is drawn in a 300 by 360 space and scaled evenly to fit. At 278 by 460 the
        // width decides, about 0.927, and the translation centres it and stands it on the bottom
        // edge.
        const qreal s = qMin(area.width() / 300, area.height() / 360);
        p.save();
        p.translate(area.left() + (area.width() - 300 * s) / 2, area.top() + area.height() - 360 * s);
        p.scale(s, s);
        QPainterPath bodyPath;
        bodyPath.moveTo(150, 70);
        bodyPath.cubicTo(116, 70, 92, 96, 92, 132);
        bodyPath.cubicTo(92, 156, 101, 176, 116, 188);
        bodyPath.lineTo(116, 206);
        bodyPath.cubicTo(66, 216, 30, 246, 20, 302);
        bodyPath.cubicTo(18, 314, 17, 336, 17, 360);
        bodyPath.lineTo(283, 360);
        bodyPath.cubicTo(283, 336, 282, 314, 280, 302);
        bodyPath.cubicTo(270, 246, 234, 216, 184, 206);
        bodyPath.lineTo(184, 188);
        bodyPath.cubicTo(199, 176, 208, 156, 208, 132);
        bodyPath.cubicTo(208, 96, 184, 70, 150, 70);
        bodyPath.closeSubpath();
        QLinearGradient fill(0, 70, 0, 360);
        fill.setColorAt(0, QColor(0x1C, 0x0A, 0x22));
        fill.setColorAt(1, QColor(0x07, 0x03, 0x0A));
        p.fillPath(bodyPath, fill);
        // The rim light is gone at 0.8 of the way, at y 302, so the flat lower edge of the figure
        // at 360 gets no visible line.
        QLinearGradient rim(0, 70, 0, 360);
        rim.setColorAt(0, alpha(kGold, 0.7));
        rim.setColorAt(0.45, alpha(kPink, 0.7));
        rim.setColorAt(0.8, alpha(kPink, 0));
        p.strokePath(bodyPath, QPen(QBrush(rim), 2.5));
        // Filled after the rim is stroked, so the hair covers the light where the two overlap.
        QPainterPath hair;
        hair.moveTo(96, 120);
        hair.cubicTo(96, 80, 120, 54, 152, 54);
        hair.cubicTo(188, 54, 212, 80, 210, 124);
        hair.cubicTo(202, 102, 184, 88, 162, 86);
        hair.cubicTo(136, 84, 114, 96, 96, 120);
        hair.closeSubpath();
        p.fillPath(hair, QColor(0x12, 0x06, 0x1A));
        p.restore();
    }

    // Header: the streamer pill, the live tag and the viewers.
    {
        const QRectF pill(12, 44, 168, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(Qt::black, 0.35));
        p.drawRoundedRect(pill, 20, 20);
        const QRectF avatar(pill.left() + 5, pill.top() + 5, 30, 30);
        p.setBrush(gradientOver(TamvoPalette::liveGradient(), avatar));
        p.setPen(QPen(alpha(Qt::white, 0.85), 2));
        p.drawEllipse(avatar);
        p.setPen(Qt::white);
        p.setFont(body(11, QFont::ExtraBold));
        p.drawText(avatar, Qt::AlignCenter, QStringLiteral("AU"));
        p.setFont(body(11.5, QFont::Bold));
        p.drawText(QRectF(avatar.right() + 6, pill.top() + 4, 90, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("aurora.canta"));
        glyph(p, kHeart, QRectF(avatar.right() + 6, pill.top() + 21, 12, 14), 10, kPink);
        p.setPen(alpha(Qt::white, 0.7));
        p.setFont(body(10));
        p.drawText(QRectF(avatar.right() + 20, pill.top() + 20, 70, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   t(QStringLiteral("48,2 mil")));
        const QRectF follow(pill.right() - 52, pill.top() + 9, 46, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRoundedRect(follow, 11, 11);
        p.setPen(Qt::white);
        p.setFont(body(10.5, QFont::ExtraBold));
        p.drawText(follow, Qt::AlignCenter, t(QStringLiteral("Seguir")));

        const QRectF live = mockLiveTag(W);
        p.setPen(Qt::NoPen);
        p.setBrush(gradientOver(TamvoPalette::brandGradient(), live));
        p.drawRoundedRect(live, 6, 6);
        // The blinking dot is drawn over the still phone on every frame.
        m_liveDot = QPointF(live.left() + 10, live.center().y());
        p.setPen(Qt::white);
        p.setFont(TamvoTheme::display(10));
        p.drawText(live.adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("LIVE"));
    }

    // Side buttons.
    {
        struct Side {
            char16_t icon;
            QColor color;
            QString label;
            bool highlighted;
        };
        const QList<Side> sides{{kHeart, kRed, t(QStringLiteral("98 mil")), false},
                                {kChat, Qt::white, t(QStringLiteral("3,1 mil")), false},
                                {kGift, Qt::white, t(QStringLiteral("Presente")), true},
                                {kSend, Qt::white, t(QStringLiteral("Enviar")), false}};
        // One button takes its disc of 38, 14 for the label and a gap of 12.
        const qreal each = 38 + 14 + 12;
        // Stacks the buttons so that the last label area ends 90 above the bottom; the added 12
        // cancels the gap after the last one. With four buttons and a height of 594 the first
        // starts at 260 and the last ends at 504.
        qreal y = H - 90 - sides.size() * each + 12;
        for (const Side &s : sides) {
            const QRectF disc(W - 10 - 38, y, 38, 38);
            p.setPen(Qt::NoPen);
            p.setBrush(s.highlighted ? QBrush(gradientOver(TamvoPalette::brandGradient(), disc)) : QBrush(alpha(Qt::black, 0.35)));
            p.drawEllipse(disc);
            glyph(p, s.icon, disc, 19, s.color);
            p.setPen(Qt::white);
            p.setFont(body(9.5, QFont::Bold));
            p.drawText(QRectF(disc.left() - 10, disc.bottom() + 1, 58, 13), Qt::AlignCenter, s.label);
            y += each;
        }
    }

    // The input bar.
    {
        const QRectF bar(12, H - 16 - 38, W - 24, 38);
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(Qt::black, 0.35));
        // The field stops 46 short of the bar's end: 38 for the gift disc and 8 between them.
        p.drawRoundedRect(bar.adjusted(0, 0, -46, 0), 19, 19);
        p.setPen(alpha(Qt::white, 0.6));
        p.setFont(body(12));
        p.drawText(bar.adjusted(16, 0, -46, 0), Qt::AlignVCenter | Qt::AlignLeft, t(QStringLiteral("Diga algo…")));
        const QRectF disc(bar.right() - 38, bar.top(), 38, 38);
        p.setPen(Qt::NoPen);
        p.setBrush(gradientOver(TamvoPalette::brandGradient(), disc));
        p.drawEllipse(disc);
        glyph(p, kGift, disc, 18, Qt::white);
    }
}

namespace {
// Draws a picture under the painter's turn in bands of a few lines, without
// edge smoothing (the pictures have clear edges of their own): the raster
// engine hands a fill of many spans to the thread pool in slices, and waking
// it 25 times a second costs more than the drawing.
void drawImageInBands(QPainter &p, const QPointF &at, const QImage &image)
{
    constexpr int bandLines = 32;
    // Source bands count image pixels while the target is in logical units, hence the division. A
    // card 40 high at ratio 2 has 80 lines and is drawn in bands of 32, 32 and 16, placed at 0, 16
    // and 32.
    const qreal dpr = image.devicePixelRatio();
    p.save();
    // Smoothed edges would also leave the seams between bands partly covered, and they would show
    // as thin lines on the tilted phone.
    p.setRenderHint(QPainter::Antialiasing, false);
    // The phone is tilted, so the picture is resampled; without this its text would look jagged.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int y = 0; y < image.height(); y += bandLines) {
        const QRect source(0, y, image.width(), qMin(bandLines, image.height() - y));
        p.drawImage(QRectF(at + QPointF(0, y / dpr), source.size() / dpr), image, source);
    }
    p.restore();
}
} // namespace

// The gift card slides in and out over 500 ms; its picture is drawn once a tick.
void LiveMock::paintGiftCard(QPainter &p)
{
    // Position follows the eased time while the opacity below follows plain time. When sliding in,
    // after 250 ms the card is at -260 + 272 * 0.875 = -22 with opacity 0.5.
    const qreal k = easeOutCubic(qMin(1.0, sinceTick() / 500.0));
    const bool shown = giftShown(m_tick);
    // Tick 0 has no predecessor, so it counts as unchanged and the card neither slides nor fades
    // there.
    const bool wasShown = m_tick == 0 ? shown : giftShown(m_tick - 1);
    // The card is 190 wide, so at -260 its right edge is at -70, well outside the screen. At rest
    // it stands 12 from the edge.
    const qreal fromX = wasShown ? 12 : -260;
    const qreal toX = shown ? 12 : -260;
    const qreal x = fromX + (toX - fromX) * k;
    const qreal opacity = (wasShown ? 1 : 0) + ((shown ? 1 : 0) - (wasShown ? 1 : 0)) * qMin(1.0, sinceTick() / 500.0);
    // While the card leaves, it must still show the gift of the tick before; taking the current
    // one would swap its content on the way out.
    const Gift g = featuredGift(shown ? m_tick : qMax(0, m_tick - 1));
    const qreal dpr = devicePixelRatioF();
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(I18n::instance()->code(), g.handle, g.name).arg(dpr);
    // Position and opacity are not part of the picture, so the frames of a slide reuse it.
    if (m_giftCard.key != key) {
        const QRectF card(0, 0, 190, 40);
        QImage image((card.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        // Must be set before the painter opens: from then on it works in logical units, and the
        // card keeps its 190 by 40 layout at any pixel ratio.
        image.setDevicePixelRatio(dpr);
        // A new QImage holds undefined pixels, and those outside the rounded shape would otherwise
        // show.
        image.fill(Qt::transparent);
        QPainter cp(&image);
        cp.setRenderHint(QPainter::Antialiasing);
        cp.setRenderHint(QPainter::TextAntialiasing);
        QLinearGradient fill(card.topLeft(), card.topRight());
        fill.setColorAt(0, alpha(kPink, 0.85));
        fill.setColorAt(1, alpha(kOrange, 0.25));
        cp.setPen(Qt::NoPen);
        cp.setBrush(fill);
        cp.drawRoundedRect(card, 20, 20);
        cp.setBrush(QColor::fromRgba(0xF2FFFFFF));
        const QPointF disc(card.left() + 20, card.center().y());
        cp.drawEllipse(disc, 15, 15);
        glyph(cp, kDiamond, QRectF(disc.x() - 15, disc.y() - 15, 30, 30), 16, kPink);
        cp.setPen(Qt::white);
        cp.setFont(body(11, QFont::ExtraBold));
        cp.drawText(QRectF(card.left() + 42, card.top() + 4, 100, 16), Qt::AlignLeft | Qt::AlignVCenter, g.handle);
        cp.setPen(alpha(Qt::white, 0.85));
        cp.setFont(body(10));
        cp.drawText(QRectF(card.left() + 42, card.top() + 20, 100, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    t(QStringLiteral("enviou")) + QLatin1Char(' ') + t(g.name));
        cp.setPen(kGold);
        cp.setFont(TamvoTheme::display(18, QFont::ExtraBold));
        cp.drawText(QRectF(card.right() - 50, card.top(), 44, card.height()), Qt::AlignVCenter | Qt::AlignRight, g.count);
        cp.end();
        m_giftCard = {image, key};
    }
    // Reached when the card is hidden both before and after the tick, and at the very end of
    // sliding out.
    if (opacity <= 0)
        return;
    p.save();
    p.setOpacity(opacity);
    // The top at 104 leaves 10 below the viewers pill, which ends at 94.
    drawImageInBands(p, QPointF(x, 104), m_giftCard.image);
    p.restore();
}

// The chat: five rows stacked from the bottom, faded at the top; on a tick
// the rows move up by one place. Each row's picture is drawn once a tick.
void LiveMock::paintChat(QPainter &p, const QRectF &sc)
{
    const qreal W = sc.width();
    const qreal H = sc.height();
    // On the 278 by 594 screen this is 202 wide and runs from y 360 to 530: 10 above the input bar
    // and clear of the side buttons, whose labels start at x 220.
    const QRectF area(12, H - 64 - 170, W - 12 - 64, 170);
    const qreal dpr = devicePixelRatioF();
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(I18n::instance()->code()).arg(m_tick).arg(area.width()).arg(dpr);
    if (m_chatRows.key != key) {
        // Drops the old rows along with the key, because the loop below appends.
        m_chatRows = {{}, key};
        const QFont hf = body(11, QFont::ExtraBold);
        const QFont tf = body(11);
        for (const ChatRow &r : chatRows(m_tick)) {
            // The bold handle, then the text in the column beside it: both are
            // measured as drawn, so a line that fits is never wrapped.
            const QString handle = r.handle + QLatin1Char(' ');
            const qreal hw = QFontMetricsF(hf).horizontalAdvance(handle);
            // The 24 is 10 of padding on both sides plus 4 spare, so rounding in the text layout
            // does not wrap a line that just fits. Longer rows are capped at the area's width and
            // wrap.
            const qreal width = qMin(area.width(), hw + QFontMetricsF(tf).horizontalAdvance(r.text) + 24);
            const QRectF need = QFontMetricsF(tf).boundingRect(QRectF(0, 0, width - 20 - hw, 400), Qt::TextWordWrap, r.text);
            // A tenth more than the measured text height, plus 6 above and 6 below.
            const qreal h = need.height() * 1.1 + 12;
            const QRectF box(0, 0, width, h);
            QImage image((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter rp(&image);
            rp.setRenderHint(QPainter::Antialiasing);
            if (r.gift) {
                QLinearGradient g(box.topLeft(), box.topRight());
                g.setColorAt(0, alpha(kRed, 0.55));
                g.setColorAt(1, alpha(kOrange, 0.3));
                rp.setBrush(g);
            } else {
                rp.setBrush(alpha(Qt::black, 0.32));
            }
            rp.setPen(Qt::NoPen);
            rp.drawRoundedRect(box, 12, 12);
            rp.setFont(hf);
            rp.setPen(kGold);
            rp.drawText(QRectF(box.left() + 10, box.top() + 6, box.width() - 20, h), Qt::AlignLeft | Qt::AlignTop, handle);
            rp.setFont(tf);
            rp.setPen(Qt::white);
            rp.drawText(QRectF(box.left() + 10 + hw, box.top() + 6, box.width() - 20 - hw, h),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, r.text);
            rp.end();
            m_chatRows.rows << image;
        }
    }

    // The rows go into a picture of their own because the fade at the end works on whatever is
    // already there; applied directly to p it would erase the phone's screen as well.
    QImage layer((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    QPainter lp(&layer);
    // Runs from 1 at the tick to 0 after 350 ms, when the rows are at rest.
    const qreal shift = 1 - easeOutCubic(qMin(1.0, sinceTick() / 350.0));
    qreal bottom = area.height();
    // Goes from the last row to the first, stacking upwards with gaps of 6. At rest a last row 28
    // high has its top at 142 in the 170 high area, and the row above ends at 136. What passes the
    // top edge is cut off by the layer.
    for (qsizetype i = m_chatRows.rows.size() - 1; i >= 0; --i) {
        const QImage &row = m_chatRows.rows.at(i);
        // Taken from the finished picture rather than measured again, so the stacking matches the
        // size that was rounded to whole pixels.
        const qreal h = row.height() / dpr;
        const qreal top = bottom - h + (m_tick > 0 ? shift * (h + 6) : 0);
        // Whole device pixels, so the copy stays a plain one.
        lp.drawImage(QPointF(0, qRound(top * dpr) / dpr), row);
        bottom = top - 6;
    }
    // Fade the upper 35 % (below it the mask is opaque and would change
    // nothing, so only the band is filled).
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    const qreal band = 0.35 * area.height();
    QLinearGradient mask(0, 0, 0, band);
    mask.setColorAt(0, Qt::transparent);
    mask.setColorAt(1, Qt::black);
    lp.fillRect(QRectF(0, 0, area.width(), band), mask);
    // The painter has to be finished before its image is used as a source.
    lp.end();
    drawImageInBands(p, area.topLeft(), layer);
}

} // namespace tamvo::app
