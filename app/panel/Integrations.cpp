/*
 * The settings form for the outside services of the app: streaming keys and bitrates, camera
 * effect keys, the beauty switch and the state of the store purchases. ParamsForm keeps the loaded
 * record; build() lays out the widgets, fill() copies the plain values into their fields and
 * body() gathers what a save sends. Secrets take a path of their own: they are not filled in, are
 * sent only when typed, and are erased one by one through remove(). Parts that mirror the record
 * hand follow() a callback that reads the record afresh, so status rows, erase buttons and traffic
 * estimates need no update code elsewhere.
 */
#include "panel/Integrations.h"

#include "App.h"
#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "panel/ParamHistory.h"
#include "panel/PlatformParams.h"
#include "ui/Message.h"
#include "ui/Navigator.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
constexpr int kIntegrationsWidth = 560;
// Named in the DeepAR hint: where the keys are made and the app they are for.
const char *const kDeeparHost = "developer.deepar.ai";
const char *const kBundleId = "app.tamvo";

// Made without a parent and passed to the base as a page action. The constructor finds it again by
// this object name, so the two spellings must stay equal.
QToolButton *integrationsHistoryButton()
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("integrationsHistory"));
    button->setToolTip(t(QStringLiteral("Histórico de alterações")));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    auto *glyph = new IconView(ParamsIcons::history, 22, ColorRole::text, button);
    // Centres the glyph by hand, as the button has no layout: (40 − 22) / 2 = 9 pixels on each
    // side.
    glyph->move(9, 9);
    return button;
}
} // namespace

Integrations::Integrations(QWidget *parent)
    : ParamsForm(t(QStringLiteral("Integrações")), {integrationsHistoryButton()}, kIntegrationsWidth, parent)
{
    setObjectName(QStringLiteral("integrations"));
    // The button is created in the base's initialiser, before any member of this class exists, so
    // its pointer cannot be stored there and is looked up afterwards.
    m_history = findChild<QToolButton *>(QStringLiteral("integrationsHistory"));
    // The navigator is looked up at each click, not kept, because the form can be moved into
    // another parent. The nearest one wins, then the app's own; with neither, the click does
    // nothing.
    connect(m_history, &QToolButton::clicked, this, [this] {
        Navigator *nav = Navigator::nearest(this);
        if (!nav)
            nav = App::navigator();
        if (nav)
            nav->push(new ParamHistory);
    });
    load();
}

// The values that may be read back into the form. The order carries meaning: the first two are
// text ids and all the rest are whole numbers, a split that numericKeys() makes by position. A new
// text key therefore goes in front, together with a change to that offset; a new number goes at
// the end.
const QStringList &Integrations::plainKeys()
{
    static const QStringList keys{QStringLiteral("cfRealtimeAppId"), QStringLiteral("cfTurnKeyId"),
                                  QStringLiteral("liveVideoKbps"),   QStringLiteral("liveHalfKbps"),
                                  QStringLiteral("liveQuadKbps"),    QStringLiteral("liveSmallKbps"),
                                  QStringLiteral("liveAudioKbps"),   QStringLiteral("liveVideoGuests"),
                                  QStringLiteral("liveTalkSeats")};
    return keys;
}

const QStringList &Integrations::numericKeys()
{
    // Skips the two text ids, which leaves seven of the nine keys.
    static const QStringList keys = plainKeys().mid(2);
    return keys;
}

// Here too the order counts: the first two belong to the streaming section and are placed by name
// in build(), while the keys from the third on are placed by a loop in the camera effects section.
const QStringList &Integrations::secretKeys()
{
    static const QStringList keys{QStringLiteral("cfRealtimeAppToken"), QStringLiteral("cfTurnKeyToken"),
                                  QStringLiteral("deeparKeyAndroid"),   QStringLiteral("deeparKeyIos"),
                                  QStringLiteral("deeparKeyMacos"),     QStringLiteral("deeparKeyWeb")};
    return keys;
}

