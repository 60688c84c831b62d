/*
 * Builds two modal dialogs around a check: one to wait behind and one to report. The first turns
 * down Escape and close requests, so the code that opened it must end it. The second shows its
 * title and text as given and goes away on OK, Escape or a close request. Neither shows itself;
 * that is left to the caller.
 */
#include "ui/CheckDialogs.h"

#include "core/I18n.h"
#include "ui/Theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tamvo::app {

CheckingDialog::CheckingDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("checkingDialog"));
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg);
    row->setSpacing(Tokens::spaceMd);
    auto *spinner = new QProgressBar(this);
    spinner->setObjectName(QStringLiteral("checkingSpinner"));
    // An empty range turns the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(Tokens::spaceXl);
    row->addWidget(spinner);
    auto *text = new QLabel(t(QStringLiteral("Verificando atualizações...")), this);
    text->setObjectName(QStringLiteral("checkingText"));
    text->setFont(AppTheme::body(Tokens::textMd));
    row->addWidget(text);
}

void CheckingDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject the dialog on Escape; returning here swallows the key.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

// Covers a close request from the window system, such as a keyboard shortcut, which can come
// without the close button.
void CheckingDialog::closeEvent(QCloseEvent *event)
{
    // Only the end of the check closes it (through done()).
    event->ignore();
}

CheckResultDialog::CheckResultDialog(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("checkResultDialog"));
    setModal(true);
    setWindowTitle(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg, Tokens::spaceLg);
    column->setSpacing(Tokens::spaceMd);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("checkResultTitle"));
    heading->setFont(AppTheme::display(Tokens::textLg + 2));
    column->addWidget(heading);
    auto *body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("checkResultText"));
    body->setWordWrap(true);
    body->setFont(AppTheme::body(Tokens::textMd));
    // With the width fixed, long text wraps and the dialog grows downwards instead of sideways.
    body->setFixedWidth(Tokens::aboutWidth);
    column->addWidget(body);
    auto *ok = new QPushButton(t(QStringLiteral("OK")), this);
    ok->setObjectName(QStringLiteral("checkResultOk"));
    // Enter presses it through Qt's own default button handling, which EnterKey leaves alone.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace tamvo::app
