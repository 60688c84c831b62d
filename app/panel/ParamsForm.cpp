/*
 * Runs the life of a parameters page: loads the record, has the subclass build and fill the
 * fields, tracks unsaved edits, and saves with a PUT followed by a reload. Typed values live in
 * the fields and switch values in m_params; body() gathers both, and its text is compared with
 * m_saved to find edits. Refreshers added by follow() keep dependent widgets in step with the
 * record. The unsaved-changes flag is shared between pages, so paramsDirtyOwner remembers whose
 * edits raised it last. The subclass has to call load() itself, as the constructor only shows a
 * spinner.
 */
#include "panel/ParamsForm.h"

#include "core/Api.h"
#include "core/I18n.h"
#include "panel/PlatformParams.h"
#include "ui/Message.h"
#include "ui/Ui.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamvo::app {

namespace {
// The page whose edits set the unsaved-changes flag last.
const ParamsForm *paramsDirtyOwner = nullptr;

QByteArray paramsBodyText(const QJsonObject &body)
{
    // QJsonObject keeps its keys sorted, so equal contents give equal bytes in whatever order
    // body() inserted them.
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}
} // namespace

ParamsForm::ParamsForm(const QString &title, const QList<QWidget *> &actions, int maxWidth, QWidget *parent)
    : QWidget(parent), m_maxWidth(maxWidth)
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("paramsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto *holder = new QWidget;
    auto *centre = new QVBoxLayout(holder);
    auto *spinner = new Spinner(28, holder);
    spinner->setObjectName(QStringLiteral("paramsSpinner"));
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_spinner = holder;
    m_scroll->setWidget(holder);
    auto *frame = new PageFrame(title, actions, m_scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    connect(I18n::instance(), &I18n::changed, this, [this] { relanguage(); });
}

ParamsForm::~ParamsForm()
{
    // Cleared after the page has gone, not while the panel is switching, and
    // only when no other page has set it since.
    if (paramsDirtyOwner != this)
        return;
    paramsDirtyOwner = nullptr;
    // The owner is looked at again when the timer fires, so a page that raised the flag in the
    // meantime keeps it. The lambda captures nothing, as this page is gone by then.
    QTimer::singleShot(0, [] {
        if (!paramsDirtyOwner)
            Ui::panelDirty()->set(false);
    });
}

bool ParamsForm::differs() const
{
    // Compares the fields as they are now and, unlike touch(), leaves the shared flag alone.
    return paramsBodyText(body()) != m_saved;
}

void ParamsForm::load()
{
    // Only the newest load's reply is shown: a save and an activation in a
    // row must not end on the older record.
    const int turn = ++m_loadTurn;
    // If load 1 is answered after load 2 was sent, its turn is 1 while m_loadTurn is 2, and the
    // reply is dropped.
    QPointer<ParamsForm> self(this);
    Message::guard(this, Api::get(QStringLiteral("/param")), [self, turn](bool ok, const QJsonValue &reply) {
        if (self && ok && turn == self->m_loadTurn)
            self->showRecord(reply.isObject() ? reply.toObject() : QJsonObject());
    });
}

void ParamsForm::showRecord(const QJsonObject &record)
{
    // Edits made while a save's reload was on the way are the user's: they
    // outlive the refill, unsaved.
    const Edits kept = editsSinceSave();
    m_sent.reset();
    // The refill is not an edit.
    m_filling = true;
    // The edits had to be collected before this line, because body() reads the switches from
    // m_params and would now see the new record.
    m_params = record;
    // The widgets are built for the first record only. Building again would leave the first set's
    // refreshers pointing at deleted widgets.
    if (!m_built) {
        m_built = true;
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("paramsContent"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(Tokens::spaceLg - 4, Tokens::spaceLg - 4, Tokens::spaceLg - 4, Tokens::spaceLg);
        column->setSpacing(Tokens::spaceSm);
        build(column);
        column->addStretch(1);
        m_scroll->setWidget(new Contained(content, m_maxWidth));
        // setWidget() has just deleted the placeholder this pointed to.
        m_spinner = nullptr;
    }
    fill();
    // Secrets are not filled from the record. Emptying them also takes a credential that was just
    // saved out of body(), so the next save does not send it again.
    for (const QString &key : std::as_const(m_secretKeys))
        setFieldText(key, {});
    m_filling = false;
    m_loaded = true;
    refresh();
    // The baseline is read back from the fields and not taken from the reply, so a value that only
    // changes its form on the way through a field does not count as an edit.
    m_shown = body();
    m_saved = paramsBodyText(m_shown);
    Ui::panelDirty()->set(false);
    if (!kept.texts.isEmpty() || !kept.flags.isEmpty()) {
        // Put back after the baseline was taken, so they count as unsaved. If 50 was sent and 55
        // typed before the reload came, the refill writes 50, m_saved holds 50, and the field
        // returns to 55 with the flag raised.
        for (auto it = kept.flags.constBegin(); it != kept.flags.constEnd(); ++it)
            m_params.insert(it.key(), it.value());
        for (auto it = kept.texts.cbegin(); it != kept.texts.cend(); ++it)
            setFieldText(it.key(), it.value());
        refresh();
        touch();
    }
    emit loaded();
}

ParamsForm::Edits ParamsForm::editsSinceSave() const
{
    Edits edits;
    // Without a save under way there is nothing to keep, so a plain reload overwrites whatever was
    // typed.
    if (!m_sent)
        return edits;
    // Compared as text and not as value, so a half-typed number that body() leaves out is kept as
    // well.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        if (it.value()->text() != m_sent->texts.value(it.key()))
            edits.texts.insert(it.key(), it.value()->text());
    const QJsonObject now = body();
    // Only switches are taken from body(); the other kinds are covered by the texts above.
    for (auto it = now.constBegin(); it != now.constEnd(); ++it)
        if (it.value().isBool() && m_sent->body.value(it.key()) != it.value())
            edits.flags.insert(it.key(), it.value());
    return edits;
}

void ParamsForm::relanguage()
{
    if (!m_loaded)
        return;
    // A field whose text was no value keeps it as typed.
    QHash<QString, QString> unread;
    // m_shown lacks a key whose text could not be read, and fill() would replace that text with
    // the loaded value. Secrets need no rescue, as fill() does not touch them.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        if (!m_shown.contains(it.key()) && !m_secretKeys.contains(it.key()))
            unread.insert(it.key(), it.value()->text());
    // fill() writes from the record, so the current values are laid over it for the refill and the
    // loaded record is put back afterwards.
    const QJsonObject loaded = m_params;
    for (auto it = m_shown.constBegin(); it != m_shown.constEnd(); ++it)
        m_params.insert(it.key(), it.value());
    m_filling = true;
    fill();
    for (auto it = unread.cbegin(); it != unread.cend(); ++it)
        setFieldText(it.key(), it.value());
    m_filling = false;
    m_params = loaded;
    refresh();
    m_shown = body();
    // The flag is this page's to change only when its edits set it or set it now.
    if (paramsDirtyOwner == this || paramsBodyText(m_shown) != m_saved)
        touch();
}

void ParamsForm::save()
{
    // A second click during the request, or one before there is a record, does nothing.
    if (m_saving || !m_loaded)
        return;
    m_saving = true;
    if (m_save)
        m_save->setBusy(true);
    // The same body is sent and remembered, along with the raw texts, so editsSinceSave() can tell
    // what was changed while the request was on its way.
    Sent sent{body(), {}};
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        sent.texts.insert(it.key(), it.value()->text());
    m_sent = sent;
    QPointer<ParamsForm> self(this);
    Message::guard(this, Api::put(QStringLiteral("/param"), sent.body), [self](bool ok, const QJsonValue &) {
        if (!self)
            return;
        self->m_saving = false;
        if (self->m_save)
            self->m_save->setBusy(false);
        if (!ok) {
            // The snapshot goes, so a later load does not compare against a failed save; the
            // fields and m_saved stay as they were, and the edits remain unsaved.
            self->m_sent.reset();
            return;
        }
        Message::show(self, self->savedNotice());
        // m_saved is not touched here: the reload supplies the new baseline, and until it arrives
        // the edits still count as unsaved.
        self->load();
    });
}

void ParamsForm::flag(const QString &key, bool value)
{
    // Stored first, because the refreshers and body() both read the switch from here.
    m_params.insert(key, value);
    refresh();
    touch();
}

void ParamsForm::test(const QString &path)
{
    QPointer<ParamsForm> self(this);
    Message::guard(this, Api::post(path), [self](bool ok, const QJsonValue &reply) {
        if (self && ok)
            Message::show(self, Api::successMessage(reply));
    });
}

void ParamsForm::discarding(std::function<void()> action)
{
    QPointer<ParamsForm> self(this);
    // The action runs only if the answer is yes and the page still exists when it comes.
    Ui::leaveDirty(this, [self, action = std::move(action)](bool go) {
        if (go && self)
            action();
    });
}

void ParamsForm::follow(std::function<void()> refresher)
{
    // Runs once straight away, so a widget added during build() is right from the start. The
    // refresher is kept afterwards, so the widgets it captures have to live as long as the page.
    refresher();
    m_refreshers.append(std::move(refresher));
}

void ParamsForm::refresh()
{
    // A refresher must not call follow(), or the list would grow while it is being walked.
    for (const auto &r : std::as_const(m_refreshers))
        r();
}

void ParamsForm::touch()
{
    if (m_filling || !m_loaded)
        return;
    m_shown = body();
    // Compared by content, so typing the saved value again lowers the flag: going from 50 to 55
    // raises it, and going back to 50 clears it.
    const bool dirty = paramsBodyText(m_shown) != m_saved;
    if (dirty)
        paramsDirtyOwner = this;
    Ui::panelDirty()->set(dirty);
}

void ParamsForm::setFieldText(const QString &key, const QString &text)
{
    Field *f = m_fields.value(key);
    if (!f)
        return;
    // The earlier value is put back at the end, so a call from within a refill does not end the
    // refill too soon.
    const bool filling = m_filling;
    m_filling = true;
    f->setText(text);
    if (f->lineEdit())
        f->lineEdit()->deselect();
    m_filling = filling;
}

bool ParamsForm::isOn(const QString &key) const
{
    // Only a JSON true counts as on; a missing key, null, 1 and "true" all read as off.
    return m_params.value(key) == QJsonValue(true);
}

void ParamsForm::addHeading(QBoxLayout *into, const QString &text)
{
    auto *title = new SectionTitle(text);
    title->setObjectName(QStringLiteral("paramsHeading"));
    into->addSpacing(Tokens::spaceSm);
    into->addWidget(title);
}

TextView *ParamsForm::addHint(QBoxLayout *into, const QString &text, bool dim)
{
    auto *hint = new TextView(text);
    hint->setObjectName(QStringLiteral("paramsHint"));
    hint->setTextFont(AppTheme::body(Tokens::textSm));
    hint->setRole(dim ? ColorRole::dim : ColorRole::muted);
    into->addWidget(hint);
    return hint;
}

Field *ParamsForm::addField(QBoxLayout *into, const QString &key, const QString &label, FieldKind kind, char16_t icon,
                            const QString &hint)
{
    Field::Options o;
    o.label = label;
    o.hint = hint;
    o.prefixIcon = icon;
    o.keyboard = kind == FieldKind::text      ? Qt::ImhNone
                 : kind == FieldKind::decimal ? Qt::ImhFormattedNumbersOnly
                                              : Qt::ImhDigitsOnly;
    auto *f = new Field(o);
    f->setObjectName(QStringLiteral("param_") + key);
    // The input hints above only suggest a keyboard; this validator is what refuses other
    // characters as they are typed. The star lets the field be emptied.
    if (kind == FieldKind::whole && f->lineEdit())
        f->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), f));
    connect(f, &Field::textChanged, this, [this] { touch(); });
    // One field per key: adding a key twice would leave the first field on the page but outside
    // filling and saving.
    m_fields.insert(key, f);
    into->addWidget(f);
    return f;
}

