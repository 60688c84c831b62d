/*
 * Builds the content of each tab of the effects panel and the slider that goes with it, as new
 * widgets that read the shared look. build() picks the content; slider() returns the control with
 * one callback to re-read its value and another telling whether to show it. Edits to the look or
 * the studio state go through the panel's changed(), moves between categories, parts and search
 * through select(), while bookmarks just refresh the panel. Tiles and buttons ask the look or the
 * panel for their state through lambdas, so the same widgets stay right after a change. Signal
 * connections use the panel as context and end with it.
 */
#include "look/EffectsPanelTabs.h"

#include "look/EffectsPanel.h"
#include "look/EffectsPanelParts.h"

#include "core/I18n.h"
#include "look/LiveEffects.h"
#include "look/LiveFxLook.h"
#include "look/StickerArt.h"
#include "ui/PaintCache.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

LiveLook *look()
{
    return LiveLook::instance();
}

QScrollArea *scrollRow(QWidget *content, const QString &name = QStringLiteral("fxRow"))
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the strip grow to the width of the viewport, which gives the stretch at its end room to
    // push the items left.
    scroll->setWidgetResizable(true);
    // The child selectors reach the strip inside the viewport but not the tiles within it, so the
    // panel's card shows through behind them.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                                         "QScrollBar:horizontal { height: 4px; background: transparent; }"
                                         "QScrollBar::handle:horizontal { background: rgba(255,255,255,0.25); border-radius: 2px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"));
    // The scroll area takes ownership of the content, so callers keep just the returned widget.
    scroll->setWidget(content);
    return scroll;
}

QScrollArea *tileRow(const QList<QWidget *> &tiles)
{
    auto *strip = new QWidget;
    auto *h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    for (QWidget *tl : tiles)
        h->addWidget(tl, 0, Qt::AlignTop);
    // Takes up the spare width, so a short row keeps its tiles side by side at the left instead of
    // spreading them.
    h->addStretch();
    return scrollRow(strip);
}

void blockedSign(QPainter &p, const QRectF &c)
{
    // Leaves the middle 40 % of the face: about 21 px of 52. The bar's ends lie 15 % in from the
    // corners of that square, which is where its diagonal meets the circle.
    const QRectF r = c.adjusted(c.width() * 0.3, c.height() * 0.3, -c.width() * 0.3, -c.height() * 0.3);
    p.setPen(QPen(LiveColors::stroke, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    p.drawLine(QPointF(r.left() + r.width() * 0.15, r.top() + r.height() * 0.85),
               QPointF(r.right() - r.width() * 0.15, r.top() + r.height() * 0.15));
}

// A colour emoji is decoded and scaled each time it is drawn, and the tiles
// repaint with the video under the panel: each face is drawn once and kept.
void emojiFace(QPainter &p, const QRectF &c, const QString &emoji, double scale = 0.5)
{
    // The size is part of the cache key, since the same emoji is drawn at several scales: 52 px at
    // 0.5 gives 26.
    const int pixels = int(c.height() * scale);
    const QSizeF box = c.size();
    const QPixmap face = PaintCache::cached(QStringLiteral("fxEmojiFace/%1/%2").arg(emoji).arg(pixels), box.toSize(),
                                            p.device()->devicePixelRatio(), [&](QPainter &q) {
                                                QFont f;
                                                f.setPixelSize(pixels);
                                                q.setFont(f);
                                                q.setPen(Qt::white);
                                                // Drawn from the origin because this painter works
                                                // on the cached picture; the tile's position comes
                                                // in with drawPixmap() below.
                                                q.drawText(QRectF(QPointF(0, 0), box), Qt::AlignCenter, emoji);
                                            });
    p.drawPixmap(c.topLeft(), face);
}

void diagonal(QPainter &p, const QRectF &c, const QList<QColor> &colours)
{
    // With no colours the tile's own faint base stays visible.
    if (colours.isEmpty())
        return;
    QLinearGradient g(c.topLeft(), c.bottomRight());
    // Spreads the colours evenly: three of them land at 0, 0.5 and 1. A single colour is put at 0,
    // as the division would otherwise be by zero. The rectangle is filled whole, and the tile's
    // clip gives it its shape.
    for (int i = 0; i < colours.size(); ++i)
        g.setColorAt(colours.size() == 1 ? 0 : double(i) / (colours.size() - 1), colours[i]);
    p.fillRect(c, g);
}

void glyph(QPainter &p, const QRectF &c, const QString &icon, double size = 22)
{
    p.setFont(AppTheme::icon(size));
    p.setPen(Qt::white);
    p.drawText(c, Qt::AlignCenter, icon);
}

// Makes a tile without a parent; the layout it is added to places it in the widget tree. Both
// callbacks run during painting, so they should stay cheap and must not change the look.
FxTile *tile(const QString &name, const QString &label, FxTile::Face face, std::function<bool()> chosen,
             std::function<bool()> dotted = {})
{
    auto *tl = new FxTile(label, std::move(face));
    tl->setObjectName(name);
    tl->chosen = std::move(chosen);
    tl->dotted = std::move(dotted);
    return tl;
}

QLabel *grey(const QString &text)
{
    auto *l = new QLabel(text);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.55); background: transparent;"));
    l->setFont(AppTheme::body(12));
    return l;
}

FxTextButton *fxTextButton(const QString &name, const QString &text, std::function<bool()> on)
{
    auto *b = new FxTextButton(text);
    b->setObjectName(name);
    b->on = std::move(on);
    return b;
}

// The sliders all edit one value of the look through the change step.
FxSlider *valueSlider(EffectsPanel *panel, std::function<double()> get, std::function<void(double)> set,
                      bool isSigned, std::function<void()> *sync, const std::function<void()> &changed)
{
    auto *s = new FxSlider;
    s->setSigned(isSigned);
    // Set before the connection is made, and setValue() emits nothing anyway, so building a slider
    // does not count as a change.
    s->setValue(get());
    // The value is written first, so whatever changed() sets off already sees the new one.
    QObject::connect(s, &FxSlider::moved, panel, [set, changed](double v) {
        set(v);
        changed();
    });
    *sync = [s, get] { s->setValue(get()); };
    return s;
}

} // namespace

