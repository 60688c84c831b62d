/*
 * Edits one catalogue of the wallet, either coin packages or gifts, driven by a Config that gives
 * the title, the path, the fields and the subtitle of a row. load() fetches the rows, showRows()
 * turns them into cards, and a card leads to edit() or toggle(). Both send their change and call
 * load() again after a success, so the cards show what the service returned and not what was
 * typed. The order of the fields matters: edit() builds its inputs in that order and bodyOf()
 * matches texts to fields by position.
 */
#include "panel/CatalogEditor.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "panel/PlatformParams.h"
#include "panel/WalletAdmin.h"
#include "ui/Message.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr char16_t kCatalogAddGlyph = 0xe145;
} // namespace

CatalogEditor::Config CatalogEditor::packages()
{
    // In a field, the third value marks money: such a field is shown and typed as an amount but
    // travels in centavos. The others travel as trimmed text, including the sort order.
    return {t(QStringLiteral("Pacotes de moedas")),
            QStringLiteral("/wallet/admin/packages"),
            {{QStringLiteral("name"), t(QStringLiteral("Nome")), false},
             {QStringLiteral("creditCentavos"), t(QStringLiteral("Valor em moedas (R$): moedas x preço da moeda")), true},
             {QStringLiteral("priceCentavos"), t(QStringLiteral("Preço de referência (R$)")), true},
             {QStringLiteral("googleProductId"), t(QStringLiteral("ID do produto na Google Play")), false},
             {QStringLiteral("appleProductId"), t(QStringLiteral("ID do produto na App Store")), false},
             {QStringLiteral("sort"), t(QStringLiteral("Ordem")), false}},
            [](const QJsonObject &row) {
                return t(QStringLiteral("Vale {0} em moedas · {1}"),
                         {Format::money(row.value(QStringLiteral("creditCentavos"))), Format::money(row.value(QStringLiteral("priceCentavos")))});
            }};
}

CatalogEditor::Config CatalogEditor::gifts()
{
    // The coins field is a count, not money, so it is not converted to centavos.
    return {t(QStringLiteral("Presentes")),
            QStringLiteral("/wallet/admin/gifts"),
            {{QStringLiteral("name"), t(QStringLiteral("Nome")), false},
             {QStringLiteral("coins"), t(QStringLiteral("Moedas")), false},
             {QStringLiteral("imageUrl"), t(QStringLiteral("Imagem (https)")), false},
             {QStringLiteral("animationUrl"), t(QStringLiteral("Animação (https)")), false},
             {QStringLiteral("sort"), t(QStringLiteral("Ordem")), false}},
            [](const QJsonObject &row) { return t(QStringLiteral("{0} moedas"), {Format::coins(row.value(QStringLiteral("coins")))}); }};
}

QString CatalogEditor::moneyText(const QJsonValue &centavos)
{
    return PlatformParams::moneyText(centavos);
}

// Builds the request body, or returns nothing at the first money field that cannot be read and
// puts its index in bad. bad is untouched on success and may be null. With the packages' fields, a
// typo in the reference price gives index 2 and no body at all, never a partial one.
std::optional<QJsonObject> CatalogEditor::bodyOf(const QList<CatalogField> &fields, const QStringList &texts, int *bad)
{
    QJsonObject body;
    for (int i = 0; i < fields.size(); ++i) {
        const CatalogField &f = fields.at(i);
        // value() gives an empty text past the end of the list, so a short list counts as empty
        // fields and does not fail.
        const QString text = texts.value(i);
        if (!f.money) {
            body.insert(f.key, text.trimmed());
            continue;
        }
        // An empty field clears the value; a typo must not.
        if (text.trimmed().isEmpty()) {
            body.insert(f.key, QJsonValue::Null);
            continue;
        }
        const std::optional<qint64> centavos = Format::centavosOf(text);
        if (!centavos) {
            if (bad)
                *bad = i;
            return std::nullopt;
        }
        // The amount goes out as a whole number of centavos, so "19,90" is sent as 1990.
        body.insert(f.key, *centavos);
    }
    return body;
}