Field *ParamsForm::addSecret(QBoxLayout *into, const QString &key, const QString &label, QWidget *trailing)
{
    Field::Options o;
    o.label = label;
    o.obscure = true;
    o.prefixIcon = ParamsIcons::key;
    auto *f = new Field(o);
    f->setObjectName(QStringLiteral("param_") + key);
    if (f->lineEdit())
        f->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    connect(f, &Field::textChanged, this, [this] { touch(); });
    m_fields.insert(key, f);
    m_secretKeys.append(key);
    // The placeholder tells from a flag in the record whether a credential is stored, as the field
    // itself is blank after a load.
    follow([this, f, key] {
        if (f->lineEdit())
            f->lineEdit()->setPlaceholderText(isOn(PlatformParams::flagOf(key))
                                                  ? t(QStringLiteral("Configurado. Digite para trocar."))
                                                  : t(QStringLiteral("Não configurado")));
    });
    if (!trailing) {
        into->addWidget(f);
        return f;
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(Tokens::spaceSm);
    row->addWidget(f, 1);
    row->addWidget(trailing, 0, Qt::AlignTop);
    into->addLayout(row);
    return f;
}

QCheckBox *ParamsForm::addSwitch(QBoxLayout *into, const QString &key, const QString &title, const QString &subtitle)
{
    auto *box = new SwitchButton;
    box->setObjectName(QStringLiteral("switch_") + key);
    // The switch shows the record's value; a click stores the new one.
    connect(box, &QCheckBox::clicked, this, [this, key](bool wanted) { flag(key, wanted); });
    m_toggles.insert(key, box);
    Panel *tile = switchTile(title, box, subtitle);
    tile->setObjectName(QStringLiteral("rowSwitch_") + key);
    into->addWidget(tile);
    follow([this, box, key] {
        // setChecked() emits toggled, which the blocker keeps quiet during a refill. flag() hangs
        // on clicked, which comes from the user and not from setChecked().
        const QSignalBlocker quiet(box);
        box->setChecked(isOn(key));
    });
    return box;
}

GradientButton *ParamsForm::addSaveButton(QBoxLayout *into, const QString &label)
{
    // save() shows its progress on m_save, and also works on a page that has no button.
    m_save = new GradientButton(label, [this] { save(); });
    m_save->setObjectName(QStringLiteral("paramsSave"));
    m_save->setExpand(true);
    into->addSpacing(Tokens::spaceSm);
    into->addWidget(m_save);
    return m_save;
}

QWidget *ParamsForm::copyRow(const QString &name, const QString &label, const QString &value)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *caption = new TextView(label, row);
    caption->setTextFont(AppTheme::body(Tokens::textSm));
    caption->setRole(ColorRole::muted);
    texts->addWidget(caption);
    auto *shown = new QLabel(value, row);
    shown->setObjectName(name + QStringLiteral("Value"));
    shown->setFont(AppTheme::body(Tokens::textMd, 700));
    shown->setWordWrap(true);
    // Plain text, so markup in a value is shown as written and not interpreted.
    shown->setTextFormat(Qt::PlainText);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(shown);
    line->addLayout(texts, 1);
    auto *button = new QToolButton(row);
    button->setObjectName(name + QStringLiteral("Copy"));
    button->setToolTip(t(QStringLiteral("Copiar")));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(36, 36);
    auto *glyph = new IconView(ParamsIcons::copy, Tokens::iconMd, ColorRole::muted, button);
    glyph->move(8, 8);
    // The text is read at the click, so a value set after the row was built is the one copied.
    connect(button, &QToolButton::clicked, this, [this, label, shown] { copy(label, shown->text()); });
    line->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

void ParamsForm::copy(const QString &label, const QString &value)
{
    QGuiApplication::clipboard()->setText(value);
    Message::show(this, t(QStringLiteral("{0} copiado"), {label}));
}

} // namespace tamvo::app