// Maps a tab's name to its content. A name that matches none of the tests gets the camera tab, so
// a new tab needs its own test here and, if it has a value to set, a branch in slider().
QWidget *EffectsTabs::build(EffectsPanel *panel, const QString &tab)
{
    if (tab == QLatin1String("effects"))
        return effects(panel);
    if (tab == QLatin1String("beauty"))
        return beauty(panel);
    if (tab == QLatin1String("makeup"))
        return makeup(panel);
    if (tab == QLatin1String("filters"))
        return filters(panel);
    if (tab == QLatin1String("stickers"))
        return stickers(panel);
    if (tab == QLatin1String("background"))
        return background(panel);
    return camera(panel);
}

// Returns the slider for the tab and its current selection, or null where there is nothing to set.
// `shown` is filled on each path, but `sync` is left untouched when null is returned. The
// callbacks hold bare pointers to the widgets made here, so they must be replaced or dropped when
// those widgets are deleted.
QWidget *EffectsTabs::slider(EffectsPanel *panel, const QString &tab, std::function<void()> *sync,
                             std::function<bool()> *shown)
{
    LiveLook *lk = look();
    // The change passed on is empty because the slider's setter has already written the value; the
    // call is made for what the panel does after a change.
    auto changed = [panel] { panel->changed([] {}); };
    if (tab == QLatin1String("effects")) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("fxEffectSlider"));
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Tokens::spaceSm);
        // An FxTile without a label or `chosen`, so it never gets a ring; being saved shows as a
        // filled mark instead of an outline. It looks up the current effect at each paint and so
        // follows a new choice.
        auto *mark = new FxTile(QString(), [lk](QPainter &p, const QRectF &c) {
            const QRectF b = c.adjusted(c.width() * 0.32, c.height() * 0.28, -c.width() * 0.32, -c.height() * 0.26);
            QPainterPath m;
            m.moveTo(b.topLeft());
            m.lineTo(b.topRight());
            m.lineTo(b.bottomRight());
            m.lineTo(b.center().x(), b.bottom() - b.height() * 0.28);
            m.lineTo(b.bottomLeft());
            m.closeSubpath();
            if (lk->saved.contains(lk->effect))
                p.fillPath(m, Qt::white);
            else
                p.strokePath(m, QPen(Qt::white, 2));
        });
        mark->setObjectName(QStringLiteral("fxBookmark"));
        mark->side = 36;
        // The face starts 4 px from the top, so 36 + 4 fits exactly; the size hint would ask for
        // 48 × 44.
        mark->setFixedSize(40, 40);
        QObject::connect(mark, &QAbstractButton::clicked, panel, [panel, lk] {
            // Saving does not alter the picture, so this refreshes the panel without going through
            // changed().
            lk->toggleSaved(lk->effect);
            panel->refresh();
        });
        h->addWidget(mark);
        // Edits the same amount as the slider of the makeup tab's "looks", so moving one moves the
        // other.
        FxSlider *s = valueSlider(
            panel, [lk] { return lk->makeupAmount; }, [lk](double v) { lk->makeupAmount = v; }, false, sync, changed);
        h->addWidget(s, 1);
        // Copied out before `sync` is replaced: the new callback needs the old one by value, and
        // calling through the pointer would make it call itself. The added update() repaints the
        // mark, which depends on the effect and not on the slider.
        auto inner = *sync;
        *sync = [inner, mark] {
            inner();
            mark->update();
        };
        *shown = [lk] { return lk->effect != QLatin1String("none"); };
        return box;
    }
    if (tab == QLatin1String("beauty")) {
        // Taken by value, so this slider stays tied to the key it was built for; choosing another
        // beauty tile needs a new slider, not just a sync. A key without an entry reads as 0.
        const QString key = panel->beautyKey;
        *shown = [] { return true; };
        return valueSlider(
            panel, [lk, key] { return lk->beauty.value(key); }, [lk, key](double v) { lk->beauty[key] = v; },
            LiveBeauty::isSigned(key), sync, changed);
    }
    if (tab == QLatin1String("makeup")) {
        // A whole look has one common amount, while a single part has its own. That is why the two
        // cases below read and write different values.
        const QString part = panel->makeupPart;
        if (part == QLatin1String("looks")) {
            *shown = [lk] { return lk->anyMakeup(); };
            return valueSlider(
                panel, [lk] { return lk->makeupAmount; }, [lk](double v) { lk->makeupAmount = v; }, false, sync,
                changed);
        }
        *shown = [lk, part] { return lk->part(part).index >= 0; };
        // The setter passes the current index back in, so dragging changes the strength and keeps
        // the colour. Without a colour (index below 0) the slider is hidden, as there is nothing
        // to strengthen.
        return valueSlider(
            panel, [lk, part] { return lk->part(part).amount; },
            [lk, part](double v) { lk->setPart(part, lk->part(part).index, v); }, false, sync, changed);
    }
    if (tab == QLatin1String("filters")) {
        *shown = [lk, panel] { return lk->filter != QLatin1String("none") && panel->attached(); };
        return valueSlider(
            panel, [lk] { return lk->filterAmount; }, [lk](double v) { lk->filterAmount = v; }, false, sync, changed);
    }
    *shown = [] { return false; };
    return nullptr;
}

