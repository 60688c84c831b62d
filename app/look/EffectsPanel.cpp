/*
 * Builds and runs the sheet at the bottom of a window where the camera look is set. The look
 * itself lives in the shared LiveLook, the fit in LiveFxState and the zoom in the publisher; the
 * panel keeps view state such as the tab. changed() applies a change, refreshes the widgets and
 * tells the host, while select() applies one and rebuilds the content. open() puts the panel on a
 * transparent barrier that places it and catches outside taps and Escape. close() ends a
 * comparison, releases the renderer, stores the look and removes the sheet.
 */
#include "look/EffectsPanel.h"

#include "look/EffectsPanelParts.h"
#include "look/EffectsPanelTabs.h"
#include "look/FxVideo.h"

#include "core/I18n.h"
#include "look/LiveFxLook.h"
#include "media/LiveMediaPublisher.h"
#include "ui/Message.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

constexpr int cardRadius = Tokens::radiusLg;

// One slot shared by all panels. While it is empty, pickPhoto() falls back to libraryPicker().
Photo::Picker &backgroundPickerSlot()
{
    static Photo::Picker picker;
    return picker;
}

// The photo library: a picture at most 1280 × 1280, JPEG at quality 85.
void libraryPicker(QWidget *context, std::function<void(Photo::PickResult)> done)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString path = QFileDialog::getOpenFileName(context, QString(), dir,
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.heic *.bmp)"));
    // A cancelled dialog gives an empty result, neither failed nor picked, which pickPhoto()
    // passes over in silence.
    if (path.isEmpty())
        return done({});
    QFile f(path);
    // The first field marks a failure, which pickPhoto() reports with a message.
    if (!f.open(QIODevice::ReadOnly))
        return done({true, std::nullopt});
    QByteArray bytes = f.readAll();
    QImage img = QImage::fromData(bytes);
    // Only an oversized picture is encoded again: 4000 × 3000 becomes 1280 × 960. Smaller files,
    // and bytes that do not decode, go on unchanged, and setBackgroundPhoto() has the last word on
    // them.
    if (!img.isNull() && (img.width() > 1280 || img.height() > 1280)) {
        img = img.scaled(1280, 1280, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPG", 85);
    }
    done({false, Photo::Picked{bytes, QFileInfo(path).fileName()}});
}

// The compare button: held down, the host shows the picture without effects.
class CompareButton : public QAbstractButton {
public:
    explicit CompareButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("fxCompare"));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Holding inverts the colours: a white disc with a black sign.
        const bool held = isDown();
        p.setPen(Qt::NoPen);
        p.setBrush(held ? QColor(Qt::white) : LiveColors::fxControl);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const QColor ink = held ? QColor(Qt::black) : QColor(Qt::white);
        const QRectF r(12, 12, 16, 16);
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 3, 3);
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        // A divider reaching 3 past the frame at both ends, with the left half filled next, makes
        // a before and after sign.
        p.drawRect(QRectF(r.center().x() - 1, r.top() - 3, 2, r.height() + 6));
        p.drawRect(QRectF(r.left(), r.top(), r.width() / 2, r.height()));
    }
};