// The value an estimate falls back on while a field holds no whole number, and the figure build()
// passes for most number fields. The first field's 800 is written out in build() and must be
// changed along with the entry here. An unknown key gives 0.
int Integrations::defaultOf(const QString &key)
{
    static const QHash<QString, int> defaults{
        {QStringLiteral("liveVideoKbps"), 800}, {QStringLiteral("liveHalfKbps"), 500},
        {QStringLiteral("liveQuadKbps"), 300},  {QStringLiteral("liveSmallKbps"), 120},
        {QStringLiteral("liveAudioKbps"), 32},  {QStringLiteral("liveVideoGuests"), 8},
        {QStringLiteral("liveTalkSeats"), 8}};
    return defaults.value(key, 0);
}

// Collects the form for a save, with three rules for what is left out. Text ids go even when
// empty, so an id can be cleared; a number that does not parse is omitted; a blank secret is
// omitted because it means "not retyped", not "erase".
QJsonObject Integrations::body() const
{
    QJsonObject out;
    for (const QString &key : plainKeys()) {
        const Field *f = field(key);
        if (!f)
            continue;
        // Trimmed because ids and keys are usually pasted, often with a space or line break at the
        // ends.
        const QString text = f->text().trimmed();
        if (!numericKeys().contains(key))
            out.insert(key, text);
        else if (const auto n = PlatformParams::wholeOf(text))
            out.insert(key, double(*n));
    }
    // The form does not show a stored secret, so sending an empty text here would overwrite a key
    // each time something else was saved.
    for (const QString &key : secretKeys())
        if (const Field *f = field(key); f && !f->text().trimmed().isEmpty())
            out.insert(key, f->text().trimmed());
    // Sent on every save, on or off; unlike a blank field, a switch has no state that means
    // "unchanged".
    out.insert(QStringLiteral("beautyGpupixel"), isOn(QStringLiteral("beautyGpupixel")));
    return out;
}

// Covers the plain keys only. Format::plain gives text for numbers and strings alike, so one loop
// serves both kinds of field.
void Integrations::fill()
{
    for (const QString &key : plainKeys())
        setFieldText(key, Format::plain(record().value(key)));
}

QString Integrations::savedNotice() const
{
    return t(QStringLiteral("Integrações salvas!"));
}

bool Integrations::event(QEvent *event)
{
    // Inside the settings page the history has a tab of its own, and the
    // frame's row of actions would stand empty. On show the frame has placed
    // its actions already: children see Show before the page does.
    // The type is read first: a deferred delete ends this object inside the base.
    const QEvent::Type type = event->type();
    const bool result = ParamsForm::event(event);
    // The type is tested before the member on purpose: after a deferred delete the condition ends
    // at the type and m_history, gone by then, is not read.
    if ((type == QEvent::Show || type == QEvent::ParentChange) && m_history) {
        // Worked out anew on each show and each change of parent, and applied both ways, so a form
        // taken out of the settings page gets its button back.
        const bool embedded = PanelEmbed::of(this);
        m_history->setVisible(!embedded);
        // The name is checked so that only the frame's own row is hidden; under any other parent,
        // hiding it could take unrelated widgets along.
        if (QWidget *row = m_history->parentWidget(); row && row->objectName() == QLatin1String("pageFrameActions"))
            row->setHidden(embedded);
    }
    return result;
}