QWidget *EffectsTabs::effects(EffectsPanel *panel)
{
    LiveLook *lk = look();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("fxEffectsTab"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Tokens::spaceXs);

    auto *headerStrip = new QWidget;
    auto *h = new QHBoxLayout(headerStrip);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    QString query;
    // While searching, the field takes the place of the category buttons, and the list further
    // down ignores the category. The category itself is kept, so closing the search returns to it.
    if (panel->searching) {
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("fxSearch"));
        field->setPlaceholderText(t(QStringLiteral("Buscar efeitos")));
        field->setStyleSheet(QStringLiteral("QLineEdit { color: white; background: rgba(255,255,255,0.1);"
                                            " border: none; border-radius: 14px; padding: 4px 12px; }"));
        field->setText(panel->searchText);
        panel->m_search = field;
        query = panel->searchText;
        // textEdited fires for typing but not for setText(), so filling the field again during a
        // rebuild does not start another one.
        QObject::connect(field, &QLineEdit::textEdited, panel, [panel](const QString &text) {
            panel->searchText = text;
            panel->rebuild();
        });
        h->addWidget(field, 1);
        auto *close = fxTextButton(QStringLiteral("fxSearchClose"), QStringLiteral("\u2715"), [] { return true; });
        close->setToolTip(t(QStringLiteral("Fechar")));
        QObject::connect(close, &QAbstractButton::clicked, panel, [panel] {
            // The focus is given up while the pointer still refers to this field, and the pointer
            // is cleared after that, so nothing reaches for a field that a rebuild may remove.
            panel->select([panel] {
                panel->searching = false;
                panel->searchText.clear();
                if (panel->m_search)
                    panel->m_search->clearFocus();
                panel->m_search = nullptr;
            });
        });
        h->addWidget(close);
        // Each keystroke rebuilds the content and with it this field, so focus and cursor have to
        // be put back or typing would stop after one letter. Queued, because the field is not yet
        // in the panel's window here; with the field as context, the call is dropped if the field
        // is deleted first.
        QMetaObject::invokeMethod(field, [field] {
            field->setFocus();
            field->setCursorPosition(field->text().size());
        }, Qt::QueuedConnection);
    } else {
        auto *none = fxTextButton(QStringLiteral("fxEffectNone"), t(QStringLiteral("Nenhum")),
                                [lk] { return lk->effect == QLatin1String("none"); });
        QObject::connect(none, &QAbstractButton::clicked, panel,
                         [panel, lk] { panel->changed([lk] { lk->applyEffect(QStringLiteral("none")); }); });
        h->addWidget(none);
        // Starts a mode rather than showing a state, so it never lights up.
        auto *search = fxTextButton(QStringLiteral("fxSearchStart"), t(QStringLiteral("Buscar efeitos")), [] { return false; });
        QObject::connect(search, &QAbstractButton::clicked, panel,
                         [panel] { panel->select([panel] { panel->searching = true; }); });
        h->addWidget(search);
        // "saved" and "recent" share panel->category with the ids from LiveEffects::categories(),
        // so exactly one selection is held and those two ids must not be used for a real category.
        for (const auto &[id, label] : {std::pair{QStringLiteral("saved"), QStringLiteral("Salvos")},
                                        std::pair{QStringLiteral("recent"), QStringLiteral("Recentes")}}) {
            auto *b = fxTextButton(QStringLiteral("fxCat_") + id, t(label), [panel, id] { return panel->category == id; });
            QObject::connect(b, &QAbstractButton::clicked, panel,
                             [panel, id] { panel->select([panel, id] { panel->category = id; }); });
            h->addWidget(b);
        }
        auto *divider = new QFrame;
        divider->setFixedSize(1, 18);
        divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.2);"));
        h->addWidget(divider);
        for (const QString &cat : LiveEffects::categories()) {
            auto *b = fxTextButton(QStringLiteral("fxCat_") + cat, LiveEffects::catLabel(cat),
                                 [panel, cat] { return panel->category == cat; });
            QObject::connect(b, &QAbstractButton::clicked, panel,
                             [panel, cat] { panel->select([panel, cat] { panel->category = cat; }); });
            h->addWidget(b);
        }
    }
    h->addStretch();
    auto *header = scrollRow(headerStrip, QStringLiteral("fxEffectsHeader"));
    // Room for the 34 px text buttons and the 4 px scroll bar.
    header->setFixedHeight(38);
    v->addWidget(header);

    QList<FxEffect> list;
    QString empty;
    if (panel->searching) {
        // A search goes through the effects without a category or a list of ids; the two cases
        // below restrict by ids alone, and the last by category alone.
        list = LiveEffects::list(QString(), std::nullopt, query);
        empty = t(QStringLiteral("Nenhum efeito com esse nome."));
    } else if (panel->category == QLatin1String("saved")) {
        list = LiveEffects::list(QString(), lk->saved);
        empty = t(QStringLiteral("Toque no marcador em cima de um efeito para salvar."));
    } else if (panel->category == QLatin1String("recent")) {
        list = LiveEffects::list(QString(), lk->recent);
        empty = t(QStringLiteral("Os efeitos que você usar aparecem aqui."));
    } else {
        list = LiveEffects::list(panel->category);
    }
    // The message replaces the grid, but the header above it is already in place, so the user can
    // still leave an empty list.
    if (list.isEmpty()) {
        auto *msg = grey(empty);
        msg->setObjectName(QStringLiteral("fxEffectsEmpty"));
        v->addWidget(msg, 1);
        return box;
    }
    auto *grid = new QWidget;
    auto *g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(0);
    for (int i = 0; i < list.size(); ++i) {
        // Copied, because the painting and click lambdas outlive this list.
        const FxEffect e = list[i];
        const auto colours = LiveEffects::colors(e);
        auto *tl = tile(QStringLiteral("fxEffect_") + e.id, LiveEffects::label(e.id),
                       [e, colours](QPainter &p, const QRectF &c) {
                           diagonal(p, c, {colours.first, colours.second});
                           emojiFace(p, c, e.emoji, 0.46);
                       },
                       [lk, id = e.id] { return lk->effect == id; });
        tl->square = true;
        tl->side = 58;
        tl->bookmarked = [lk, id = e.id] { return lk->saved.contains(id); };
        // Tapping the chosen effect again turns it off. The comparison is made when the change
        // runs, not when the tile is built, so it holds after other effects have been chosen.
        QObject::connect(tl, &QAbstractButton::clicked, panel, [panel, lk, id = e.id] {
            panel->changed([lk, id] { lk->applyEffect(lk->effect == id ? QStringLiteral("none") : id); });
        });
        // Holding a tile saves the effect without applying it; the tile swallows the release, so
        // no click follows. The tile repaints for its badge, and the refresh covers the rest of
        // the panel.
        QObject::connect(tl, &FxTile::longPressed, panel, [panel, lk, tl, id = e.id] {
            lk->toggleSaved(id);
            tl->update();
            panel->refresh();
        });
        // Fills two rows column by column: items 0 and 1 share the first column, 2 and 3 the next.
        // The order therefore reads downwards first, and the grid grows sideways, the way it
        // scrolls.
        g->addWidget(tl, i % 2, i / 2, Qt::AlignTop);
    }
    // Stretches the first unused column, which keeps the tiles at the left: 5 effects use columns
    // 0 to 2, and (5 + 1) / 2 = 3.
    g->setColumnStretch(int(list.size() + 1) / 2, 1);
    v->addWidget(scrollRow(grid), 1);
    return box;
}