// The transparent barrier behind the sheet: a tap on it closes the panel.
class SheetBarrier : public QWidget {
public:
    explicit SheetBarrier(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("effectsSheet"));
        setAttribute(Qt::WA_NoSystemBackground);
        // Keys come here while the sheet is open: Escape closes it, not the
        // page under it.
        setFocusPolicy(Qt::StrongFocus);
        // The barrier is in no layout, so it follows its parent's size by watching the parent's
        // resize events.
        if (parent)
            parent->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == parentWidget() && e->type() == QEvent::Resize)
            place();
        // The event is only observed; the parent still handles it.
        return false;
    }
    void setPanel(EffectsPanel *panel) { m_panel = panel; }
    void place()
    {
        // m_panel is empty until setPanel() and empties itself when the panel is deleted.
        if (!parentWidget() || !m_panel)
            return;
        setGeometry(parentWidget()->rect());
        // The panel is centred at the bottom, at most 720 wide: in a width of 1000 it starts at
        // 140. Its height is the size hint, so a taller tab makes it grow upwards.
        const int w = std::min(width(), 720);
        const int h = m_panel->sizeHint().height();
        m_panel->setGeometry((width() - w) / 2, height() - h, w, h);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Presses that the panel's widgets do not accept travel up to here as well, so the
        // position decides what counts as outside.
        if (m_panel && !m_panel->geometry().contains(event->position().toPoint()))
            m_panel->close();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && m_panel)
            m_panel->close();
        else
            QWidget::keyPressEvent(event);
    }
    bool event(QEvent *e) override
    {
        // rebuild() posts this event to have the panel placed again at its new height.
        if (e->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(e);
    }

private:
    QPointer<EffectsPanel> m_panel;
};

} // namespace

EffectsPanel::EffectsPanel(LiveFxState *fxState, LivePublisher *publisher, Changed onChanged, QWidget *parent)
    : QWidget(parent), m_fxState(fxState), m_publisher(publisher), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("effectsPanel"));
    // The stored look is read before anything here can change or store it,
    // so closing the panel never writes initial values over a stored look.
    LiveLook::instance()->load();
    // The tab has to be set before rebuild(), which builds the content for it.
    m_tab = tabs().first();
    holdRenderer(attached());

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(Tokens::spaceSm, 0, Tokens::spaceSm, Tokens::spaceSm);
    m_root->setSpacing(Tokens::spaceSm);

    m_sliderRow = new QWidget(this);
    // The row's fixed height keeps the card in place when the slider is hidden.
    m_sliderRow->setObjectName(QStringLiteral("fxSliderRow"));
    m_sliderRow->setFixedHeight(40);
    m_sliderLayout = new QHBoxLayout(m_sliderRow);
    m_sliderLayout->setContentsMargins(0, 0, 0, 0);
    m_sliderLayout->setSpacing(Tokens::spaceSm);
    m_root->addWidget(m_sliderRow);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("fxCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#fxCard { background: rgba(14,10,18,0.92); border-radius: %1px; }").arg(cardRadius));
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(Tokens::spaceSm, Tokens::spaceXs, Tokens::spaceSm, Tokens::spaceSm);
    cardLayout->setSpacing(Tokens::spaceXs);
    m_tabRow = new QWidget(m_card);
    m_tabRow->setObjectName(QStringLiteral("fxTabs"));
    cardLayout->addWidget(m_tabRow);
    m_content = new QWidget(m_card);
    m_content->setObjectName(QStringLiteral("fxContent"));
    new QVBoxLayout(m_content);
    m_content->layout()->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(m_content);
    m_root->addWidget(m_card);

    // The tab buttons come first because rebuild() ends in refresh(), which updates them.
    buildHeader();
    rebuild();
}

EffectsPanel::~EffectsPanel()
{
    // Covers a panel deleted without close(); after close() the call does nothing.
    holdRenderer(false);
}

void EffectsPanel::holdRenderer(bool on)
{
    // Repeated calls with the same value stop here, so each standby(true) is matched by one
    // standby(false).
    if (on == m_holdingRenderer)
        return;
    m_holdingRenderer = on;
    LiveLook::instance()->standby(on);
}

// Replaces the picker for all panels; an empty one brings libraryPicker() back.
void EffectsPanel::setPicker(Photo::Picker picker)
{
    backgroundPickerSlot() = std::move(picker);
}