QString Integrations::gigabytesPerHour(qint64 kbps)
{
    // k kbps for an hour is k × 3600 / 8 kilobytes, k × 0.00045 GB: in
    // hundredths, k × 45 / 1000, rounded half away from zero.
    const qint64 scaled = kbps * 45;
    // Adding 500 before the division rounds the half up, and the sign is set aside first because
    // integer division cuts toward zero. For 800 kbps: 36000, then 36500 / 1000 = 36, shown as
    // "0.36". For 100 kbps: 4500, then 5000 / 1000 = 5, shown as "0.05".
    const qint64 hundredths = scaled >= 0 ? (scaled + 500) / 1000 : -((-scaled + 500) / 1000);
    const qint64 whole = (hundredths < 0 ? -hundredths : hundredths) / 100;
    const qint64 rest = (hundredths < 0 ? -hundredths : hundredths) % 100;
    // The sign is written separately because the whole part may be 0 and would lose it: −100 kbps
    // gives −5 hundredths, "-0.05". The rest is padded to two digits, or 5 hundredths would read
    // as ".5".
    return QStringLiteral("%1%2.%3").arg(hundredths < 0 ? QStringLiteral("-") : QString()).arg(whole).arg(rest, 2, 10, QLatin1Char('0'));
}

// Reads what is typed now, not what is saved, so the estimates move with the field. Empty or
// unreadable text counts as the default: a cleared liveVideoKbps is estimated as 800.
qint64 Integrations::current(const QString &key) const
{
    const Field *f = field(key);
    const auto n = f ? PlatformParams::wholeOf(f->text()) : std::nullopt;
    return n.value_or(defaultOf(key));
}

// The upper bound for one viewer of a single full-quality video, without the audio: the default
// 800 kbps gives 0.36 GB an hour.
QString Integrations::topEstimate() const
{
    return t(QStringLiteral("Cada espectador recebe até {0} GB por hora de live. Na Cloudflare, os primeiros 1.000 GB do mês são grátis."),
             {gigabytesPerHour(current(QStringLiteral("liveVideoKbps")))});
}

// Adds up the streams one viewer receives in three layouts. With the defaults of 800, 120 and 32
// kbps and 8 seats, the grid is 9 × 152 = 1368 kbps, or 0.62 GB; the highlight is 800 + 3 × 120 +
// 4 × 32 = 1288 kbps, or 0.58 GB; the full talk is 9 × 32 = 288 kbps, or 0.13 GB.
QString Integrations::layoutEstimate() const
{
    const qint64 v = current(QStringLiteral("liveVideoKbps"));
    const qint64 s = current(QStringLiteral("liveSmallKbps"));
    const qint64 a = current(QStringLiteral("liveAudioKbps"));
    const qint64 seats = current(QStringLiteral("liveTalkSeats"));
    // The highlight has four audios for three guests, and the talk one more than its seats,
    // because the host is heard as well.
    return t(QStringLiteral("Por espectador, por hora: grade de 9 até {0} GB, destaque com 3 convidados até {1} GB e conversa cheia até {2} GB."),
             {gigabytesPerHour(9 * (s + a)), gigabytesPerHour(v + 3 * s + 4 * a), gigabytesPerHour((seats + 1) * a)});
}

// A line with an icon that tells whether one service is ready. `readyKey` names the entry in the
// record's "ready" map, and `name` becomes the row's object name, with "Text" added for its label.
QWidget *Integrations::status(const QString &name, const QString &readyKey, const QString &on, const QString &off)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(Tokens::spaceSm);
    auto *icon = new IconView(ParamsIcons::circle, Tokens::iconMd, ColorRole::muted, row);
    auto *text = new TextView({}, row);
    text->setObjectName(name + QStringLiteral("Text"));
    line->addWidget(icon, 0, Qt::AlignTop);
    line->addWidget(text, 1);
    follow([this, icon, text, readyKey, on, off] {
        const QJsonValue ready = record().value(QStringLiteral("ready"));
        // Only a real JSON true counts. A missing map, a missing entry, or a 1 or "true" in its
        // place shows the `off` text, so an incomplete reply does not pass for a ready service.
        const bool ok = ready.isObject() && ready.toObject().value(readyKey) == QJsonValue(true);
        icon->setGlyph(ok ? ParamsIcons::checkCircle : ParamsIcons::circle);
        icon->setRole(ok ? ColorRole::green : ColorRole::muted);
        text->setText(ok ? on : off);
        text->setTextFont(AppTheme::body(Tokens::textMd, ok ? 700 : 500));
        text->setRole(ok ? ColorRole::green : ColorRole::muted);
    });
    return row;
}