QWidget *EffectsTabs::beauty(EffectsPanel *panel)
{
    LiveLook *lk = look();
    QList<QWidget *> tiles;
    auto *autoTile = tile(
        QStringLiteral("fxBeauty_auto"), t(QStringLiteral("Automático")),
        [](QPainter &p, const QRectF &c) { glyph(p, c, QStringLiteral("\ue663")); },
        [lk] {
            // Lit only while each beauty value equals the automatic one, so moving a single slider
            // away puts it out. Comparing exactly works because the click below copies the values
            // unaltered.
            const auto a = LiveBeauty::automatic();
            for (const QString &k : LiveBeauty::keys())
                if (lk->beauty.value(k) != a.value(k))
                    return false;
            return true;
        });
    QObject::connect(autoTile, &QAbstractButton::clicked, panel, [panel, lk, autoTile] {
        // Read before the change, since the change itself alters the answer. A second tap resets
        // the beauty values instead of applying them again.
        const bool on = autoTile->isChosen();
        panel->changed([lk, on] {
            if (on) {
                lk->resetBeauty();
            } else {
                const auto a = LiveBeauty::automatic();
                for (auto it = a.constBegin(); it != a.constEnd(); ++it)
                    lk->beauty[it.key()] = it.value();
            }
        });
    });
    tiles << autoTile;
    // Static, so the face lambdas can use it without capturing it and after this function has
    // returned.
    static const QHash<QString, QString> icons = {{"smooth", "\ue3a5"}, {"whiten", "\ue430"}, {"sharpen", "\ue3ae"},
                                                  {"slim", "\ue8d4"},   {"nose", "\ue87c"},   {"eyes", "\ue8f4"}};
    for (const QString &key : LiveBeauty::keys()) {
        // The ring marks the value being edited and the dot a value that is not 0, so several
        // tiles may be dotted while one has the ring.
        auto *tl = tile(QStringLiteral("fxBeauty_") + key, LiveBeauty::label(key),
                       [key](QPainter &p, const QRectF &c) { glyph(p, c, icons.value(key)); },
                       [panel, key] { return panel->beautyKey == key; },
                       [lk, key] { return lk->beauty.value(key) != 0; });
        // Choosing a tile just decides which value the slider edits; the look stays as it is,
        // hence select() and not changed().
        QObject::connect(tl, &QAbstractButton::clicked, panel,
                         [panel, key] { panel->select([panel, key] { panel->beautyKey = key; }); });
        tiles << tl;
    }
    return tileRow(tiles);
}

