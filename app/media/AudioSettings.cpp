/*
 * Builds the dialog where the user picks the microphone and the sound output of a live, with an
 * automatic choice for each. Device lists and current choices are read from LiveAudio in load(),
 * kept in members, and turned into rows by rebuild(), which discards the old widgets and makes new
 * ones. A click on a row reaches chooseInput() or chooseOutput(), which update the member,
 * rebuild, and then pass the choice to LiveAudio. An input change also locks the rows through
 * m_busy until the caller's callback reports back. The changed signal of LiveAudio runs load()
 * again, so the list follows the devices.
 */
#include "media/AudioSettings.h"

#include "core/I18n.h"
#include "media/LiveAudio.h"
#include "ui/Theme.h"
#include "ui/UiBase.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {

namespace Glyph {
// These code points lie in Unicode's private use area, so they draw as icons only with the icon
// font that OptionRow sets before painting them.
constexpr char16_t speaker = 0xe32d;   // speaker
constexpr char16_t bluetooth = 0xe60f; // bluetooth_audio
constexpr char16_t headphones = 0xf01f;
constexpr char16_t usb = 0xe1e0;
constexpr char16_t phone = 0xe32c;     // smartphone
constexpr char16_t mic = 0xe029;
constexpr char16_t volume = 0xe050;    // volume_up
} // namespace Glyph

char16_t iconOf(const media::MediaDevice &d, bool input)
{
    const QString kind = LiveAudio::kindOf(d);
    if (kind == QLatin1String("speaker"))
        return Glyph::speaker;
    if (kind == QLatin1String("bluetooth"))
        return Glyph::bluetooth;
    if (kind == QLatin1String("wired"))
        return Glyph::headphones;
    if (kind == QLatin1String("usb"))
        return Glyph::usb;
    if (kind == QLatin1String("builtin"))
        return Glyph::phone;
    // A kind not matched above still gets an icon, chosen by the direction of the list it stands
    // in.
    return input ? Glyph::mic : Glyph::speaker;
}

QString subtitleOf(const media::MediaDevice &d)
{
    const QString kind = LiveAudio::kindOf(d);
    if (kind == QLatin1String("usb"))
        return t(QStringLiteral("USB: microfone sem fio, mesa de som ou interface"));
    if (kind == QLatin1String("bluetooth"))
        return t(QStringLiteral("Bluetooth"));
    return {};
}

// Works in two passes, because audioDeviceName() must know how many built-in devices there are
// before it names the first. For the kinds builtin, usb, builtin the count is 2, and the built-in
// ones get builtinIndex 0 and 1, shown as 1 and 2. The result has one name per device in list
// order, so rebuild() can use the same index for both.
QStringList namesOf(const QList<media::MediaDevice> &list, bool input)
{
    int builtinCount = 0;
    for (const auto &d : list)
        if (LiveAudio::kindOf(d) == QLatin1String("builtin"))
            ++builtinCount;
    QStringList out;
    int builtinIndex = 0;
    for (int i = 0; i < list.size(); ++i) {
        out << audioDeviceName(list[i], i, input, builtinIndex, builtinCount);
        if (LiveAudio::kindOf(list[i]) == QLatin1String("builtin"))
            ++builtinIndex;
    }
    return out;
}

