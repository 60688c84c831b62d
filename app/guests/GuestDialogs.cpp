/*
 * Builds the bottom sheets and the invitation dialog for guest seats and hands the user's answer
 * to a callback. The three menus share one path: choiceSheet creates and presents the sheet, a
 * header goes in at index 0, and choiceRow appends buttons whose key travels through closeWith
 * back to the callback. The guest list follows the same route with a row index, looked up in its
 * own copy of the guests. The opening functions return before the user has answered, so callers
 * must continue from the callback, not from the returned widget.
 */
#include "guests/GuestDialogs.h"

#include "core/Format.h"
#include "core/I18n.h"
#include "core/Timers.h"
#include "guests/GuestSheetRows.h"
#include "ui/BottomSheet.h"
#include "ui/Message.h"
#include "ui/SafeText.h"
#include "ui/Theme.h"
#include "ui/UiAvatar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tamvo::app {

// The tests run from the strongest statement to the weakest and the first match wins, so their
// order matters. An active guest with cam on but tier "off" and limited set fails the video test
// and is reported as limited audio, even if mic is on too.
QString guestQualityText(const GuestInfo &guest, bool talk)
{
    if (!guest.active())
        return t(QStringLiteral("Ligando a câmera..."));
    // In a talk the camera state is passed over, so a guest with cam on is described by the audio
    // lines below.
    if (!talk && guest.cam && guest.tier != QLatin1String("off"))
        return t(QStringLiteral("Com vídeo"));
    if (guest.limited)
        return t(QStringLiteral("Só áudio (limite de vídeo)"));
    if (guest.mic)
        return t(QStringLiteral("Só áudio"));
    return t(QStringLiteral("Só foto"));
}

