/*
 * Builds three account pages: one edits the profile, one changes the password and one deletes the
 * account. Each constructor lays its fields out in a scrolling frame, and a submit method reads
 * them, sends a request and handles the reply later. While a request is pending, m_busy turns
 * further submits away and the button shows the same state. Replies can arrive after a page has
 * closed, so the callbacks hold a QPointer and test it before touching the page. The profile's
 * text fields start from a copy of the session's user taken at construction, while the photo area
 * reads the live session each time it is redrawn.
 */
#include "profile/ProfileEdit.h"

#include "core/Api.h"
#include "core/Format.h"
#include "core/I18n.h"
#include "core/Session.h"
#include "profile/PageRegistry.h"
#include "profile/ReportSheet.h"
#include "profile/UserProfileParts.h"
#include "ui/Message.h"
#include "ui/Photo.h"
#include "ui/SafeText.h"
#include "ui/ShellIcons.h"
#include "ui/UiAvatar.h"
#include "ui/UiButtons.h"
#include "ui/UiFields.h"
#include "ui/UiPanels.h"
#include "ui/UiText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace tamvo::app {

namespace {
constexpr char16_t phoneGlyph = 0xe0cd;

// Wraps the content in a scroll area and that in a page frame. The frame's object name gets a
// suffix, so "editProfile" gives "editProfileFrame" and the page itself can keep the bare name.
QWidget *framed(const QString &title, QWidget *content, const QString &name)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Without this the content would keep its own size instead of following the viewport as the
    // window changes.
    scroll->setWidgetResizable(true);
    scroll->setWidget(new Contained(content, 560));
    auto *frame = new PageFrame(title, {}, scroll);
    frame->setObjectName(name + QStringLiteral("Frame"));
    return frame;
}

// Makes the frame the page's whole surface. The page must not have a layout yet, since Qt refuses
// to install a second one; adding the frame also makes it a child of the page, which then owns it.
void fill(QWidget *page, QWidget *frame)
{
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(frame);
}

// A bare click target: what it shows comes from the children placed in it, and a release inside
// its bounds runs the callback.
class TapBox : public QWidget {
public:
    TapBox(std::function<void()> tap, QWidget *parent) : QWidget(parent), m_tap(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Qt sends the release to the widget that took the press even when the pointer has left
        // it, so the bounds test lets the user cancel by dragging away. The callback is tested
        // first because calling an empty std::function throws.
        if (m_tap && rect().contains(e->position().toPoint()))
            m_tap();
    }

private:
    std::function<void()> m_tap;
};
} // namespace

int EditProfile::daysLeft(const QJsonValue &value, const QDateTime &now)
{
    // A number, a null or a missing field is swapped for a string value here, so parseDate is
    // handed strings only.
    const auto at = Format::parseDate(value.isString() ? value : QJsonValue(QString()));
    if (!at || !at->isValid())
        return 0;
    const qint64 ms = now.msecsTo(*at);
    if (ms <= 0)
        return 0;
    // Rounds up by adding one millisecond less than a day before dividing. With 1 ms left the
    // result is 1, with exactly 86400000 ms it is still 1, and with 86400001 ms it is 2. A wait
    // that has not ended therefore never reads as 0, which would unlock the field early.
    return int((ms + 86400000 - 1) / 86400000);
}

// Walks the UTF-16 units and drops a U+200B only when the character after it is a combining mark.
// "a", U+200B, U+0301 becomes "a", U+0301, while "a", U+200B, "b" comes back unchanged, so a
// zero-width space that stands before anything else survives.
QString EditProfile::typedText(const QString &shown)
{
    QString out;
    out.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // The bound keeps the look-ahead inside the string; a separator in last place has nothing
        // after it and is kept.
        if (shown.at(i) == QChar(0x200B) && i + 1 < shown.size()) {
            char32_t next = shown.at(i + 1).unicode();
            // Marks above U+FFFF take two units, and the first unit alone is not classed as a
            // mark. U+1D165, stored as D834 DD65, is recognised only once the pair is joined.
            if (shown.at(i + 1).isHighSurrogate() && i + 2 < shown.size())
                next = QChar::surrogateToUcs4(shown.at(i + 1), shown.at(i + 2));
            // Skips the separator alone; the mark is appended on the next pass.
            if (QChar::isMark(next))
                continue;
        }
        out.append(shown.at(i));
    }
    return out;
}