// One choosable row: icon, name, optional subtitle and a radio mark.
class OptionRow : public QWidget {
public:
    OptionRow(char16_t glyph, const QString &title, const QString &subtitle, bool chosen, std::function<void()> choose,
              QWidget *parent)
        : QWidget(parent), m_glyph(glyph), m_title(title), m_subtitle(subtitle), m_chosen(chosen),
          m_choose(std::move(choose))
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(subtitle.isEmpty() ? 48 : 60);
        // The class has no Q_OBJECT macro, so the state is also set as a dynamic property, which
        // code holding a plain QWidget can read.
        setProperty("chosen", chosen);
        setAccessibleName(title);
    }
    bool chosen() const { return m_chosen; }
    QString title() const { return m_title; }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release outside the row cancels the click. The callback leads to a rebuild that
        // discards this very row, which works because rebuild() uses deleteLater() and the row
        // therefore outlives the call.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_choose)
            m_choose();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = TamvoPalette::pink();
        const QColor text(0xF5, 0xF5, 0xF7);
        const QColor muted(0x9A, 0x9A, 0xA6);
        if (m_chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(LiveColors::hover);
            // The highlight is inset by 2 pixels at top and bottom, so it stays apart from the
            // rows next to it: a 48 pixel row gets a 44 pixel band.
            p.drawRoundedRect(rect().adjusted(0, 2, 0, -2), 12, 12);
        }
        p.setFont(AppTheme::icon(22));
        p.setPen(m_chosen ? accent : muted);
        p.drawText(QRect(12, 0, 28, height()), Qt::AlignCenter, QString(QChar(m_glyph)));
        const int x = 52;
        // Keeps the text clear of the radio mark. In a row 380 wide the text runs from 52 to 336,
        // while the mark is centred at 356 with radius 9 and starts near 347; longer text is
        // elided.
        const int right = width() - 44;
        QFont title = AppTheme::body(15, m_chosen ? QFont::Bold : QFont::Medium);
        p.setFont(title);
        p.setPen(text);
        if (m_subtitle.isEmpty()) {
            p.drawText(QRect(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(title).elidedText(m_title, Qt::ElideRight, right - x));
        } else {
            // Title and subtitle take fixed bands, 8 to 30 and 30 to 50, which fit the minimum
            // height of 60 that the constructor sets when there is a subtitle.
            p.drawText(QRect(x, 8, right - x, 22), Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(title).elidedText(m_title, Qt::ElideRight, right - x));
            QFont sub = AppTheme::body(12);
            p.setFont(sub);
            p.setPen(muted);
            p.drawText(QRect(x, 30, right - x, 20), Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(sub).elidedText(m_subtitle, Qt::ElideRight, right - x));
        }
        const QPointF c(width() - 24, height() / 2.0);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(m_chosen ? accent : muted, 2));
        p.drawEllipse(c, 9, 9);
        if (m_chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(c, 5, 5);
        }
    }

private:
    char16_t m_glyph;
    QString m_title;
    QString m_subtitle;
    bool m_chosen;
    std::function<void()> m_choose;
};

QLabel *label(const QString &name, const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setWordWrap(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

} // namespace

// Names a device by its kind first and uses the trimmed label only where the kind allows it;
// speaker, built-in and wired devices get a fixed translated name whatever their label says. Both
// indexes count from zero and are shown plus one, so builtinIndex 1 of 2 ends in 2, while a single
// built-in device gets no number.
QString audioDeviceName(const media::MediaDevice &device, int index, bool input, int builtinIndex, int builtinCount)
{
    const QString label = device.label.trimmed();
    const QString kind = LiveAudio::kindOf(device);
    if (kind == QLatin1String("speaker"))
        return t(QStringLiteral("Viva-voz"));
    if (kind == QLatin1String("builtin")) {
        if (builtinCount <= 1)
            return t(QStringLiteral("Microfone do celular"));
        return t(QStringLiteral("Microfone do celular {0}"), {builtinIndex + 1});
    }
    if (kind == QLatin1String("wired"))
        return t(QStringLiteral("Fone com fio"));
    if (kind == QLatin1String("bluetooth")) {
        // A label that merely says "bluetooth", in any letter case, tells the user nothing about
        // the device, so it is treated like an empty one.
        if (label.isEmpty() || label.compare(QLatin1String("bluetooth"), Qt::CaseInsensitive) == 0)
            return t(QStringLiteral("Fone Bluetooth"));
        return label;
    }
    if (kind == QLatin1String("usb"))
        return label.isEmpty() ? t(QStringLiteral("Microfone USB")) : label;
    if (!label.isEmpty())
        return label;
    return input ? t(QStringLiteral("Microfone {0}"), {index + 1}) : t(QStringLiteral("Saída de som {0}"), {index + 1});
}

AudioSettingsSheet::AudioSettingsSheet(InputChanged onInputChanged, QWidget *parent)
    : QDialog(parent), m_onInputChanged(std::move(onInputChanged))
{
    setObjectName(QStringLiteral("audioSettingsSheet"));
    setWindowTitle(t(QStringLiteral("Som da live")));
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x16, 0x16, 0x1C));
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("audioSettingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("audioSettingsContent"));
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(20, 10, 20, 20);
    m_list->setSpacing(6);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The cap also limits the resize below: with 700 pixels available the maximum is 560, so the
    // sheet opens 560 high instead of 640 and the scroll area takes the rest.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setMaximumHeight(int(screen->availableGeometry().height() * 0.8));
    resize(420, 640);

    // Passing this as context ends the connection with the sheet, so the lambda cannot run on a
    // destroyed object.
    connect(LiveAudio::changes(), &AudioChanges::changed, this, [this] { load(); });
    rebuild();
    load();
}