namespace {
// Common start of the three menus. The sheet is presented while still empty; callers add the
// header and rows to its body right afterwards, before control returns to the event loop.
BottomSheet *choiceSheet(QWidget *context, const QString &name, GuestChoice done)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(name);
    sheet->body()->setContentsMargins(0, 12, 0, 12);
    // A sheet closed without a choice delivers an invalid QVariant, which becomes nullopt. That
    // keeps a dismissal distinct from any key, and an empty `done` is tolerated.
    sheet->present([done = std::move(done)](const QVariant &value) {
        if (done)
            done(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    return sheet;
}

// Appends one button. The key serves twice: as the suffix of the object name, which
// showGuestSelfSheet uses to find its rows again, and as the value the sheet closes with. Renaming
// a key therefore changes both the lookup and what the opener receives.
void choiceRow(BottomSheet *sheet, char16_t glyph, const QString &title, const QString &key, const QColor &color = {})
{
    QPushButton *row = GuestSheetRows::action(sheet->panel(), glyph, title, color);
    row->setObjectName(QStringLiteral("guestChoice_") + key);
    // The sheet is the connection's context, so the captured pointer cannot be used once the sheet
    // is destroyed.
    QObject::connect(row, &QPushButton::clicked, sheet, [sheet, key] { sheet->closeWith(key); });
    sheet->body()->addWidget(row);
}
} // namespace

namespace GuestDialogs {

// Labels and icons here name the action, not the present state: with hostMic true the row shows
// micOff and offers to switch the microphone off. The key is "mic" either way, so the opener has
// to work out the direction from the guest's own state.
BottomSheet *showHostGuestMenu(QWidget *context, const GuestInfo &guest, bool talk, GuestChoice done)
{
    BottomSheet *sheet = choiceSheet(context, QStringLiteral("hostGuestMenu"), std::move(done));
    // choiceSheet has already presented the sheet; index 0 keeps the person header above whatever
    // rows follow.
    sheet->body()->insertWidget(0, GuestSheetRows::person(sheet->panel(), guest.user, guestQualityText(guest, talk)));
    choiceRow(sheet, guest.hostMic ? GuestGlyphs::micOff : GuestGlyphs::mic,
              guest.hostMic ? t(QStringLiteral("Desligar microfone")) : t(QStringLiteral("Liberar microfone")),
              QStringLiteral("mic"));
    if (!talk)
        choiceRow(sheet, guest.hostCam ? GuestGlyphs::camOff : GuestGlyphs::cam,
                  guest.hostCam ? t(QStringLiteral("Desligar câmera")) : t(QStringLiteral("Liberar câmera")),
                  QStringLiteral("cam"));
    choiceRow(sheet, GuestGlyphs::person, t(QStringLiteral("Ver perfil")), QStringLiteral("profile"));
    choiceRow(sheet, GuestGlyphs::exit, t(QStringLiteral("Tirar da janelinha")), QStringLiteral("remove"),
              GuestSheetRows::danger());
    return sheet;
}

// The two flags only decide which rows exist. With both false the card still offers the profile
// row, so it is never without a choice.
BottomSheet *showGuestCard(QWidget *context, const QJsonObject &user, bool canGift, bool canRemove, GuestChoice done)
{
    BottomSheet *sheet = choiceSheet(context, QStringLiteral("guestCard"), std::move(done));
    sheet->body()->insertWidget(0, GuestSheetRows::person(sheet->panel(), user, GuestSheetRows::handle(user)));
    if (canGift)
        choiceRow(sheet, GuestGlyphs::gift, t(QStringLiteral("Enviar presente")), QStringLiteral("gift"));
    choiceRow(sheet, GuestGlyphs::person, t(QStringLiteral("Ver perfil")), QStringLiteral("profile"));
    if (canRemove)
        choiceRow(sheet, GuestGlyphs::exit, t(QStringLiteral("Tirar da janelinha")), QStringLiteral("remove"));
    return sheet;
}

// Unlike the streamer's menu, the icon shows the present state while the text names the action:
// with `mic` true the row has the mic icon in the speaking colour and a label offering to turn it
// off. The danger colour marks a device that is off.
BottomSheet *showGuestSelfSheet(QWidget *context, bool video, bool mic, bool talk, GuestChoice done)
{
    BottomSheet *sheet = choiceSheet(context, QStringLiteral("guestSelfSheet"), std::move(done));
    sheet->body()->insertWidget(0, GuestSheetRows::title(sheet->panel(), talk ? t(QStringLiteral("Você está na conversa"))
                                                                             : t(QStringLiteral("Você está na janelinha"))));
    choiceRow(sheet, mic ? GuestGlyphs::mic : GuestGlyphs::micOff,
              mic ? t(QStringLiteral("Desligar microfone")) : t(QStringLiteral("Ligar microfone")), QStringLiteral("mic"),
              mic ? GuestColors::speaking() : GuestSheetRows::danger());
    if (!talk)
        choiceRow(sheet, video ? GuestGlyphs::cam : GuestGlyphs::camOff,
                  video ? t(QStringLiteral("Desligar câmera")) : t(QStringLiteral("Ligar câmera")), QStringLiteral("cam"),
                  video ? GuestColors::speaking() : GuestSheetRows::danger());
    choiceRow(sheet, GuestGlyphs::exit, talk ? t(QStringLiteral("Sair da conversa")) : t(QStringLiteral("Sair da janelinha")),
              QStringLiteral("leave"), GuestSheetRows::danger());
    // The icons carry the colour; the labels of mic and camera stay plain.
    for (const QString &key : {QStringLiteral("mic"), QStringLiteral("cam")})
        if (auto *row = sheet->findChild<QPushButton *>(QStringLiteral("guestChoice_") + key))
            if (auto *text = row->findChild<QLabel *>(QStringLiteral("guestRowText")))
                text->setStyleSheet(QString());
    return sheet;
}

// Yes, no and the timeout all end in the dialog's finished signal, which is the one place that
// calls `done`. Closing the dialog by another route thus reports false as well, unless its result
// is Accepted.
QWidget *showGuestInvite(QWidget *context, const QJsonObject &streamer, std::function<void(bool)> done)
{
    QVBoxLayout *column = nullptr;
    QDialog *dialog = Message::dialog(context, QStringLiteral("guestInvite"), &column);
    auto *title = new QLabel(t(QStringLiteral("Convite para a janelinha")), dialog);
    title->setObjectName(QStringLiteral("guestInviteTitle"));
    title->setFont(TamvoTheme::display(17));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *avatar = new Avatar({streamer.value(QStringLiteral("nickname")).toString(),
                               streamer.value(QStringLiteral("pictureUrl")).toString(), 72, 2.5, 2, false},
                              dialog);
    avatar->setObjectName(QStringLiteral("guestInviteAvatar"));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    // The nickname passes through Format::safeText before it is placed in the sentence.
    auto *line = new QLabel(t(QStringLiteral("{0} chamou você para entrar na live."),
                              {Format::safeText(streamer.value(QStringLiteral("nickname")))}),
                            dialog);
    line->setObjectName(QStringLiteral("guestInviteLine"));
    // Plain text stops QLabel from detecting rich text, so markup typed into a nickname is shown
    // as characters and not rendered.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setFont(AppTheme::body(Tokens::textMd, QFont::DemiBold));
    column->addWidget(line);
    auto *note = new QLabel(t(QStringLiteral("Sua câmera e seu microfone vão aparecer para todos.")), dialog);
    note->setObjectName(QStringLiteral("guestInviteNote"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setFont(AppTheme::body(Tokens::textSm));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::muted().name()));
    column->addWidget(note);
    Message::answers(dialog, column, {QStringLiteral("guestInviteNo"), t(QStringLiteral("Recusar"))},
                     {QStringLiteral("guestInviteYes"), t(QStringLiteral("Entrar"))}, TamvoPalette::brandRed());
    // The timer belongs to this dialog and closes only it: whatever opened
    // on top meanwhile stays.
    Timers::singleShot(dialog, std::chrono::seconds(inviteSeconds), [d = QPointer<QDialog>(dialog)] {
        if (d)
            d->reject();
    });
    // Connected before open() so that no result can be missed. Accepted gives true; the timer's
    // reject() gives false.
    QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
        if (done)
            done(result == QDialog::Accepted);
    });
    // open() shows the dialog without blocking, so the caller gets the pointer while the question
    // is still pending.
    dialog->open();
    return dialog;
}

} // namespace GuestDialogs

