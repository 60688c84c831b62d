#include "live/MembersSheet.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Json.h"
#include "live/GiftImage.h"
#include "live/GiftSend.h"
#include "live/Level.h"
#include "live/LiveIcons.h"
#include "live/Member.h"
#include "ui/Message.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiText.h"
#include "wallet/WalletUi.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tamvo::app {

namespace {

// The dark palette's text and dim grey: the sheet is dark in either theme.
const QColor kClubDim = TamvoPalette::dark().dim;
const QColor kClubLight = TamvoPalette::dark().text;
constexpr qreal kClubHeight = 0.82;
constexpr char16_t kClubSun = 0xe518;        // light_mode
constexpr char16_t kClubCheck = 0xe5ca;
constexpr char16_t kClubShare = 0xe80d;
constexpr char16_t kClubHeartOutline = 0xe87e; // favorite_border
constexpr char16_t kClubBadge = 0xea67;        // badge

TextView *clubText(const QString &name, const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *view = new TextView(text, parent);
    view->setObjectName(name);
    view->setTextFont(font);
    view->setRole(ColorRole::custom, color);
    return view;
}

// A rounded translucent box holding a column.
QWidget *clubPanel(const QString &name, QWidget *parent, QVBoxLayout **column)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#%1 { background: rgba(255,255,255,10); border: 1px solid rgba(255,255,255,20); "
                                        "border-radius: 16px; }")
                             .arg(name));
    *column = new QVBoxLayout(panel);
    (*column)->setContentsMargins(14, 12, 14, 12);
    (*column)->setSpacing(8);
    return panel;
}

IconView *clubIcon(char16_t glyph, int size, const QColor &color, QWidget *parent)
{
    auto *icon = new IconView(glyph, size, ColorRole::custom, parent);
    icon->setRole(ColorRole::custom, color);
    return icon;
}

// A rounded bar of a fraction in one colour on a faint track.
class ClubProgress : public QWidget {
public:
    ClubProgress(qreal value, const QColor &color, QWidget *parent) : QWidget(parent), m_value(value), m_color(color)
    {
        setObjectName(QStringLiteral("clubProgress"));
        setFixedHeight(8);
    }
    qreal value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 15));
        p.drawRoundedRect(rect(), 4, 4);
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(0, 0, width() * m_value, height()), 4, 4);
    }

private:
    qreal m_value;
    QColor m_color;
};

QString pointsText(int points)
{
    return points == 1 ? t(QStringLiteral("1 ponto")) : t(QStringLiteral("{0} pontos"), {Format::coins(double(points))});
}

} // namespace

MembersSheet *MembersSheet::open(QWidget *context, const std::optional<QString> &liveId,
                                 std::function<void()> onBuyCoins, const QJsonObject &streamer, Changed onChanged,
                                 std::function<void()> closed)
{
    auto *sheet = new MembersSheet(context, liveId, std::move(onBuyCoins), streamer, std::move(onChanged));
    sheet->present([closed](const QVariant &) {
        if (closed)
            closed();
    });
    sheet->load();
    return sheet;
}

MembersSheet::MembersSheet(QWidget *context, const std::optional<QString> &liveId, std::function<void()> onBuyCoins,
                           const QJsonObject &streamer, Changed onChanged)
    : BottomSheet(context), m_liveId(liveId), m_onBuyCoins(std::move(onBuyCoins)), m_streamer(streamer),
      m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("membersSheet"));
    setPanelColor(LiveColors::sheet);
    setMaxHeightFactor(kClubHeight);
    body()->setContentsMargins(0, 10, 0, 0);
    auto *scroll = new QScrollArea(panel());
    scroll->setObjectName(QStringLiteral("membersScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #membersContent { background: transparent; }"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("membersContent"));
    new QVBoxLayout(m_content);
    scroll->setWidget(m_content);
    if (QWidget *w = context ? context->window() : nullptr)
        scroll->setMinimumHeight(std::max(200, int(w->height() * kClubHeight) - 20));
    body()->addWidget(scroll, 1);
    redraw();
}