// The barrier owns the returned panel, and close() deletes both later, so a caller that keeps the
// pointer should guard it.
EffectsPanel *EffectsPanel::open(QWidget *context, LiveFxState *fxState, LivePublisher *publisher, Changed onChanged,
                                 std::function<void()> closed)
{
    QWidget *window = context ? context->window() : nullptr;
    auto *barrier = new SheetBarrier(window);
    auto *panel = new EffectsPanel(fxState, publisher, std::move(onChanged), barrier);
    // Has to come before place(), which does nothing without a panel.
    barrier->setPanel(panel);
    if (closed)
        connect(panel, &EffectsPanel::closed, panel, closed);
    if (context)
        for (FxVideo *video : context->findChildren<FxVideo *>())
            video->setCover(panel->m_card, cardRadius);
    barrier->place();
    barrier->show();
    barrier->raise();
    // Escape reaches the barrier only while the key focus is here or on a child that passes the
    // key up.
    barrier->setFocus();
    return panel;
}

// Without attached effects only the tabs that do not need them are offered. The first entry is the
// tab a new panel opens on.
QStringList EffectsPanel::tabs() const
{
    if (attached())
        return {"effects", "beauty", "makeup", "filters", "stickers", "background", "camera"};
    return {"filters", "stickers", "camera"};
}

QString EffectsPanel::tabLabel(const QString &tab)
{
    if (tab == QLatin1String("effects"))
        return t(QStringLiteral("Efeitos"));
    if (tab == QLatin1String("beauty"))
        return t(QStringLiteral("Beleza"));
    if (tab == QLatin1String("makeup"))
        return t(QStringLiteral("Maquiagem"));
    if (tab == QLatin1String("filters"))
        return t(QStringLiteral("Filtros"));
    if (tab == QLatin1String("stickers"))
        return t(QStringLiteral("Figurinhas"));
    if (tab == QLatin1String("background"))
        return t(QStringLiteral("Fundo"));
    if (tab == QLatin1String("deepar"))
        return t(QStringLiteral("Efeitos 3D"));
    // The camera tab, and any id not tested above, ends here.
    return t(QStringLiteral("Câmera"));
}

int EffectsPanel::contentHeight(const QString &tab)
{
    if (tab == QLatin1String("effects"))
        return 214;
    if (tab == QLatin1String("makeup"))
        return 138;
    // A negative height tells rebuild() to let the content take its natural height.
    if (tab == QLatin1String("camera"))
        return -1;
    return 98;
}

bool EffectsPanel::attached() const
{
    return m_publisher && m_publisher->fxAttached;
}

void EffectsPanel::setTab(const QString &tab)
{
    // Leaves out tabs not on offer and the current one, which would only cause a needless rebuild.
    if (!tabs().contains(tab) || tab == m_tab)
        return;
    select([this, tab] { m_tab = tab; });
}