QWidget *EffectsTabs::makeup(EffectsPanel *panel)
{
    LiveLook *lk = look();
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Tokens::spaceXs);

    auto *chips = new QWidget;
    auto *ch = new QHBoxLayout(chips);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(Tokens::spaceXs);
    // "looks" is put in front of the real parts and handled apart from them: it is no part, so the
    // dot below tests for it before asking the look for a part of that name.
    QStringList entries{QStringLiteral("looks")};
    entries << LiveMakeup::parts();
    for (const QString &id : entries) {
        auto *chip = fxTextButton(QStringLiteral("fxChip_") + id, LiveMakeup::partLabel(id),
                                [panel, id] { return panel->makeupPart == id; });
        chip->chip = true;
        // Gloss counts as use of the lips even when no lip colour is chosen.
        chip->dotted = [lk, id] {
            return id != QLatin1String("looks") && (lk->part(id).index >= 0 || (id == QLatin1String("lip") && lk->gloss));
        };
        QObject::connect(chip, &QAbstractButton::clicked, panel,
                         [panel, id] { panel->select([panel, id] { panel->makeupPart = id; }); });
        ch->addWidget(chip);
    }
    ch->addStretch();
    auto *chipRow = scrollRow(chips, QStringLiteral("fxChips"));
    // Room for the 30 px chips and the 4 px scroll bar.
    chipRow->setFixedHeight(34);
    v->addWidget(chipRow);

    QList<QWidget *> tiles;
    const QString part = panel->makeupPart;
    if (part == QLatin1String("looks")) {
        // Lit by the absence of any makeup and not by the look's name, so a colour set by hand on
        // a single part puts it out too.
        auto *none = tile(QStringLiteral("fxLook_none"), t(QStringLiteral("Nenhum")), blockedSign,
                          [lk] { return !lk->anyMakeup(); });
        QObject::connect(none, &QAbstractButton::clicked, panel,
                         [panel, lk] { panel->changed([lk] { lk->applyLook(QStringLiteral("none")); }); });
        tiles << none;
        for (const auto &l : LiveMakeup::looks()) {
            const QString id = l.id;
            auto *tl = tile(QStringLiteral("fxLook_") + id, LiveMakeup::label(id),
                           [id](QPainter &p, const QRectF &c) { diagonal(p, c, LiveMakeup::swatch(id)); },
                           [lk, id] { return lk->makeup == id; });
            QObject::connect(tl, &QAbstractButton::clicked, panel,
                             [panel, lk, id] { panel->changed([lk, id] { lk->applyLook(id); }); });
            tiles << tl;
        }
    } else {
        auto *none = tile(QStringLiteral("fxPart_none"), t(QStringLiteral("Nenhum")), blockedSign,
                          [lk, part] { return lk->part(part).index < 0; });
        QObject::connect(none, &QAbstractButton::clicked, panel, [panel, lk, part] {
            // Index −1 stands for no colour. The amount is handed on unchanged, and so it is when
            // a colour is picked below, so switching colours does not touch the strength.
            panel->changed([lk, part] { lk->setPart(part, -1, lk->part(part).amount); });
        });
        tiles << none;
        const QList<QColor> &pal = LiveMakeup::palette(part);
        // The look refers to a colour by its position in the palette, so reordering a palette
        // changes the colour that an index means.
        for (int i = 0; i < pal.size(); ++i) {
            const QColor c = pal[i];
            auto *tl = tile(QStringLiteral("fxColour_%1").arg(i), QString(),
                           [c](QPainter &p, const QRectF &r) { p.fillRect(r, c); },
                           [lk, part, i] { return lk->part(part).index == i; });
            // Without a label the tile is 44 + 8 = 52 high.
            tl->side = 44;
            QObject::connect(tl, &QAbstractButton::clicked, panel, [panel, lk, part, i] {
                panel->changed([lk, part, i] { lk->setPart(part, i, lk->part(part).amount); });
            });
            tiles << tl;
        }
        // The shape is held apart from the colour, so in this row one colour tile and one shape
        // tile can have a ring at the same time.
        if (part == QLatin1String("brow")) {
            const std::pair<const char *, const char *> shapes[] = {
                {"natural", "Natural"}, {"straight", "Reta"}, {"arch", "Arqueada"}, {"thick", "Grossa"}};
            for (const auto &[shape, label] : shapes) {
                const QString id = QString::fromLatin1(shape);
                auto *tl = tile(QStringLiteral("fxBrow_") + id, t(QString::fromUtf8(label)),
                               [id](QPainter &p, const QRectF &c) {
                                   // The 34 × 20 area for which the brow curve is laid out,
                                   // centred in the face.
                                   paintBrowShape(p, QRectF(c.center().x() - 17, c.center().y() - 10, 34, 20), id);
                               },
                               [lk, id] { return lk->browShape == id; });
                QObject::connect(tl, &QAbstractButton::clicked, panel,
                                 [panel, lk, id] { panel->changed([lk, id] { lk->setBrowShape(id); }); });
                tiles << tl;
            }
        }
        // Gloss is a switch next to the colours: tapping it again turns it off, and picking a
        // colour is a separate step.
        if (part == QLatin1String("lip")) {
            auto *tl = tile(QStringLiteral("fxGloss"), t(QStringLiteral("Brilho")),
                           [](QPainter &p, const QRectF &c) { glyph(p, c, QStringLiteral("\ue3a5")); },
                           [lk] { return lk->gloss; });
            QObject::connect(tl, &QAbstractButton::clicked, panel,
                             [panel, lk] { panel->changed([lk] { lk->toggleGloss(); }); });
            tiles << tl;
        }
    }
    v->addWidget(tileRow(tiles), 1);
    return box;
}