CatalogEditor::CatalogEditor(Config config, QWidget *parent) : QWidget(parent), m_config(std::move(config))
{
    setObjectName(QStringLiteral("catalogEditor"));
    m_body = new AdminListBody(QStringLiteral("catalogList"), Tokens::containedWidth);
    // load() leaves the loading state alone, so it is switched off once here.
    m_body->setLoading(false);
    // edit() without a row opens the form for a new entry.
    auto *add = new GhostButton(t(QStringLiteral("Novo")), [this] { edit(); });
    add->setObjectName(QStringLiteral("catalogNew"));
    add->setIconGlyph(kCatalogAddGlyph);
    // The title comes from m_config because the config parameter has already been moved from.
    auto *frame = new PageFrame(m_config.title, {add}, m_body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    load();
}

void CatalogEditor::load()
{
    // A failed load keeps the rows shown.
    m_load.run(this, Api::get(m_config.path), [this](bool ok, const QJsonValue &reply) {
        if (ok)
            showRows(AdminList::rowsOf(reply, {}));
        // Set and signalled after a failure too, so loaded() means that an attempt has ended, not
        // that rows arrived.
        m_loaded = true;
        emit loaded();
    });
}

void CatalogEditor::showRows(const QJsonArray &rows)
{
    m_rows = rows;
    QList<QWidget *> cards;
    for (const QJsonValue &r : rows)
        cards.append(card(r.toObject()));
    m_body->setCards(cards);
}

QWidget *CatalogEditor::card(const QJsonObject &row)
{
    auto *content = new QWidget;
    auto *line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(AdminList::text(QStringLiteral("catalogName"), AdminList::shown(row, "name", Format::nameLimit),
                                      AppTheme::body(Tokens::textMd, QFont::Bold)));
    column->addWidget(AdminList::text(QStringLiteral("catalogSubtitle"), m_config.subtitle ? m_config.subtitle(row) : QString(),
                                      AppTheme::body(13), ColorRole::muted));
    line->addLayout(column, 1);
    QPointer<CatalogEditor> self(this);
    // Only a JSON true counts as active; a missing field, null or 1 shows the switch off. toggle()
    // uses the same test, so the two agree.
    line->addWidget(AdminList::onOffSwitch(QStringLiteral("catalogActive"), row.value(QStringLiteral("isActive")) == QJsonValue(true), this,
                                           [self, row] {
                                               if (self)
                                                   self->toggle(row);
                                           }),
                    0, Qt::AlignVCenter);
    auto *panel = new Panel(content);
    panel->setObjectName(QStringLiteral("catalogCard"));
    panel->setPadding(Tokens::spaceMd - 2);
    // The tap passes the row this card was built from, so the form starts from the last loaded
    // values without another request.
    panel->setTapAction([self, row] {
        if (self)
            self->edit(row);
    });
    return panel;
}

void CatalogEditor::edit(const QJsonObject &row)
{
    // An empty row means a new entry: the inputs start blank and saving posts to the catalogue's
    // path. Otherwise saving puts to that path followed by the row's id.
    const bool creating = row.isEmpty();
    QVBoxLayout *body = nullptr;
    QDialog *dialog = PanelForms::dialog(this, QStringLiteral("catalogDialog"), creating ? t(QStringLiteral("Novo")) : t(QStringLiteral("Editar")),
                                         t(QStringLiteral("Salvar")), TamvoPalette::of(this).yellow, &body);
    QList<Field *> fields;
    for (const CatalogField &f : m_config.fields) {
        auto *field = new Field({.label = f.label, .keyboard = f.money ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone});
        field->setObjectName(QStringLiteral("catalogField_") + f.key);
        if (!creating)
            field->setText(f.money ? moneyText(row.value(f.key)) : AdminList::field(row, f.key));
        body->addWidget(field);
        fields.append(field);
    }
    auto *problem = AdminList::text(QStringLiteral("catalogProblem"), {}, AppTheme::body(Tokens::textSm), ColorRole::custom,
                                    TamvoPalette::brandRed());
    problem->hide();
    body->addWidget(problem);
    // Saving checks the money fields first: the dialog stays open, with what
    // was typed, until each holds an amount or nothing.
    auto *accept = dialog->findChild<QPushButton *>(QStringLiteral("dialogAccept"));
    // The button's direct link to accept() has to go first, or a click would close the dialog
    // before the amounts are checked. This relies on the dialog naming that button dialogAccept.
    QObject::disconnect(accept, &QPushButton::clicked, dialog, &QDialog::accept);
    QPointer<CatalogEditor> self(this);
    const QString id = AdminList::field(row, QStringLiteral("id"));
    // The handler takes copies of the fields, the path and the id, so building the body needs
    // nothing from the editor.
    const QList<CatalogField> columns = m_config.fields;
    const QString path = m_config.path;
    QObject::connect(accept, &QPushButton::clicked, dialog, [self, dialog, fields, columns, problem, creating, id, path] {
        QStringList texts;
        for (Field *f : fields)
            texts.append(f->text());
        int bad = -1;
        const std::optional<QJsonObject> body = bodyOf(columns, texts, &bad);
        // Marks the failing field and clears the marks of an earlier attempt in the same pass.
        // When all amounts are readable, bad is still -1 and no field is marked.
        for (int i = 0; i < fields.size(); ++i)
            fields.at(i)->setError(i == bad);
        if (!body) {
            problem->setText(t(QStringLiteral("\"{0}\" não é um valor. Use só números, como 19,90."), {columns.at(bad).label}));
            problem->show();
            return;
        }
        // The dialog closes before the call is sent, so a click cannot submit the same form twice.
        // The editor is checked afterwards because the dialog's handler does not keep it alive.
        dialog->accept();
        if (!self)
            return;
        ApiCall *call = creating ? Api::post(path, *body) : Api::put(Api::path(path + QStringLiteral("/{}"), {id}), *body);
        Message::guard(self, call, [self](bool ok, const QJsonValue &) {
            if (ok && self)
                self->load();
        });
    });
    dialog->open();
    // Emitted after open(), which does not block, so a listener receives a complete dialog that is
    // already shown.
    emit editorOpened(dialog);
}

// Sends only isActive, leaving the other fields out of the request. The new value is the opposite
// of the row the card was built from, not of what the switch displays, and the list is reloaded
// only if the call succeeds.
void CatalogEditor::toggle(const QJsonObject &row)
{
    const bool on = row.value(QStringLiteral("isActive")) == QJsonValue(true);
    QPointer<CatalogEditor> self(this);
    Message::guard(this, Api::put(Api::path(m_config.path + QStringLiteral("/{}"), {AdminList::field(row, QStringLiteral("id"))}),
                                  {{QStringLiteral("isActive"), !on}}),
                   [self](bool ok, const QJsonValue &) {
                       if (ok && self)
                           self->load();
                   });
}

} // namespace tamvo::app