void EffectsPanel::buildHeader()
{
    auto *row = new QHBoxLayout(m_tabRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *scroll = new QScrollArea(m_tabRow);
    scroll->setObjectName(QStringLiteral("fxTabScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(36);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *strip = new QWidget;
    auto *tabsLayout = new QHBoxLayout(strip);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    tabsLayout->setSpacing(2);
    // Runs once, from the constructor, so the buttons are those of tabs() at that moment.
    for (const QString &id : tabs()) {
        auto *b = new FxTextButton(tabLabel(id), strip);
        b->setObjectName(QStringLiteral("fxTab_") + id);
        b->underline = true;
        // The button asks for its state instead of storing it, so a tab change needs no more than
        // refresh().
        b->on = [this, id] { return m_tab == id; };
        connect(b, &QAbstractButton::clicked, this, [this, id] { setTab(id); });
        tabsLayout->addWidget(b);
        m_tabButtons << b;
    }
    tabsLayout->addStretch();
    // The scroll area takes ownership of the strip, which was made without a parent.
    scroll->setWidget(strip);
    row->addWidget(scroll, 1);
    auto *resetButton = new FxTextButton(QStringLiteral("\u21BA"), m_tabRow);
    resetButton->setObjectName(QStringLiteral("fxReset"));
    resetButton->setToolTip(t(QStringLiteral("Redefinir")));
    resetButton->setFixedWidth(36);
    connect(resetButton, &QAbstractButton::clicked, this, [this] { reset(); });
    row->addWidget(resetButton);
}

void EffectsPanel::rebuild()
{
    // Read before the loop below takes the row out of the layout.
    if (auto *old = m_content->findChild<QScrollArea *>(QStringLiteral("fxRow"), Qt::FindDirectChildrenOnly))
        m_scrollKeep = old->horizontalScrollBar()->value();
    QLayout *layout = m_content->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A rebuild can start from a click on one of these widgets, so they are hidden now and
            // deleted once control is back in the event loop. Taking an item out of a layout does
            // not delete its widget.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    while (QLayoutItem *item = m_sliderLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These refer to the old widgets and must not be used after them; the build calls below fill
    // in the new ones.
    m_compare = nullptr;
    m_search = nullptr;
    m_sliderSync = nullptr;
    m_sliderShown = nullptr;

    QWidget *body = EffectsTabs::build(this, m_tab);
    layout->addWidget(body);
    const int h = contentHeight(m_tab);
    if (h > 0)
        m_content->setFixedHeight(h);
    else {
        // Lifts both limits that setFixedHeight() left behind for an earlier tab.
        m_content->setMinimumHeight(0);
        m_content->setMaximumHeight(QWIDGETSIZE_MAX);
    }

    QWidget *slider = EffectsTabs::slider(this, m_tab, &m_sliderSync, &m_sliderShown);
    if (slider)
        m_sliderLayout->addWidget(slider, 1);
    else
        m_sliderLayout->addStretch(1);
    auto *compare = new CompareButton(m_sliderRow);
    compare->setToolTip(t(QStringLiteral("Segure para comparar")));
    connect(compare, &QAbstractButton::pressed, this, [this] { setComparing(true); });
    connect(compare, &QAbstractButton::released, this, [this] { setComparing(false); });
    m_sliderLayout->addWidget(compare);
    m_compare = compare;
    if (auto *row = m_content->findChild<QScrollArea *>(QStringLiteral("fxRow")))
        QTimer::singleShot(0, row, [row, keep = m_scrollKeep] { row->horizontalScrollBar()->setValue(keep); });
    refresh();
    updateGeometry();
    // Posted instead of sent, so the barrier places the panel after this rebuild has finished. The
    // event queue owns the event.
    if (parentWidget())
        QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
}

// Brings the existing widgets in line with the look without creating any, so it is cheap enough to
// follow each change.
void EffectsPanel::refresh()
{
    for (FxTextButton *b : std::as_const(m_tabButtons)) {
        b->checkUnderline();
        b->update();
    }
    for (QWidget *w : m_card->findChildren<QWidget *>())
        if (qobject_cast<FxTile *>(w) || qobject_cast<FxTextButton *>(w))
            w->update();
    // A tab without a slider leaves m_sliderShown empty, which counts as hidden.
    const bool sliderOn = m_sliderShown && m_sliderShown();
    for (int i = 0; i < m_sliderLayout->count(); ++i) {
        QWidget *w = m_sliderLayout->itemAt(i)->widget();
        // The compare button shares the row but follows its own rule below.
        if (w && w != m_compare)
            w->setVisible(sliderOn);
    }
    if (m_sliderSync && sliderOn)
        m_sliderSync();
    // There is something to compare only when effects are attached and at least one is on.
    if (m_compare)
        m_compare->setVisible(attached() && LiveLook::instance()->any());
}

// The host is told last, when both the look and the panel show the new state.
void EffectsPanel::changed(const std::function<void()> &change)
{
    change();
    refresh();
    if (m_onChanged)
        m_onChanged();
}

// For changes in what the panel shows; the host is not told.
void EffectsPanel::select(const std::function<void()> &change)
{
    change();
    rebuild();
}

// Resets only what the current tab controls, so filters stay when stickers are reset.
void EffectsPanel::reset()
{
    LiveLook *look = LiveLook::instance();
    const QString tab = m_tab;
    changed([this, look, tab] {
        if (tab == QLatin1String("effects"))
            look->applyEffect(QStringLiteral("none"));
        else if (tab == QLatin1String("beauty"))
            LiveLook::kGpxOn ? look->resetGpx() : look->resetBeauty();
        else if (tab == QLatin1String("makeup"))
            look->applyLook(QStringLiteral("none"));
        else if (tab == QLatin1String("filters"))
            look->filter = QStringLiteral("none");
        else if (tab == QLatin1String("stickers"))
            look->sticker = QStringLiteral("none");
        else if (tab == QLatin1String("background"))
            look->background = QStringLiteral("none");
        else if (tab == QLatin1String("deepar"))
            look->deepar = QStringLiteral("none");
        else {
            // The camera tab has no part in the look: it goes back to the cover fit and zoom 1, as
            // far as the two objects exist.
            if (m_fxState)
                m_fxState->fit = QStringLiteral("cover");
            if (m_publisher)
                m_publisher->setZoom(1);
        }
    });
    // The content is built anew so that its controls start from the reset values.
    rebuild();
}

void EffectsPanel::setComparing(bool on)
{
    // Press and release each reach LiveLook once, even if a signal repeats.
    if (on == m_comparing)
        return;
    m_comparing = on;
    if (m_compare)
        m_compare->update();
    LiveLook::instance()->compare(on);
}

void EffectsPanel::pickPhoto()
{
    LiveLook *look = LiveLook::instance();
    // A photo chosen earlier is switched back on without asking. Once it is the background, the
    // next call opens the picker for another one.
    if (look->photoBytes && look->background != QLatin1String("photo")) {
        changed([look] { look->background = QStringLiteral("photo"); });
        return;
    }
    // One picker at a time; a second tap while it is open does nothing.
    if (m_picking)
        return;
    m_picking = true;
    QPointer<EffectsPanel> self(this);
    const Photo::Picker picker = backgroundPickerSlot() ? backgroundPickerSlot() : Photo::Picker(&libraryPicker);
    picker(this, [self](Photo::PickResult result) {
        // The answer can come after close(), when the panel may still exist until its deferred
        // deletion, so both states are checked.
        if (!self || self->m_closed)
            return;
        // Cleared before the outcome is looked at, so that a failure or a cancel allows another
        // try.
        self->m_picking = false;
        if (result.failed) {
            Message::show(self, t(QStringLiteral("Não conseguimos abrir as fotos. Libere o acesso nas configurações do aparelho.")), true);
            return;
        }
        if (!result.picked)
            return;
        const bool ok = LiveLook::instance()->setBackgroundPhoto(result.picked->bytes);
        if (!ok) {
            Message::show(self, t(QStringLiteral("Não deu para abrir essa foto. Escolha outra.")), true);
            return;
        }
        // setBackgroundPhoto() has already made the change, so an empty one is enough to refresh
        // and tell the host.
        self->changed([] {});
        self->rebuild();
    });
}

void EffectsPanel::close()
{
    // Several ways lead here, such as Escape and an outside tap; only the first call saves and
    // emits closed().
    if (m_closed)
        return;
    m_closed = true;
    m_search = nullptr;
    // Closing while the compare button is held must end the comparison here, as its release may no
    // longer arrive.
    if (m_comparing) {
        m_comparing = false;
        LiveLook::instance()->compare(false);
    }
    // Released now, not in the destructor, which runs only after the deferred deletion.
    holdRenderer(false);
    LiveLook::instance()->save();
    emit closed();
    // A panel made by open() sits on the barrier, which has to go with it; under any other parent
    // only the panel itself goes.
    QWidget *sheet = parentWidget() && parentWidget()->objectName() == QLatin1String("effectsSheet") ? parentWidget() : this;
    sheet->hide();
    // close() can be called from the barrier's own event handler, so the deletion waits for the
    // event loop.
    sheet->deleteLater();
}

void EffectsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

} // namespace tamvo::app