QWidget *EffectsTabs::filters(EffectsPanel *panel)
{
    LiveLook *lk = look();
    QList<QWidget *> tiles;
    for (const QString &id : LiveFilters::ids()) {
        FxTile::Face face;
        QString label;
        if (id == QLatin1String("none")) {
            face = blockedSign;
            label = t(QStringLiteral("Nenhum"));
        } else {
            label = LiveFilters::label(id);
            // Runs the real filter over a small sample disc, so the tile shows what the filter
            // does to warm and cool colours. On a 52 px face the inset leaves 31.2, rounded to a
            // 31 px image.
            face = [id](QPainter &p, const QRectF &c) {
                const QRectF inner = c.adjusted(c.width() * 0.2, c.height() * 0.2, -c.width() * 0.2, -c.height() * 0.2);
                QImage swatch(inner.size().toSize(), QImage::Format_ARGB32);
                // A new QImage holds undefined pixels; clearing it also keeps the corners around
                // the disc transparent.
                swatch.fill(Qt::transparent);
                {
                    // The inner block ends this painter before the image is read; a QImage should
                    // not be used elsewhere while a painter is still active on it.
                    QPainter sp(&swatch);
                    sp.setRenderHint(QPainter::Antialiasing);
                    QLinearGradient g(0, 0, swatch.width(), swatch.height());
                    g.setColorAt(0, QColor::fromRgb(0xF2B48C));
                    g.setColorAt(0.5, QColor::fromRgb(0xFF7A6B));
                    g.setColorAt(1, QColor::fromRgb(0x5AA0E6));
                    sp.setPen(Qt::NoPen);
                    sp.setBrush(g);
                    sp.drawEllipse(QRectF(swatch.rect()));
                }
                p.drawImage(inner.topLeft(), LiveFilters::apply(id, swatch));
            };
        }
        auto *tl = tile(QStringLiteral("fxFilter_") + id, label, face, [lk, id] { return lk->filter == id; });
        // Only the filter's id changes; its amount is kept for the next filter. Tapping the chosen
        // one again does not turn it off, which is what the "none" tile is for.
        QObject::connect(tl, &QAbstractButton::clicked, panel,
                         [panel, lk, id] { panel->changed([lk, id] { lk->filter = id; }); });
        tiles << tl;
    }
    return tileRow(tiles);
}