AudioSettingsSheet::~AudioSettingsSheet() = default;

void AudioSettingsSheet::load()
{
    LiveAudio::load();
    const auto inputs = LiveAudio::inputs();
    const auto outputs = LiveAudio::outputs();
    const auto current = LiveAudio::currentInputId();
    const auto outId = LiveAudio::outputId();
    const auto outLabel = LiveAudio::outputLabel();
    std::optional<QString> selected;
    // An output counts as selected by id or, failing that, by label. The test for an empty label
    // keeps unlabelled outputs from matching an empty stored label. With no match, selected stays
    // empty and the automatic row is marked.
    for (const auto &o : outputs)
        if ((outId && o.id == *outId) || (outLabel && !outLabel->isEmpty() && o.label == *outLabel))
            selected = o.id;
    m_inputs = inputs;
    m_outputs = outputs;
    m_currentInput = current;
    m_selectedOutput = selected;
    rebuild();
}

// A null device means automatic. Otherwise the pointer refers to the copy held in the clicked
// row's callback, so it is valid only during this call and must not be stored; only the id is
// kept.
void AudioSettingsSheet::chooseInput(const media::MediaDevice *device)
{
    if (m_busy)
        return;
    m_currentInput = device ? std::optional<QString>(device->id) : std::nullopt;
    // Set before the callback runs, because the callback may call unlock at once. Until unlock is
    // called, clicks on input and output rows alike are ignored, so a callback that is supplied
    // must call it.
    m_busy = true;
    rebuild();
    LiveAudio::setInput(device);
    // The callback may keep unlock and call it after the sheet has been closed and deleted; the
    // QPointer is then null and unlock does nothing.
    QPointer<AudioSettingsSheet> self(this);
    auto unlock = [self] {
        if (!self)
            return;
        self->m_busy = false;
        self->rebuild();
    };
    if (m_onInputChanged)
        m_onInputChanged(unlock);
    else
        unlock();
}

void AudioSettingsSheet::chooseOutput(const media::MediaDevice *device)
{
    m_selectedOutput = device ? std::optional<QString>(device->id) : std::nullopt;
    rebuild();
    LiveAudio::setOutput(device);
}

// Wraps the choice in the busy check, so the check is made at click time and not when the row is
// built. The row is a child of the content widget, and the caller adds it to the layout.
QWidget *AudioSettingsSheet::option(const QString &objectName, char16_t glyph, const QString &title,
                                    const QString &subtitle, bool chosen, std::function<void()> choose)
{
    auto *row = new OptionRow(glyph, title, subtitle, chosen, [this, choose] {
        if (!m_busy)
            choose();
    }, m_list->parentWidget());
    row->setObjectName(objectName);
    return row;
}