QString MembersSheet::streamerId() const
{
    return Json::id(m_streamer.value(QStringLiteral("id")));
}

QString MembersSheet::priceText(const QJsonObject &record)
{
    const qint64 price = Json::whole(record.value(QStringLiteral("gift")).toObject().value(QStringLiteral("coins")), 1);
    return price == 1 ? t(QStringLiteral("1 moeda")) : t(QStringLiteral("{0} moedas"), {Format::coins(double(price))});
}

qreal MembersSheet::progressOf(const QJsonObject &me)
{
    const QJsonValue next = me.value(QStringLiteral("next"));
    const int current = Json::wholeInt(me.value(QStringLiteral("current")), 0);
    if (!next.isDouble() || Json::wholeInt(next, 0) <= current)
        return 1.0;
    const int points = Json::wholeInt(me.value(QStringLiteral("points")), 0);
    return std::clamp(qreal(points - current) / (Json::wholeInt(next, 0) - current), 0.0, 1.0);
}

QString MembersSheet::perkText(const QJsonObject &step, int entryLevel)
{
    const int level = Json::wholeInt(step.value(QStringLiteral("level")), 1);
    QString text = level == 1 ? t(QStringLiteral("Selo com o nome do grupo ao lado do seu nome"))
                              : t(QStringLiteral("Cor nova do selo"));
    if (level <= entryLevel && entryLevel < level + 10)
        text += QStringLiteral(" · ") + t(QStringLiteral("Aviso de entrada na live a partir do nível {0}"), {entryLevel});
    return text;
}

void MembersSheet::load(std::function<void()> done)
{
    QPointer<MembersSheet> self(this);
    Message::guard(this, Api::get(Api::path(QStringLiteral("/member/{}"), {streamerId()})),
                   [self, done = std::move(done)](bool ok, const QJsonValue &value) {
                       if (ok && self && !self->isClosed() && value.isObject()) {
                           self->m_record = value.toObject();
                           self->redraw();
                           if (self->m_record->value(QStringLiteral("mine")) == QJsonValue(true))
                               self->loadList(true);
                       }
                       if (done)
                           done();
                   });
}

void MembersSheet::loadList(bool reset)
{
    if (m_listLoading)
        return;
    m_listLoading = true;
    const int page = reset ? 0 : m_page + 1;
    QPointer<MembersSheet> self(this);
    Api::get(Api::path(QStringLiteral("/member/{}/list"), {streamerId()}), {{QStringLiteral("page"), QString::number(page)}})
        ->then(this, [self, page, reset](const ApiResult &r) {
            if (!self)
                return;
            self->m_listLoading = false;
            if (self->isClosed())
                return;
            if (!r.ok()) {
                Message::error(self, r.error());
                self->redraw();
                return;
            }
            if (reset)
                self->m_rows.clear();
            const QJsonObject reply = r.value().toObject();
            for (const QJsonValue &row : reply.value(QStringLiteral("rows")).toArray())
                if (row.isObject())
                    self->m_rows << row.toObject();
            self->m_page = page;
            self->m_more = reply.value(QStringLiteral("more")) == QJsonValue(true);
            self->redraw();
        });
}