// A secret's field together with its erase button. The button is made first because addSecret()
// takes it as the field's companion.
void Integrations::integrationSecret(QVBoxLayout *column, const QString &key, const QString &label)
{
    auto *remover = new QToolButton;
    remover->setObjectName(QStringLiteral("remove_") + key);
    remover->setToolTip(t(QStringLiteral("Apagar")));
    remover->setAutoRaise(true);
    remover->setCursor(Qt::PointingHandCursor);
    remover->setFixedSize(40, 40);
    auto *glyph = new IconView(ParamsIcons::remove, 22, ColorRole::custom, remover);
    glyph->setRole(ColorRole::custom, TamvoPalette::brandRed());
    glyph->move(9, 9);
    // Key and label are captured by copy, since the references end with this call while the button
    // lives on.
    connect(remover, &QToolButton::clicked, this, [this, key, label] { remove(key, label); });
    addSecret(column, key, label, remover);
    // The button shows only while the flag for this key is on, so there is no offer to erase a key
    // that is not stored. The reload after an erase brings the change here.
    follow([this, remover, key] { remover->setVisible(isOn(PlatformParams::flagOf(key))); });
}

// A read-only address to copy. The row starts with an empty value and is filled from the record
// later; `name` is the stem of the row's label and panel names, and the label is found again
// through it, so it has to be unique within the form.
void Integrations::integrationCopyLine(QVBoxLayout *column, const QString &name, const QString &label, const QString &key)
{
    QWidget *row = copyRow(name, label, {});
    auto *panel = new Panel(row);
    panel->setObjectName(name + QStringLiteral("Panel"));
    panel->setPadding(Tokens::radiusMd);
    column->addWidget(panel);
    follow([this, panel, row, name, key] {
        // An address far past any real one is cut to what the row shows.
        const QString value = Format::shown(record().value(key), Format::noteLimit);
        row->findChild<QLabel *>(name + QStringLiteral("Value"))->setText(value);
        // Hides the whole panel, not just the text, so no empty frame with a copy row stands there
        // before the record has an address.
        panel->setVisible(!value.isEmpty());
    });
}

// Erases one stored secret in steps that each wait for an answer: the question, the unsaved edits,
// the request, then the reload. The form may be closed in between, so the callbacks hold a
// QPointer instead of `this`.
void Integrations::remove(const QString &key, const QString &label)
{
    QPointer<Integrations> self(this);
    Message::confirm(this, t(QStringLiteral("Apagar chave")), t(QStringLiteral("{0} deixa de valer agora. Continuar?"), {label}),
                     t(QStringLiteral("Apagar")), [self, key](bool yes) {
        if (!yes || !self)
            return;
        // The reload after it would drop unsaved edits.
        self->discarding([self, key] {
            // The request carries this one key with null and nothing from the fields. body()
            // leaves blank secrets out, so this is the form's way to clear one.
            Message::guard(self, Api::put(QStringLiteral("/param"), QJsonObject{{key, QJsonValue::Null}}),
                           [self](bool ok, const QJsonValue &) {
                // Reloads only after a success; after a failure the record and whatever is in the
                // fields stay as they were.
                if (self && ok)
                    self->load();
            });
        });
    }, true);
}