QWidget *EffectsTabs::stickers(EffectsPanel *panel)
{
    LiveLook *lk = look();
    // Read once while building, so the set of tiles follows a renderer that attaches later only
    // after a rebuild.
    const bool art = panel->attached();
    QList<QWidget *> tiles;
    for (const QString &id : LiveStickers::ids()) {
        // Without the renderer a sticker can be offered just as an emoji, so those that have none
        // are left out. "none" has to stay, or a sticker could not be taken off.
        if (!art && id != QLatin1String("none") && LiveEmoji::of(id).isEmpty())
            continue;
        FxTile::Face face;
        QString label;
        if (id == QLatin1String("none")) {
            face = blockedSign;
            label = t(QStringLiteral("Nenhuma"));
        } else if (art) {
            label = LiveStickers::label(id);
            // The first sprite stands for the sticker; value(0) gives an empty name instead of
            // failing if there is none.
            const QString sprite = LiveStickers::sprites(id).value(0);
            const bool animated = LiveStickers::animated(id);
            face = [sprite, animated](QPainter &p, const QRectF &c) {
                StickerArt::paint(p, sprite, QRectF(c.center().x() - 19, c.center().y() - 19, 38, 38));
                // A play badge in the lower right corner marks a moving sticker, as the tile
                // itself shows a still picture.
                if (animated) {
                    const QRectF b(c.right() - 18, c.bottom() - 18, 14, 14);
                    p.setPen(Qt::NoPen);
                    p.setBrush(QColor(0, 0, 0, 150));
                    p.drawEllipse(b);
                    QPainterPath play;
                    play.moveTo(b.left() + 5, b.top() + 3.5);
                    play.lineTo(b.right() - 3.5, b.center().y());
                    play.lineTo(b.left() + 5, b.bottom() - 3.5);
                    play.closeSubpath();
                    p.fillPath(play, Qt::white);
                }
            };
        } else {
            label = LiveStickers::label(id);
            const QString icon = LiveStickers::icon(id);
            face = [icon](QPainter &p, const QRectF &c) { emojiFace(p, c, icon); };
        }
        auto *tl = tile(QStringLiteral("fxSticker_") + id, label, face, [lk, id] { return lk->sticker == id; });
        QObject::connect(tl, &QAbstractButton::clicked, panel,
                         [panel, lk, id] { panel->changed([lk, id] { lk->sticker = id; }); });
        tiles << tl;
    }
    return tileRow(tiles);
}