void MembersSheet::sendHeart()
{
    if (!m_record || !m_record->value(QStringLiteral("gift")).isObject() || m_busy)
        return;
    m_busy = true;
    redraw();
    QJsonObject body{{QStringLiteral("GiftId"), m_record->value(QStringLiteral("gift")).toObject().value(QStringLiteral("id"))},
                     {QStringLiteral("StreamerId"), streamerId()},
                     {QStringLiteral("quantity"), 1}};
    if (m_liveId)
        body.insert(QStringLiteral("LiveId"), *m_liveId);
    QPointer<MembersSheet> self(this);
    Api::post(QStringLiteral("/wallet/gift"), body)->then(this, [self](const ApiResult &r) {
        if (!self || self->isClosed())
            return;
        if (r.ok()) {
            LiveExtras::afterGift(r.value());
            const QJsonValue member = r.value().toObject().value(QStringLiteral("member"));
            std::optional<QJsonObject> record;
            if (r.value().isObject() && member.isObject())
                record = QJsonObject{{QStringLiteral("level"), member.toObject().value(QStringLiteral("level"))},
                                     {QStringLiteral("lit"), member.toObject().value(QStringLiteral("lit"))}};
            if (self->m_onChanged)
                self->m_onChanged(record);
            if (member.toObject().value(QStringLiteral("joined")) == QJsonValue(true))
                Message::show(self, t(QStringLiteral("Agora você é membro de {0}!"),
                                      {Format::safeText(self->m_streamer.value(QStringLiteral("nickname")))}));
            // Busy until the club is read again: its buttons still show the
            // state before this gift.
            self->load([self] {
                if (self)
                    self->idle();
            });
            return;
        } else if (r.error().message() == t(QStringLiteral("Moedas insuficientes"))) {
            Message::show(self, t(QStringLiteral("Moedas insuficientes. Recarregue para enviar.")), true);
            if (self->m_onBuyCoins)
                self->m_onBuyCoins();
        } else {
            Message::show(self, r.error().message(), true);
        }
        self->idle();
    });
}

void MembersSheet::idle()
{
    if (isClosed())
        return;
    m_busy = false;
    redraw();
}

void MembersSheet::rename()
{
    if (!m_record)
        return;
    const QJsonObject club = m_record->value(QStringLiteral("club")).toObject();
    QVBoxLayout *column = nullptr;
    QDialog *dialog = Message::dialog(this, QStringLiteral("clubRenameDialog"), &column);
    auto *title = clubText(QStringLiteral("clubRenameTitle"), t(QStringLiteral("Nome do grupo")), TamvoTheme::display(18),
                           AppTheme::text(), dialog);
    column->addWidget(title);
    auto *hint = clubText(QStringLiteral("clubRenameHint"),
                          t(QStringLiteral("Aparece no selo dos seus membros, ao lado do nome deles. De 2 a 8 letras ou "
                                           "números, sem espaço. Vazio usa o seu nome.")),
                          AppTheme::body(13), AppTheme::muted(), dialog);
    column->addWidget(hint);
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("clubRenameField"));
    field->setPlaceholderText(club.value(QStringLiteral("name")).toString());
    if (club.value(QStringLiteral("custom")) == QJsonValue(true))
        field->setText(club.value(QStringLiteral("name")).toString());
    field->setMaxLength(8);
    field->setInputMethodHints(Qt::ImhUppercaseOnly);
    column->addWidget(field);
    auto *counter = clubText(QStringLiteral("clubRenameCounter"), QString(), AppTheme::body(11.5), AppTheme::muted(), dialog);
    counter->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto count = [field, counter] { counter->setText(QStringLiteral("%1/8").arg(field->text().size())); };
    count();
    connect(field, &QLineEdit::textChanged, counter, count);
    column->addWidget(counter);
    Message::answers(dialog, column, {QStringLiteral("clubRenameCancel"), t(QStringLiteral("Cancelar"))},
                     {QStringLiteral("clubRenameSave"), t(QStringLiteral("Salvar"))}, LiveColors::gold);
    QPointer<MembersSheet> self(this);
    connect(dialog, &QDialog::finished, dialog, [self, field](int code) {
        if (code != QDialog::Accepted || !self || self->isClosed())
            return;
        const QString name = field->text().trimmed();
        Message::guard(self, Api::put(QStringLiteral("/member/club"), {{QStringLiteral("name"), name}}),
                       [self](bool ok, const QJsonValue &value) {
                           if (!ok || !self || self->isClosed())
                               return;
                           const QJsonValue given = value.toObject().value(QStringLiteral("name"));
                           LiveClub::setName(std::optional<QString>(given.isString() ? given.toString() : QString()));
                           self->load();
                       });
    });
    dialog->open();
    field->setFocus();
}