// Fills the column from top to bottom, so the order of the calls is the order on screen. The keys
// passed to the fields must match those in plainKeys() and secretKeys(), because fill() and body()
// find the fields by them.
void Integrations::build(QVBoxLayout *column)
{
    addHint(column, t(QStringLiteral("As chaves ficam guardadas protegidas no banco e nunca voltam para a tela depois de salvas. Cada alteração fica registrada no histórico.")));
    addHeading(column, t(QStringLiteral("Lives: Cloudflare Realtime")));
    column->addWidget(status(QStringLiteral("readyCloudflare"), QStringLiteral("cloudflare"), t(QStringLiteral("Transmissão pronta")),
                             t(QStringLiteral("Transmissão desligada: falta o App ID e o token"))));
    column->addWidget(status(QStringLiteral("readyTurn"), QStringLiteral("turn"), t(QStringLiteral("TURN pronto (redes que bloqueiam vídeo)")),
                             t(QStringLiteral("Sem TURN: quem estiver em rede que bloqueia vídeo pode não conseguir assistir"))));
    addHint(column, t(QStringLiteral("No painel da Cloudflare: Realtime > SFU (App ID e API Token) e Realtime > TURN (Key ID e API Token).")));
    addField(column, QStringLiteral("cfRealtimeAppId"), t(QStringLiteral("App ID do SFU")), FieldKind::text);
    integrationSecret(column, QStringLiteral("cfRealtimeAppToken"), t(QStringLiteral("API Token do SFU")));
    addField(column, QStringLiteral("cfTurnKeyId"), t(QStringLiteral("Key ID do TURN")), FieldKind::text);
    integrationSecret(column, QStringLiteral("cfTurnKeyToken"), t(QStringLiteral("API Token do TURN")));
    Field *top = addField(column, QStringLiteral("liveVideoKbps"), t(QStringLiteral("Qualidade máxima do vídeo (kbps)")),
                          FieldKind::whole, ParamsIcons::videocam, QStringLiteral("800"));
    // Left empty here; the redraw callback below writes the text, once the fields it reads exist.
    TextView *topLine = addHint(column, {}, true);
    topLine->setObjectName(QStringLiteral("estimateTop"));

    addHeading(column, t(QStringLiteral("Janelinhas: qualidade por tamanho")));
    addHint(column, t(QStringLiteral("Cada vídeo manda só a qualidade do tamanho dele na tela. Câmera desligada e vaga só com foto não gastam nada.")));
    const QList<QPair<QString, char16_t>> sizes{{QStringLiteral("liveHalfKbps"), ParamsIcons::pictureSize},
                                                {QStringLiteral("liveQuadKbps"), ParamsIcons::pictureSize},
                                                {QStringLiteral("liveSmallKbps"), ParamsIcons::pictureSize},
                                                {QStringLiteral("liveAudioKbps"), ParamsIcons::mic},
                                                {QStringLiteral("liveVideoGuests"), ParamsIcons::videocam},
                                                {QStringLiteral("liveTalkSeats"), ParamsIcons::voice}};
    // Starts with the top quality field, which stands in the section above but also enters the
    // highlight's sum.
    QList<Field *> estimated{top};
    for (const auto &[key, icon] : sizes)
        estimated << addField(column, key, fieldLabel(key), FieldKind::whole, icon, QString::number(defaultOf(key)));
    TextView *layoutLine = addHint(column, {}, true);
    layoutLine->setObjectName(QStringLiteral("estimateLayout"));
    // The estimates follow what is typed.
    const auto redraw = [this, topLine, layoutLine] {
        topLine->setText(topEstimate());
        layoutLine->setText(layoutEstimate());
    };
    // Each number field is connected, including those that enter neither sum; for these a change
    // merely writes the same text again.
    for (Field *f : estimated)
        connect(f, &Field::textChanged, this, redraw);
    // Registered with follow() too, so the estimates get their text without waiting for somebody
    // to type.
    follow(redraw);
    // The test is given only a path, so what is typed but not yet saved is not passed along with
    // it.
    auto *cloudTest = new GhostButton(t(QStringLiteral("Testar conexão")), [this] { test(QStringLiteral("/param/cloudflare/test")); });
    cloudTest->setObjectName(QStringLiteral("testCloudflare"));
    cloudTest->setIconGlyph(ParamsIcons::science);
    column->addWidget(cloudTest, 0, Qt::AlignLeft);

    addHeading(column, t(QStringLiteral("Efeitos de câmera: DeepAR")));
    column->addWidget(status(QStringLiteral("readyDeepar"), QStringLiteral("deepar"), t(QStringLiteral("Chave da DeepAR configurada")),
                             t(QStringLiteral("Sem chave da DeepAR: o app usa os efeitos próprios"))));
    // The host and the bundle id are joined in between the translated pieces, so a translation
    // cannot alter them; the three pieces must keep this order to form one sentence.
    addHint(column, t(QStringLiteral("No painel da DeepAR (")) + QString::fromLatin1(kDeeparHost)
                        + t(QStringLiteral("): em cada plataforma, adicione o app ")) + QString::fromLatin1(kBundleId)
                        + t(QStringLiteral(" e copie a chave (SDK key). Plataforma sem chave usa os efeitos próprios.")));
    // Starts at the third secret, as the first two already have their fields in the streaming
    // section; without the skip they would appear twice.
    for (const QString &key : secretKeys().mid(2))
        integrationSecret(column, key, fieldLabel(key));

    addHeading(column, t(QStringLiteral("Beleza da GPUPixel nas lives")));
    addHint(column, t(QStringLiteral("Uma segunda fileira na aba Beleza da live, com o suavizar, o clarear, a nitidez, o afinar o rosto, o tamanho dos olhos, o batom e o blush da GPUPixel (de código aberto e gratuita). Ela soma com a beleza do Tamvo: dá para usar um item de cada. O batom e o blush dela têm cor própria. Por enquanto só no Android.")));
    // The key is the one body() reads with isOn(); if the two differed, the switch would no longer
    // reach the save.
    addSwitch(column, QStringLiteral("beautyGpupixel"), t(QStringLiteral("Mostrar a beleza da GPUPixel para todos")),
              t(QStringLiteral("Desligado: só o administrador vê a fileira da GPUPixel, para comparar.")));
    // Placed before the store section because nothing below it can be edited: there are only
    // status lines, addresses to copy and connection tests.
    addSaveButton(column, t(QStringLiteral("Salvar integrações")));

    addHeading(column, t(QStringLiteral("Compras nas lojas (configuradas no servidor)")));
    addHint(column, t(QStringLiteral("As chaves da Google Play e da Apple ficam no servidor da API (.env e pasta keys). Aqui você confere se estão prontas e testa a conexão.")));
    column->addWidget(status(QStringLiteral("readyGoogle"), QStringLiteral("google"), t(QStringLiteral("Compras pela Google prontas")),
                             t(QStringLiteral("Compras pela Google desligadas: falta a conta de serviço no servidor"))));
    integrationCopyLine(column, QStringLiteral("googleRtdn"), t(QStringLiteral("Endereço do aviso em tempo real (Pub/Sub push)")),
                        QStringLiteral("googleRtdnUrl"));
    auto *googleTest = new GhostButton(t(QStringLiteral("Testar Google Play")), [this] { test(QStringLiteral("/param/google/test")); });
    googleTest->setObjectName(QStringLiteral("testGoogle"));
    column->addWidget(googleTest, 0, Qt::AlignLeft);
    column->addWidget(status(QStringLiteral("readyApple"), QStringLiteral("apple"), t(QStringLiteral("Compras pela Apple prontas")),
                             t(QStringLiteral("Compras pela Apple desligadas: falta a chave no servidor"))));
    integrationCopyLine(column, QStringLiteral("appleNotifications"), t(QStringLiteral("Endereço das notificações da App Store (versão 2)")),
                        QStringLiteral("appleNotificationUrl"));
    auto *appleTest = new GhostButton(t(QStringLiteral("Testar Apple")), [this] { test(QStringLiteral("/param/apple/test")); });
    appleTest->setObjectName(QStringLiteral("testApple"));
    column->addWidget(appleTest, 0, Qt::AlignLeft);
}

} // namespace tamvo::app
