/*
 * Puts up a spinner, asks for the stored parameters and the usage figures in two parallel
 * requests, and swaps in the real page once both answers are kept. The second answer to arrive
 * triggers build(), which lays out the usage tiles and one number field per parameter. save()
 * reads the fields back through body() and sends them in a single PUT. Fields, labels and JSON
 * keys are tied together by their index in keys() alone.
 */
#include "videos/VideoSettings.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace tamvo::app {

namespace {
constexpr double kGiB = 1073741824.0;
constexpr double kMiB = 1048576.0;
constexpr int kTileWidth = 160;
constexpr int kTileHeight = 128;
// Material glyphs of the usage tiles.
constexpr char16_t kGlyphCollection = 0xe04a;
constexpr char16_t kGlyphStorage = 0xe1db;
constexpr char16_t kGlyphSdCard = 0xe623;
constexpr char16_t kGlyphSync = 0xe627;
constexpr char16_t kGlyphNetwork = 0xe8be;
constexpr char16_t kGlyphHistory = 0xe889;
constexpr char16_t kGlyphDateRange = 0xe916;

// Text for a number field from whatever JSON type arrives; null, a missing key, an array or an
// object gives an empty field.
QString settingsFieldText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers go through qint64 because QString::number(double) keeps six significant
        // digits: 2000000 would come out as 2e+06. A fraction such as 2.5 stays 2.5.
        return d == std::floor(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QLabel *settingsNote(const QString &text, QWidget *parent)
{
    auto *note = new QLabel(text, parent);
    note->setWordWrap(true);
    note->setFont(AppTheme::body(Tokens::textSm));
    note->setForegroundRole(QPalette::PlaceholderText);
    return note;
}
} // namespace

// Anything but a JSON number counts as 0 bytes. The largest unit is tried first: 1572864 is under
// kGiB, so it is divided by kMiB and reads 1.5 MB.
QString bytesText(const QJsonValue &bytes)
{
    const double v = bytes.isDouble() ? bytes.toDouble() : 0.0;
    if (v >= kGiB)
        return QString::number(v / kGiB, 'f', 1) + QStringLiteral(" GB");
    if (v >= kMiB)
        return QString::number(v / kMiB, 'f', 1) + QStringLiteral(" MB");
    // Rounded to whole KB: 1048575 bytes, one short of kMiB, still lands here and reads 1024 KB.
    return QString::number(std::llround(v / 1024.0)) + QStringLiteral(" KB");
}

// A new key needs a label at the same index in build(); field() and body() use that index for
// m_fields too.
const QStringList &VideoSettings::keys()
{
    static const QStringList all{QStringLiteral("videoMaxSeconds"), QStringLiteral("videoMaxMb"),
                                 QStringLiteral("videoPerDay"), QStringLiteral("videoLiveEvery")};
    return all;
}

VideoSettings::VideoSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("videoSettings"));
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Centred in the page until the limits arrive.
    auto *waiting = new QWidget;
    auto *centre = new QVBoxLayout(waiting);
    auto *spinner = new Spinner(28, waiting);
    spinner->setObjectName(QStringLiteral("videoSettingsSpinner"));
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_scroll->setWidget(waiting);
    auto *frame = new PageFrame(t(QStringLiteral("Vídeos curtos")), {}, m_scroll);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    load();
}

// Null for an unknown key, where indexOf gives -1, and for any key until build() has filled
// m_fields.
Field *VideoSettings::field(const QString &key) const
{
    const int i = int(keys().indexOf(key));
    return i >= 0 && i < m_fields.size() ? m_fields.at(i) : nullptr;
}

void VideoSettings::load()
{
    // Both at once; the page shows when both have answered.
    auto failed = std::make_shared<bool>(false);
    // Turns null when the page is destroyed, so a late answer is dropped before it touches a
    // member.
    QPointer<VideoSettings> self(this);
    auto done = [self, failed](const ApiResult &r, bool params) {
        if (!self)
            return;
        if (!r.ok()) {
            // Both callbacks share this flag through the pointer, so if both requests fail just
            // the first error is shown.
            if (!*failed)
                Message::error(self, r.error());
            *failed = true;
            return;
        }
        (params ? self->m_params : self->m_usage) = r.value().toObject();
        // Whichever answer comes second passes this test. m_loaded keeps build() to a single run:
        // another load() stores new objects but appends no second set of fields to m_fields.
        if (self->m_params && self->m_usage && !self->m_loaded) {
            self->m_loaded = true;
            self->build();
        }
    };
    Api::get(QStringLiteral("/param"))->then(this, [done](const ApiResult &r) { done(r, true); });
    Api::get(QStringLiteral("/video/admin/usage"))->then(this, [done](const ApiResult &r) { done(r, false); });
}