void AudioSettingsSheet::rebuild()
{
    QWidget *content = m_list->parentWidget();
    // takeAt() hands over the layout item but not its widget, so both are released here. The
    // widget must go through deleteLater(): a clicked row may still be running its callback, and
    // the device pointer passed to chooseInput() or chooseOutput() is used after this rebuild.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QColor text(0xF5, 0xF5, 0xF7);
    const QColor muted(0x9A, 0x9A, 0xA6);

    auto *handle = new QWidget(content);
    handle->setObjectName(QStringLiteral("audioSettingsHandle"));
    handle->setFixedSize(40, 4);
    handle->setAutoFillBackground(true);
    QPalette hp = handle->palette();
    hp.setColor(QPalette::Window, QColor(255, 255, 255, 60));
    handle->setPalette(hp);
    m_list->addWidget(handle, 0, Qt::AlignHCenter);
    m_list->addSpacing(8);
    m_list->addWidget(label(QStringLiteral("audioSettingsTitle"), t(QStringLiteral("Som da live")),
                            AppTheme::display(18), text, content));
    m_list->addWidget(label(QStringLiteral("audioSettingsIntro"),
                            t(QStringLiteral("Escolha por onde entra a sua voz (microfone do celular, Bluetooth, microfone sem fio USB, mesa de som) e por onde sai o som. Cada um é escolhido separado.")),
                            AppTheme::body(13), muted, content));
    m_list->addSpacing(8);
    m_list->addWidget(label(QStringLiteral("audioSettingsInputHeading"), t(QStringLiteral("Entrada (microfone)")),
                            AppTheme::body(14, QFont::Bold), text, content));
    // An unset list shows the loading mark, whereas a list that is set but empty still offers the
    // automatic row.
    if (!m_inputs) {
        m_list->addWidget(label(QStringLiteral("audioSettingsLoading"), QStringLiteral("…"), AppTheme::body(14), muted, content));
    } else {
        m_list->addWidget(option(QStringLiteral("audioInputAuto"), Glyph::mic, t(QStringLiteral("Automático")),
                                 t(QStringLiteral("Microfone externo (USB) se houver; senão o do fone Bluetooth ou o do celular")),
                                 !m_currentInput, [this] { chooseInput(nullptr); }));
        const QStringList names = namesOf(*m_inputs, true);
        for (int i = 0; i < m_inputs->size(); ++i) {
            // The callback captures its own copy of the device, so a later load() that replaces
            // the list does not affect what a click on this row selects.
            const media::MediaDevice d = m_inputs->at(i);
            m_list->addWidget(option(QStringLiteral("audioInput_%1").arg(i), iconOf(d, true), names.at(i), subtitleOf(d),
                                     m_currentInput && *m_currentInput == d.id, [this, d] { chooseInput(&d); }));
        }
    }
    m_list->addSpacing(8);
    m_list->addWidget(label(QStringLiteral("audioSettingsOutputHeading"), t(QStringLiteral("Saída (som)")),
                            AppTheme::body(14, QFont::Bold), text, content));
    m_list->addWidget(option(QStringLiteral("audioOutputAuto"), Glyph::volume, t(QStringLiteral("Automático")),
                             t(QStringLiteral("Fone Bluetooth quando estiver conectado; sem Bluetooth, viva-voz")),
                             !m_selectedOutput, [this] { chooseOutput(nullptr); }));
    const QStringList outNames = namesOf(m_outputs, false);
    for (int i = 0; i < m_outputs.size(); ++i) {
        const media::MediaDevice d = m_outputs.at(i);
        m_list->addWidget(option(QStringLiteral("audioOutput_%1").arg(i), iconOf(d, false), outNames.at(i), subtitleOf(d),
                                 m_selectedOutput && *m_selectedOutput == d.id, [this, d] { chooseOutput(&d); }));
    }
    m_list->addSpacing(8);
    m_list->addWidget(label(QStringLiteral("audioSettingsNote"),
                            t(QStringLiteral("Conectou um aparelho agora? Ele aparece aqui sozinho. Se o aparelho escolhido for desconectado, volta para o automático.")),
                            AppTheme::body(12), muted, content));
    // Takes up the spare height, so the rows stay together at the top when the content is shorter
    // than the sheet.
    m_list->addStretch(1);
}

// Returns at once, since open() does not wait for the dialog to finish. The sheet deletes itself
// on closing, so a caller that keeps the pointer needs a guarded one such as QPointer.
AudioSettingsSheet *showAudioSettings(QWidget *parent, InputChanged onInputChanged)
{
    auto *sheet = new AudioSettingsSheet(std::move(onInputChanged), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

} // namespace tamvo::app