void MembersSheet::redraw()
{
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    clearLayout(column);
    column->setContentsMargins(20, 0, 20, 28);
    column->setSpacing(12);
    if (!m_record) {
        column->addStretch(1);
        auto *spinner = new Spinner(28, m_content);
        spinner->setObjectName(QStringLiteral("membersLoading"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return;
    }
    auto *handle = new QWidget(m_content);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: rgba(255,255,255,36); border-radius: 2px;"));
    column->addWidget(handle, 0, Qt::AlignHCenter);
    const QJsonObject club = m_record->value(QStringLiteral("club")).toObject();
    header(column, club);
    if (m_record->value(QStringLiteral("mine")) == QJsonValue(true))
        owner(column, club);
    else
        viewer(column, club);
    column->addStretch(1);
}

void MembersSheet::header(QVBoxLayout *column, const QJsonObject &club)
{
    const bool mine = m_record->value(QStringLiteral("mine")) == QJsonValue(true);
    const QJsonObject streamer =
        club.value(QStringLiteral("streamer")).isObject() ? club.value(QStringLiteral("streamer")).toObject() : m_streamer;
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new Avatar({.name = streamer.value(QStringLiteral("nickname")).toString(),
                               .pictureUrl = streamer.value(QStringLiteral("pictureUrl")).toString(),
                               .size = 52},
                              m_content));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = clubText(QStringLiteral("membersTitle"),
                           mine ? t(QStringLiteral("Seus membros"))
                                : t(QStringLiteral("Membros de {0}"), {Format::safeText(streamer.value(QStringLiteral("nickname")))}),
                           TamvoTheme::display(18), Qt::white, m_content);
    title->setMaxLines(1);
    texts->addWidget(title);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    const QString name = club.value(QStringLiteral("name")).toString();
    line->addWidget(new MemberBadge(QJsonObject{{QStringLiteral("level"), 1}, {QStringLiteral("lit"), true}}, 20,
                                    {.clubName = name, .alwaysHeart = true}, m_content));
    const int count = Json::wholeInt(club.value(QStringLiteral("count")), 0);
    line->addWidget(clubText(QStringLiteral("membersCount"),
                             count == 1 ? t(QStringLiteral("1 membro"))
                                        : t(QStringLiteral("{0} membros"), {Format::coins(double(count))}),
                             AppTheme::body(13, QFont::Bold), LiveColors::grey, m_content),
                    1);
    texts->addLayout(line);
    row->addLayout(texts, 1);
    column->addLayout(row);
}

void MembersSheet::viewer(QVBoxLayout *column, const QJsonObject &club)
{
    const QJsonObject me = m_record->value(QStringLiteral("me")).toObject();
    const QString name = club.value(QStringLiteral("name")).toString();
    const bool hasGift = m_record->value(QStringLiteral("gift")).isObject();
    const bool member = me.value(QStringLiteral("member")) == QJsonValue(true);
    auto heartButton = [&](const QString &objectName, const QString &label) {
        auto *button = new GradientButton(label, hasGift ? [this] { sendHeart(); } : Action(), m_content);
        button->setObjectName(objectName);
        button->setIconGlyph(LiveIcons::favorite);
        button->setExpand(true);
        button->setBusy(m_busy);
        return button;
    };
    if (!member) {
        QVBoxLayout *inner = nullptr;
        QWidget *panel = clubPanel(QStringLiteral("clubJoinPanel"), m_content, &inner);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(new MemberGiftIcon(40, panel));
        top->addWidget(clubText(QStringLiteral("clubJoinTitle"),
                                t(QStringLiteral("Vire membro e apareça com o selo do grupo no chat")),
                                AppTheme::body(15.5, QFont::ExtraBold), Qt::white, panel),
                       1);
        inner->addLayout(top);
        inner->addWidget(clubText(QStringLiteral("clubJoinText"),
                                  t(QStringLiteral("Mande o presente de membro para entrar. Depois, cada moeda em presente e "
                                                   "as tarefas do dia dão pontos para subir do nível 1 ao 50.")),
                                  AppTheme::body(13.5), LiveColors::grey, panel));
        inner->addWidget(heartButton(QStringLiteral("clubJoin"),
                                     t(QStringLiteral("Virar membro · {0}"), {priceText(*m_record)})));
        column->addWidget(panel);
    } else {
        const int level = Json::wholeInt(me.value(QStringLiteral("level")), 1);
        const bool lit = me.value(QStringLiteral("lit")) == QJsonValue(true);
        const int points = Json::wholeInt(me.value(QStringLiteral("points")), 0);
        QVBoxLayout *inner = nullptr;
        QWidget *progress = clubPanel(QStringLiteral("clubProgressPanel"), m_content, &inner);
        auto *top = new QHBoxLayout;
        top->addWidget(new MemberBadge(QJsonObject{{QStringLiteral("level"), level}, {QStringLiteral("lit"), lit}}, 24,
                                       {.clubName = name, .alwaysHeart = true}, progress));
        top->addStretch(1);
        top->addWidget(clubText(QStringLiteral("clubPoints"), pointsText(points), AppTheme::body(14, QFont::ExtraBold),
                                Qt::white, progress));
        inner->addLayout(top);
        inner->addWidget(new ClubProgress(progressOf(me), MemberLevel::colorsOf(level).second, progress));
        const QJsonValue next = me.value(QStringLiteral("next"));
        inner->addWidget(clubText(QStringLiteral("clubNext"),
                                  next.isDouble() ? t(QStringLiteral("Faltam {0} pontos para o nível {1}"),
                                                      {Format::coins(double(Json::wholeInt(next, 0) - points)), level + 1})
                                                  : t(QStringLiteral("Nível máximo!")),
                                  AppTheme::body(13), LiveColors::grey, progress));
        column->addWidget(progress);

        QWidget *light = clubPanel(QStringLiteral("clubLightPanel"), m_content, &inner);
        auto *sunRow = new QHBoxLayout;
        sunRow->setSpacing(10);
        sunRow->addWidget(clubIcon(kClubSun, 22, lit ? LiveColors::gold : LiveColors::grey, light));
        sunRow->addWidget(clubText(QStringLiteral("clubLitText"),
                                   lit ? t(QStringLiteral("Seu selo está aceso hoje"))
                                       : t(QStringLiteral("Mande um presente hoje para acender o seu selo")),
                                   AppTheme::body(14, QFont::Bold), Qt::white, light),
                          1);
        inner->addLayout(sunRow);
        const QJsonValue idle = me.value(QStringLiteral("idleDaysLeft"));
        if (idle.isDouble() && Json::wholeInt(idle, 0) <= 3) {
            const int days = Json::wholeInt(idle, 0);
            inner->addWidget(clubText(QStringLiteral("clubIdle"),
                                      days == 0 ? t(QStringLiteral("Você está perdendo pontos por estar parado. Interaja hoje!"))
                                                : t(QStringLiteral("Interaja em até {0} dias para não perder pontos."), {days}),
                                      AppTheme::body(13), TamvoPalette::brandOrange(), light));
        }
        if (!lit)
            inner->addWidget(heartButton(QStringLiteral("clubLight"),
                                         t(QStringLiteral("Acender o selo · {0}"), {priceText(*m_record)})));
        column->addWidget(light);

        column->addWidget(clubText(QStringLiteral("clubTasksTitle"), t(QStringLiteral("Tarefas de hoje")),
                                   AppTheme::body(15, QFont::ExtraBold), Qt::white, m_content));
        static const QList<std::tuple<QString, char16_t, const char *>> kinds{
            {QStringLiteral("watch"), LiveIcons::eye, "Assistir 5 minutos"},
            {QStringLiteral("chat"), LiveIcons::chatBubble, "Mandar uma mensagem no chat"},
            {QStringLiteral("like"), kClubHeartOutline, "Curtir a live"},
            {QStringLiteral("share"), kClubShare, "Compartilhar a live"},
        };
        for (const QJsonValue &value : me.value(QStringLiteral("tasks")).toArray()) {
            const QJsonObject task = value.toObject();
            const QString key = task.value(QStringLiteral("key")).toString();
            const auto kind = std::find_if(kinds.begin(), kinds.end(), [&key](const auto &k) { return std::get<0>(k) == key; });
            if (kind == kinds.end())
                continue;
            const bool done = task.value(QStringLiteral("done")) == QJsonValue(true);
            auto *taskRow = new QWidget(m_content);
            taskRow->setObjectName(QStringLiteral("clubTask_") + key);
            auto *layout = new QHBoxLayout(taskRow);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(10);
            layout->addWidget(clubIcon(std::get<1>(*kind), 20, done ? LiveColors::green : LiveColors::grey, taskRow));
            layout->addWidget(clubText(QStringLiteral("clubTaskLabel"), t(QString::fromUtf8(std::get<2>(*kind))),
                                       AppTheme::body(14, done ? QFont::Normal : QFont::Bold), done ? LiveColors::grey : kClubLight,
                                       taskRow),
                              1);
            if (done)
                layout->addWidget(clubIcon(kClubCheck, 18, LiveColors::green, taskRow));
            else
                layout->addWidget(clubText(QStringLiteral("clubTaskPoints"),
                                           t(QStringLiteral("+{0} pontos"), {Json::wholeInt(task.value(QStringLiteral("points")), 0)}),
                                           AppTheme::body(13, QFont::ExtraBold), LiveColors::gold, taskRow));
            column->addWidget(taskRow);
        }
        column->addWidget(clubText(QStringLiteral("clubEveryCoin"),
                                   t(QStringLiteral("Cada moeda em presente para {0} também vale 1 ponto."),
                                     {Format::safeText(m_streamer.value(QStringLiteral("nickname")))}),
                                   AppTheme::body(13), LiveColors::grey, m_content));
    }

    column->addWidget(clubText(QStringLiteral("clubStepsTitle"), t(QStringLiteral("O que cada nível libera")),
                               AppTheme::body(15, QFont::ExtraBold), Qt::white, m_content));
    const int entryLevel = Json::wholeInt(m_record->value(QStringLiteral("entryLevel")), 20);
    for (const QJsonValue &value : m_record->value(QStringLiteral("steps")).toArray()) {
        const QJsonObject step = value.toObject();
        auto *stepRow = new QWidget(m_content);
        stepRow->setObjectName(QStringLiteral("clubStep"));
        auto *layout = new QHBoxLayout(stepRow);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *badgeBox = new QWidget(stepRow);
        badgeBox->setFixedWidth(92);
        auto *badgeLayout = new QHBoxLayout(badgeBox);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        badgeLayout->addWidget(new MemberBadge(QJsonObject{{QStringLiteral("level"), Json::wholeInt(step.value(QStringLiteral("level")), 1)},
                                                           {QStringLiteral("lit"), true}},
                                               20, {.clubName = name, .alwaysHeart = true}, badgeBox));
        badgeLayout->addStretch(1);
        layout->addWidget(badgeBox);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(clubText(QStringLiteral("clubPerk"), perkText(step, entryLevel), AppTheme::body(13.5, QFont::Bold),
                                  Qt::white, stepRow));
        const int points = Json::wholeInt(step.value(QStringLiteral("points")), 0);
        if (points > 0)
            texts->addWidget(clubText(QStringLiteral("clubPerkPoints"),
                                      t(QStringLiteral("{0} pontos"), {QLocale().toString(points)}), AppTheme::body(12.5),
                                      LiveColors::grey, stepRow));
        layout->addLayout(texts, 1);
        column->addWidget(stepRow);
    }
    if (member)
        column->addWidget(clubText(QStringLiteral("clubDecay"),
                                   t(QStringLiteral("Depois de {0} dias sem interagir, o membro perde {1}% dos pontos por dia."),
                                     {Json::wholeInt(m_record->value(QStringLiteral("idleDays")), 14),
                                      Json::wholeInt(m_record->value(QStringLiteral("decayPercent")), 2)}),
                                   AppTheme::body(12.5), kClubDim, m_content));
}

void MembersSheet::owner(QVBoxLayout *column, const QJsonObject &club)
{
    QVBoxLayout *inner = nullptr;
    QWidget *panel = clubPanel(QStringLiteral("clubNamePanel"), m_content, &inner);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(clubIcon(kClubBadge, 22, TamvoPalette::brandOrange(), panel));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(clubText(QStringLiteral("clubNameCaption"), t(QStringLiteral("Nome do grupo")), AppTheme::body(12.5),
                              LiveColors::grey, panel));
    texts->addWidget(clubText(QStringLiteral("clubName"), club.value(QStringLiteral("name")).toString(),
                              AppTheme::body(16, QFont::ExtraBold), Qt::white, panel));
    row->addLayout(texts, 1);
    QPushButton *change = Message::dialogAction(nullptr, QStringLiteral("clubRename"), t(QStringLiteral("Trocar")), LiveColors::gold, true);
    change->setParent(panel);
    connect(change, &QPushButton::clicked, this, &MembersSheet::rename);
    row->addWidget(change);
    inner->addLayout(row);
    column->addWidget(panel);
    column->addWidget(clubText(QStringLiteral("clubOwnerText"),
                               t(QStringLiteral("Quem manda o presente de membro vira seu membro. Cada moeda em presente e "
                                                "as tarefas do dia na sua live dão pontos para subir de nível.")),
                               AppTheme::body(13), LiveColors::grey, m_content));
    column->addWidget(clubText(QStringLiteral("clubMembersTitle"), t(QStringLiteral("Membros por nível")),
                               AppTheme::body(15, QFont::ExtraBold), Qt::white, m_content));
    if (m_rows.isEmpty() && !m_listLoading) {
        auto *none = clubText(QStringLiteral("clubNoMembers"), t(QStringLiteral("Ninguém virou membro ainda.")),
                              AppTheme::body(13.5), LiveColors::grey, m_content);
        none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(none);
    }
    const QString name = club.value(QStringLiteral("name")).toString();
    for (const QJsonObject &member : m_rows) {
        const QJsonObject user = member.value(QStringLiteral("user")).toObject();
        auto *line = new QWidget(m_content);
        line->setObjectName(QStringLiteral("clubMember"));
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(new LevelAvatar(user, 42, line));
        auto *middle = new QVBoxLayout;
        middle->setSpacing(2);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        auto *nick = new SafeText(user.value(QStringLiteral("nickname")).toString(), line);
        nick->setObjectName(QStringLiteral("clubMemberName"));
        nick->setTextFont(AppTheme::body(14, QFont::ExtraBold));
        nick->setRole(ColorRole::white);
        nick->setMaxLines(1);
        top->addWidget(nick);
        top->addWidget(new MemberBadge(Member::memberOf(user), 16, {.clubName = name, .alwaysHeart = true}, line));
        top->addStretch(1);
        middle->addLayout(top);
        auto *handle = clubText(QStringLiteral("clubMemberUser"),
                                QStringLiteral("@") + user.value(QStringLiteral("username")).toString(), AppTheme::body(12.5),
                                LiveColors::grey, line);
        handle->setMaxLines(1);
        middle->addWidget(handle);
        layout->addLayout(middle, 1);
        layout->addWidget(clubText(QStringLiteral("clubMemberPoints"),
                                   t(QStringLiteral("{0} pontos"), {Format::coins(double(Json::wholeInt(member.value(QStringLiteral("points")), 0)))}),
                                   AppTheme::body(12.5), LiveColors::grey, line));
        column->addWidget(line);
    }
    if (m_more) {
        auto *more = new GhostButton(t(QStringLiteral("Ver mais")), [this] { loadList(); }, m_content);
        more->setObjectName(QStringLiteral("clubMore"));
        column->addWidget(more, 0, Qt::AlignHCenter);
    }
}

} // namespace tamvo::app