// The order matters here: fields are filled, their starting texts are recorded, the waiting days
// are worked out, and only then are the change signals connected. Later session changes redraw the
// photo but leave the text fields alone, so a refresh does not overwrite what the user is typing.
EditProfile::EditProfile(QWidget *parent) : QWidget(parent), m_snapshot(Session::instance()->user())
{
    setObjectName(QStringLiteral("editProfile"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(6);

    // This box stays in the column for the page's lifetime, so buildPhoto can swap what is inside
    // it without disturbing the fields below.
    m_photoBox = new QWidget(content);
    m_photoBox->setObjectName(QStringLiteral("photoBox"));
    new QVBoxLayout(m_photoBox);
    col->addWidget(m_photoBox);

    // Adds an empty note under the field just placed; refreshNotes later decides its text, colour
    // and visibility.
    auto note = [&](const QString &name) {
        auto *v = socialText(name, QString(), AppTheme::body(12.5), ColorRole::muted);
        col->addWidget(v);
        return v;
    };
    Field::Options nameOptions;
    nameOptions.label = t(QStringLiteral("Nome nas lives"));
    nameOptions.prefixIcon = Icons::person;
    nameOptions.maxLength = 60;
    nameOptions.editor = new SafeTextEdit(1);
    m_name = new Field(nameOptions, content);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setText(Format::safeText(m_snapshot.value(QStringLiteral("nickname"))));
    // Read back from the field instead of the snapshot, so a rewrite made by safeText or by the
    // field itself does not count as an edit. Compared with the raw nickname, an untouched field
    // could look changed and be sent by body().
    m_firstName = m_name->text();
    col->addWidget(m_name);
    m_nameNote = note(QStringLiteral("nameNote"));

    Field::Options handleOptions;
    handleOptions.label = t(QStringLiteral("Seu @"));
    handleOptions.prefixIcon = ShellIcons::alternateEmail;
    handleOptions.maxLength = 30;
    m_handle = new Field(handleOptions, content);
    m_handle->setObjectName(QStringLiteral("handleField"));
    m_handle->setText(m_snapshot.value(QStringLiteral("username")).toString());
    // The starting text that refreshNotes and body() compare with, again taken from the field
    // after it was filled.
    m_firstHandle = m_handle->text();
    col->addWidget(m_handle);
    m_handleNote = note(QStringLiteral("handleNote"));

    Field::Options phoneOptions;
    phoneOptions.label = t(QStringLiteral("Celular com DDD"));
    phoneOptions.prefixIcon = phoneGlyph;
    // A hint for on-screen keyboards; it does not filter what is typed.
    phoneOptions.keyboard = Qt::ImhDialableCharactersOnly;
    m_phone = new Field(phoneOptions, content);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setText(m_snapshot.value(QStringLiteral("phone")).toString());
    col->addWidget(m_phone);

    Field::Options bioOptions;
    bioOptions.label = t(QStringLiteral("Bio"));
    bioOptions.maxLength = 255;
    bioOptions.maxLines = 3;
    bioOptions.editor = new SafeTextEdit(3);
    m_bio = new Field(bioOptions, content);
    m_bio->setObjectName(QStringLiteral("bioField"));
    // Shown in the safe form, so body() has to run the text through typedText before sending it.
    m_bio->setText(Format::safeText(m_snapshot.value(QStringLiteral("bio"))));
    col->addWidget(m_bio);

    // The e-mail is a plain line of text and has no part in body().
    col->addWidget(socialText(QStringLiteral("emailLine"),
                              t(QStringLiteral("E-mail: {0}"), {m_snapshot.value(QStringLiteral("email")).toString()}),
                              AppTheme::body(13), ColorRole::muted));
    m_save = new GradientButton(t(QStringLiteral("Salvar")), [this] { save(); }, content);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setExpand(true);
    col->addSpacing(8);
    col->addWidget(m_save);
    col->addStretch(1);

    // Both waits are worked out once, so the enabled state and the notes rest on the same numbers
    // while the page is open.
    m_nameDays = daysLeft(m_snapshot.value(QStringLiteral("nicknameNextChange")));
    m_handleDays = daysLeft(m_snapshot.value(QStringLiteral("usernameNextChange")));
    // A locked field keeps its starting text, which also makes body() leave it out of the request.
    m_name->setEnabled(m_nameDays == 0);
    m_handle->setEnabled(m_handleDays == 0);
    // Connected after the fields are filled: refreshNotes uses both fields and both notes, and
    // while the name was being set the handle field and its note did not exist yet.
    connect(m_name, &Field::textChanged, this, &EditProfile::refreshNotes);
    connect(m_handle, &Field::textChanged, this, &EditProfile::refreshNotes);
    // Connecting does not fire the signal, so the first state of the notes has to be set by hand.
    refreshNotes();

    // Empties the photo box and fills it again, which lets the same code serve the first drawing
    // and each later session change.
    auto buildPhoto = [this] {
        QLayout *box = m_photoBox->layout();
        // takeAt hands over the layout item but not its widget, so the two are released
        // separately. A session change may come while one of these widgets is still handling a
        // click, hence deleteLater; hiding it first keeps the old avatar from showing beside the
        // new one until the event loop deletes it.
        while (QLayoutItem *item = box->takeAt(0)) {
            if (item->widget()) {
                item->widget()->hide();
                item->widget()->deleteLater();
            }
            delete item;
        }
        // Reads the session again instead of m_snapshot, which would still hold the picture from
        // when the page opened.
        const QJsonObject live = Session::instance()->user();
        auto *tap = new TapBox([this] { changePhoto(); }, m_photoBox);
        tap->setObjectName(QStringLiteral("photoAvatar"));
        tap->setFixedSize(96, 96);
        new Avatar({Format::safeText(live.value(QStringLiteral("nickname"))),
                    live.value(QStringLiteral("pictureUrl")).toString(), 96, 0},
                   tap);
        auto *badge = new IconView(Icons::photoCamera, 26, ColorRole::white, tap);
        // A 26 px badge at 70 ends at 96, flush with the avatar's bottom right corner; the 13 px
        // radius, half its side, makes it round.
        badge->setGeometry(70, 70, 26, 26);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 13px;").arg(TamvoPalette::brandOrange().name()));
        // A QWidget subclass does not generally paint a style sheet background by itself; this
        // attribute asks Qt to do so.
        badge->setAttribute(Qt::WA_StyledBackground);
        box->addWidget(tap);
        box->setAlignment(tap, Qt::AlignHCenter);
        auto *button = new GhostButton(Photo::has() ? t(QStringLiteral("Trocar foto")) : t(QStringLiteral("Colocar foto")),
                                       [this] { changePhoto(); }, m_photoBox);
        button->setObjectName(QStringLiteral("photoButton"));
        box->addWidget(button);
        box->setAlignment(button, Qt::AlignHCenter);
    };
    buildPhoto();
    // Naming the page as the receiver ends the connection with it, so the captured pointer is not
    // used after the page is destroyed.
    connect(Session::instance(), &Session::changed, this, buildPhoto);

    fill(this, framed(t(QStringLiteral("Editar perfil")), content, QStringLiteral("editProfile")));
}

// Gives each note one of three states, in this order: a wait still running, an edited text, or
// nothing to say. With 3 days left the note counts them in the muted colour; with 0 days and a
// changed text it warns in yellow about the next wait. Typing the starting text back hides the
// warning again.
void EditProfile::refreshNotes()
{
    auto apply = [](TextView *note, Field *field, const QString &first, int days, const QString &one,
                    const QString &many, const QString &warning) {
        if (days >= 1) {
            note->setText(days == 1 ? one : many);
            note->setRole(ColorRole::muted);
        } else if (field->text() != first) {
            note->setText(warning);
            note->setRole(ColorRole::yellow);
        } else {
            // The colour can stay as it was, since the empty note is hidden and both other
            // branches set their own.
            note->setText(QString());
        }
        note->setVisible(!note->text().isEmpty());
    };
    apply(m_nameNote, m_name, m_firstName, m_nameDays, t(QStringLiteral("Você poderá trocar o nome de novo em 1 dia.")),
          t(QStringLiteral("Você poderá trocar o nome de novo em {0} dias."), {m_nameDays}),
          t(QStringLiteral("Depois de trocar, o nome só pode mudar de novo em 7 dias.")));
    apply(m_handleNote, m_handle, m_firstHandle, m_handleDays, t(QStringLiteral("Você poderá trocar o @ de novo em 1 dia.")),
          t(QStringLiteral("Você poderá trocar o @ de novo em {0} dias."), {m_handleDays}),
          t(QStringLiteral("Depois de trocar, o @ só pode mudar de novo em 30 dias.")));
}

// The name and the @ go in only when they differ from their starting texts, so saving a new bio
// does not also ask for a name change. Phone and bio go in each time, even when empty, which is
// how clearing one of them reaches the service.
QJsonObject EditProfile::body() const
{
    QJsonObject body;
    // Sent as typed (not trimmed), but without the display rewrite.
    if (m_name->text() != m_firstName)
        body.insert(QStringLiteral("nickname"), typedText(m_name->text()));
    if (m_handle->text() != m_firstHandle)
        body.insert(QStringLiteral("username"), m_handle->text());
    body.insert(QStringLiteral("phone"), m_phone->text());
    body.insert(QStringLiteral("bio"), typedText(m_bio->text()));
    return body;
}

// Changes the flag and the button together; save() tests the flag because it is public and can be
// called without the button.
void EditProfile::setBusy(bool busy)
{
    m_busy = busy;
    m_save->setBusy(busy);
}

// Runs in steps: the PUT, then a session refresh, then the message, the signal and closing the
// page. The page stays busy until the refresh has answered. If the PUT fails, it stays open with
// its fields as they were.
void EditProfile::save()
{
    if (m_busy)
        return;
    setBusy(true);
    QPointer<EditProfile> self(this);
    // body() is evaluated right here, so typing done while the request is under way is not part of
    // it.
    Message::guard(this, Api::put(QStringLiteral("/user/me"), body()), [self](bool ok, const QJsonValue &) {
        if (!self)
            return;
        if (!ok) {
            self->setBusy(false);
            return;
        }
        // The service stored it: a refresh that fails afterwards does not
        // make the save a failure.
        Session::instance()->refresh(self, [self](const ApiResult &) {
            // The refresh is a second wait in which the page may close, so the pointer has to be
            // tested again.
            if (!self)
                return;
            self->setBusy(false);
            Message::show(self, t(QStringLiteral("Perfil atualizado!")));
            // Emitted before closing, so listeners run while the page is still in place.
            emit self->saved();
            closePage(self);
        });
    });
}

void EditProfile::changePhoto()
{
    // The photo button follows the session's record, redrawn on its change.
    Photo::change(this, [](bool) {});
}

ChangePassword::ChangePassword(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("changePassword"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 24);
    m_current = new PasswordField(t(QStringLiteral("Senha atual")), {}, false, content);
    m_current->setObjectName(QStringLiteral("currentPassword"));
    col->addWidget(m_current);
    // This field carries the same save callback as the button, and m_busy keeps the two from
    // sending the change twice.
    m_new = new PasswordField(t(QStringLiteral("Nova senha")), [this] { save(); }, true, content);
    m_new->setObjectName(QStringLiteral("newPassword"));
    col->addWidget(m_new);
    col->addWidget(socialText(QStringLiteral("passwordHint"), t(QStringLiteral("Pelo menos 8 caracteres, com letras e números.")),
                              AppTheme::body(12.5), ColorRole::dim));
    m_save = new GradientButton(t(QStringLiteral("Salvar")), [this] { save(); }, content);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setExpand(true);
    col->addWidget(m_save);
    col->addStretch(1);
    fill(this, framed(t(QStringLiteral("Trocar senha")), content, QStringLiteral("changePassword")));
}

// Sends both passwords exactly as they stand in the fields; the reply alone decides whether the
// page closes.
void ChangePassword::save()
{
    if (m_busy)
        return;
    m_busy = true;
    m_save->setBusy(true);
    QPointer<ChangePassword> self(this);
    Message::guard(this,
                   Api::put(QStringLiteral("/user/password"),
                            {{QStringLiteral("currentPassword"), m_current->text()}, {QStringLiteral("password"), m_new->text()}}),
                   [self](bool ok, const QJsonValue &) {
                       if (!self)
                           return;
                       // Cleared before the outcome is looked at, so a refused password leaves the
                       // form ready for another try.
                       self->m_busy = false;
                       self->m_save->setBusy(false);
                       // An empty reply is a success too.
                       if (!ok)
                           return;
                       Message::show(self, t(QStringLiteral("Senha alterada. Os outros aparelhos foram desconectados.")));
                       closePage(self);
                   });
}

DeleteAccount::DeleteAccount(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("deleteAccount"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 24);
    col->addWidget(socialText(QStringLiteral("deleteText"),
                              t(QStringLiteral("Ao excluir, seus dados pessoais saem do Tamvo. Crédito, moedas e ganhos que "
                                               "ainda estiverem na carteira são perdidos. Os lançamentos do extrato continuam "
                                               "guardados pelo tempo exigido por lei.")),
                              AppTheme::body(14), ColorRole::muted));
    m_password = new PasswordField(t(QStringLiteral("Confirme sua senha")), {}, false, content);
    m_password->setObjectName(QStringLiteral("deletePassword"));
    col->addWidget(m_password);
    m_delete = new GradientButton(t(QStringLiteral("Excluir minha conta")), [this] { remove(); }, content);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    TamvoGradient red;
    // Stops at 0 and 1 run the gradient from red to pink across the button, marking it off from
    // the "Salvar" buttons, which keep their own.
    red.stops = {{0, TamvoPalette::brandRed()}, {1, TamvoPalette::pink()}};
    m_delete->setGradient(red);
    m_delete->setExpand(true);
    col->addWidget(m_delete);
    col->addStretch(1);
    fill(this, framed(t(QStringLiteral("Excluir conta")), content, QStringLiteral("deleteAccount")));
}

// Asks for confirmation first and turns busy only after a yes, so a cancelled dialog leaves
// nothing to undo. The password is read from the field at that point, not when the button was
// pressed.
void DeleteAccount::remove()
{
    if (m_busy)
        return;
    QPointer<DeleteAccount> self(this);
    Message::confirm(
        this, t(QStringLiteral("Excluir conta")),
        t(QStringLiteral("Seus dados pessoais saem do Tamvo e não dá para desfazer. Continuar?")),
        t(QStringLiteral("Excluir")),
        [self](bool yes) {
            if (!yes || !self)
                return;
            self->m_busy = true;
            self->m_delete->setBusy(true);
            // The account is gone once the service says so, even if this
            // page closed meanwhile: only the way to the sign-in needs it.
            Api::del(QStringLiteral("/user/me"), {{QStringLiteral("password"), self->m_password->text()}})
                ->then(Session::instance(), [self](const ApiResult &r) {
                    // The reply is bound to the session, not the page, so this runs even when the
                    // page is gone. Clearing comes before the page test below for the same reason:
                    // a deleted account must not stay signed in.
                    if (r.ok())
                        Session::instance()->clear(self, [self] {
                            // Clearing can finish after the page has closed, and showSignIn is
                            // given the page as its starting point.
                            if (self)
                                PageRegistry::showSignIn(self);
                        });
                    if (!self)
                        return;
                    self->m_busy = false;
                    self->m_delete->setBusy(false);
                    if (!r.ok())
                        Message::error(self, r.error());
                });
        },
        true);
}

} // namespace tamvo::app