namespace GuestListSheet {
// Rows are identified by position, not by user. With three guests, a tap on the second row closes
// the sheet with 1, and the callback passes guests[1] to `onTap`.
BottomSheet *open(QWidget *context, std::function<void(const GuestInfo &)> onTap, const GuestsState &state)
{
    auto *sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("guestList"));
    sheet->setMaxHeightFactor(0.6);
    sheet->body()->addWidget(GuestSheetRows::title(
        sheet->panel(), t(QStringLiteral("Nas janelinhas ({0})"), {QString::number(state.guests.size())})));
    auto *scroll = new QScrollArea(sheet->panel());
    scroll->setObjectName(QStringLiteral("guestListScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Read once for the whole list, so the rows describe their guests by the same audio-only or
    // video wording.
    const bool talk = state.talk();
    for (int i = 0; i < state.guests.size(); ++i) {
        auto *row = GuestSheetRows::tappable(list, state.guests[i].user, guestQualityText(state.guests[i], talk));
        row->setObjectName(QStringLiteral("guestListRow"));
        QObject::connect(row, &QPushButton::clicked, sheet, [sheet, i] { sheet->closeWith(i); });
        rows->addWidget(row);
    }
    // The stretch takes up spare height, keeping a short list packed at the top instead of spread
    // over the scroll area.
    rows->addStretch();
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    sheet->body()->addWidget(scroll, 1);
    // The callback runs long after `state` may have changed or gone, so it keeps its own copy. The
    // row indexes stay matched to this copy even if guests join or leave while the sheet is open.
    const QList<GuestInfo> guests = state.guests;
    // A dismissal gives an invalid value and calls nothing; the range check keeps an unexpected
    // number from indexing outside the copy.
    sheet->present([onTap = std::move(onTap), guests](const QVariant &value) {
        // The sheet is closed by now; the choice comes after.
        if (value.isValid() && onTap && value.toInt() >= 0 && value.toInt() < guests.size())
            onTap(guests[value.toInt()]);
    });
    return sheet;
}
} // namespace GuestListSheet

} // namespace tamvo::app