QWidget *EffectsTabs::background(EffectsPanel *panel)
{
    LiveLook *lk = look();
    QList<QWidget *> tiles;
    static const QHash<QString, QString> signs = {
        {"blur", "\ue3a5"}, {"blurStrong", "\ue3a6"}, {"dark", "\ue3a9"}};
    // The kinds are told apart in order: none, a pair of colours, the user's photo, and last the
    // ids drawn with a sign. An id added without colours needs an entry in `signs`, or its face
    // stays blank.
    for (const QString &id : LiveBackgrounds::ids()) {
        FxTile::Face face;
        if (id == QLatin1String("none")) {
            face = blockedSign;
        } else if (const auto colours = LiveBackgrounds::colours(id)) {
            // The colours are copied into the lambda, since the optional holding them ends with
            // this pass of the loop.
            face = [c = *colours](QPainter &p, const QRectF &r) { diagonal(p, r, {c.first, c.second}); };
        } else if (id == QLatin1String("photo")) {
            face = [lk](QPainter &p, const QRectF &r) {
                // Bytes and choice are looked up at each paint, so the same tile goes from a bare
                // sign to the photo, and to the darkened photo with a sign while it is the
                // background.
                if (!lk->photoBytes) {
                    glyph(p, r, QStringLiteral("\ue439"));
                    return;
                }
                const QImage img = QImage::fromData(*lk->photoBytes);
                if (!img.isNull()) {
                    // Scaled to cover the face and cropped to its middle: a 400 × 200 photo on a
                    // 52 px face becomes 104 × 52 and is read from x = 26. Bytes that cannot be
                    // decoded draw no picture.
                    const QImage fill = img.scaled(r.size().toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                    p.drawImage(r, fill, QRectF((fill.width() - r.width()) / 2, (fill.height() - r.height()) / 2,
                                                r.width(), r.height()));
                }
                if (lk->background == QLatin1String("photo")) {
                    p.fillRect(r, QColor(0, 0, 0, 110));
                    glyph(p, r, QStringLiteral("\ue3c9"), 18);
                }
            };
        } else {
            face = [sign = signs.value(id)](QPainter &p, const QRectF &r) { glyph(p, r, sign); };
        }
        auto *tl = tile(QStringLiteral("fxBackground_") + id, LiveBackgrounds::label(id), face,
                       [lk, id] { return lk->background == id; },
                       [lk, id] { return id == QLatin1String("photo") && lk->background == id; });
        // The photo tile opens the picker even while it is chosen, so the picture can be
        // exchanged; the background is not set here as it is for the other tiles.
        if (id == QLatin1String("photo"))
            QObject::connect(tl, &QAbstractButton::clicked, panel, [panel] { panel->pickPhoto(); });
        else
            QObject::connect(tl, &QAbstractButton::clicked, panel,
                             [panel, lk, id] { panel->changed([lk, id] { lk->background = id; }); });
        tiles << tl;
    }
    return tileRow(tiles);
}

QWidget *EffectsTabs::camera(EffectsPanel *panel)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("fxCameraTab"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(Tokens::spaceSm, Tokens::spaceXs, Tokens::spaceSm, Tokens::spaceSm);
    v->setSpacing(Tokens::spaceSm);
    auto *heading = new QLabel(t(QStringLiteral("Enquadramento")));
    heading->setObjectName(QStringLiteral("fxFramingTitle"));
    heading->setFont(AppTheme::body(13, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    v->addWidget(heading);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(Tokens::spaceSm);
    // Framing lives in the studio's effects state and not in the look. The pointer may be null:
    // then neither chip lights up and a tap writes nothing.
    LiveFxState *state = panel->m_fxState;
    for (const auto &[fit, label] : {std::pair{QStringLiteral("cover"), QStringLiteral("Preencher a tela")},
                                     std::pair{QStringLiteral("contain"), QStringLiteral("Imagem inteira")}}) {
        auto *chip = fxTextButton(QStringLiteral("fxFit_") + fit, t(label), [state, fit] {
            // "cover" is lit for anything that is not "contain", so with a state exactly one of
            // the two chips is on, even if `fit` holds another value.
            return state && (fit == QLatin1String("contain") ? state->contain() : !state->contain());
        });
        chip->chip = true;
        QObject::connect(chip, &QAbstractButton::clicked, panel, [panel, state, fit] {
            panel->changed([state, fit] {
                if (state)
                    state->fit = fit;
            });
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    v->addLayout(chips);
    auto *hint = grey(t(QStringLiteral("Achou a imagem perto demais? Use \"Imagem inteira\": quem assiste vê tudo o que a câmera pega.")));
    hint->setObjectName(QStringLiteral("fxFramingHint"));
    // Replaces the centring that grey() sets, so the hint lines up with the heading and the chips.
    hint->setAlignment(Qt::AlignLeft);
    v->addWidget(hint);
    // Shown just while no renderer is attached, to tell the streamer where the other effects work;
    // it is decided when the tab is built.
    if (!panel->attached()) {
        auto *more = grey(t(QStringLiteral("Beleza, maquiagem e fundo funcionam pelo celular, pelo Mac, pelo Windows ou num navegador atualizado.")));
        more->setObjectName(QStringLiteral("fxRendererHint"));
        more->setAlignment(Qt::AlignLeft);
        v->addWidget(more);
    }
    return box;
}

} // namespace tamvo::app