void VideoSettings::build()
{
    // The content replaces the spinner whole, so the scroll area sizes it.
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd, Tokens::spaceMd);
    column->setSpacing(Tokens::spaceMd);
    const QJsonObject usage = *m_usage;
    const TamvoPalette &pal = TamvoPalette::of(this);
    auto *tiles = new QWidget(m_body);
    tiles->setObjectName(QStringLiteral("videoUsageTiles"));
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(Tokens::spaceSm);
    QList<StatTile::Options> stats;
    stats.append({t(QStringLiteral("Vídeos no ar")), Format::coins(usage.value(QStringLiteral("videos"))),
                  kGlyphCollection, std::nullopt, {}, {}});
    stats.append({t(QStringLiteral("Espaço usado")), bytesText(usage.value(QStringLiteral("used"))), kGlyphStorage,
                  TamvoPalette::pink(), {}, {}});
    // When this is null or left out there is no tile at all, since bytesText() would turn it into
    // 0 KB.
    const QJsonValue free = usage.value(QStringLiteral("free"));
    if (!free.isUndefined() && !free.isNull())
        stats.append({t(QStringLiteral("Livre no servidor")), bytesText(free), kGlyphSdCard, pal.green, {}, {}});
    stats.append({t(QStringLiteral("Convertendo agora")), Format::coins(usage.value(QStringLiteral("processing"))),
                  kGlyphSync, pal.yellow, {}, {}});
    const QJsonValue traffic = usage.value(QStringLiteral("traffic"));
    if (traffic.isObject()) {
        const QJsonObject tr = traffic.toObject();
        stats.append({t(QStringLiteral("Banda hoje")), bytesText(tr.value(QStringLiteral("today"))), kGlyphNetwork,
                      pal.orange, {}, {}});
        stats.append({t(QStringLiteral("Banda ontem")), bytesText(tr.value(QStringLiteral("yesterday"))),
                      kGlyphHistory, pal.orange, {}, {}});
        stats.append({t(QStringLiteral("Banda em 7 dias")), bytesText(tr.value(QStringLiteral("last7"))),
                      kGlyphDateRange, pal.orange, {}, {}});
    }
    // Three tiles to a row: all 7 figures make rows of 3, 3 and 1. The object names count
    // positions, so videoUsageTile2 is the free space when that is known and the running
    // conversions when not.
    for (int i = 0; i < stats.size(); ++i) {
        auto *tile = new StatTile(stats[i], tiles);
        tile->setObjectName(QStringLiteral("videoUsageTile%1").arg(i));
        tile->setFixedWidth(kTileWidth);
        tile->setFixedHeight(kTileHeight);
        grid->addWidget(tile, i / 3, i % 3);
    }
    column->addWidget(tiles);
    if (traffic.isObject())
        column->addWidget(settingsNote(t(QStringLiteral("Quando a banda passar do que o servidor aguenta, é hora de levar os vídeos para o Cloudflare R2.")), m_body));
    column->addWidget(new SectionTitle(t(QStringLiteral("Limites")), nullptr, m_body));
    const QStringList labels{t(QStringLiteral("Duração máxima (segundos)")), t(QStringLiteral("Tamanho máximo do envio (MB)")),
                             t(QStringLiteral("Vídeos por pessoa por dia")),
                             t(QStringLiteral("Uma live a cada quantos vídeos no Início"))};
    for (int i = 0; i < keys().size(); ++i) {
        Field::Options o;
        o.label = labels[i];
        o.keyboard = Qt::ImhDigitsOnly;
        auto *f = new Field(o, m_body);
        f->setObjectName(QStringLiteral("videoParam_") + keys()[i]);
        // Digits and spaces can be typed, and the field may be left empty; body() trims the ends
        // and sends an empty one as null.
        if (f->lineEdit())
            f->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), f));
        f->setText(settingsFieldText(m_params->value(keys()[i])));
        m_fields << f;
        column->addWidget(f);
    }
    column->addWidget(settingsNote(t(QStringLiteral("O vídeo que passar da duração máxima é cortado. O tamanho máximo vale para o arquivo que chega do aparelho (no celular ele já é reduzido antes do envio).")), m_body));
    m_save = new GradientButton(t(QStringLiteral("Salvar")), [this] { save(); }, m_body);
    m_save->setObjectName(QStringLiteral("videoSettingsSave"));
    m_save->setExpand(true);
    column->addWidget(m_save);
    column->addStretch(1);
    // setWidget() deletes the widget it replaces, which removes the waiting page with its spinner.
    m_scroll->setWidget(new Contained(m_body, Tokens::containedWidth));
}

QJsonObject VideoSettings::body() const
{
    QJsonObject out;
    for (int i = 0; i < keys().size(); ++i) {
        bool ok = false;
        // value(i) yields null past the end of the list, so a call before build() gives null for
        // every key instead of reading out of range.
        const qint64 v = m_fields.value(i) ? m_fields[i]->text().trimmed().toLongLong(&ok, 10) : 0;
        // ok tells a typed 0 from no number: 60 with spaces around it is sent as 60, 0 as 0, an
        // empty field as null.
        out.insert(keys()[i], ok ? QJsonValue(double(v)) : QJsonValue(QJsonValue::Null));
    }
    return out;
}

void VideoSettings::save()
{
    // One PUT at a time, and none before build(), as m_save is still null then.
    if (m_saving || !m_loaded)
        return;
    m_saving = true;
    m_save->setBusy(true);
    QPointer<VideoSettings> self(this);
    Message::guard(this, Api::put(QStringLiteral("/param"), body()), [self](bool ok, const QJsonValue &) {
        if (!self)
            return;
        self->m_saving = false;
        self->m_save->setBusy(false);
        if (ok)
            Message::show(self, t(QStringLiteral("Limites salvos!")));
    });
}

} // namespace tamvo::app
