/*
 * Hosts an engine and puts the app's root widget, or an error label, into its layout. Construction
 * queues the start, whose outcome is kept in m_root or m_error and announced by a signal.
 */
#include "EngineView.h"

#include "Engine.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tamvo {

EngineView::EngineView(QWidget *parent) : QWidget(parent), m_engine(new Engine(this))
{
    setObjectName(QStringLiteral("engineView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setMinimumSize(360, 560);
    QMetaObject::invokeMethod(this, &EngineView::start, Qt::QueuedConnection);
}

EngineView::~EngineView() = default;

bool EngineView::start()
{
    // A direct call may come before the queued one, so a second run must not load the app twice.
    if (m_root)
        return true;
    // A failure is final: trying again would add another label and emit the signal again.
    if (!m_error.isEmpty())
        return false;
    m_root = m_engine->runApp(this, &m_error);
    if (!m_root) {
        qWarning("Tamvo: the app could not start: %s", qPrintable(m_error));
        auto *label = new QLabel(tr("O Tamvo não conseguiu iniciar.\n%1").arg(m_error), this);
        label->setObjectName(QStringLiteral("engineError"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout()->addWidget(label);
        emit started(false);
        return false;
    }
    layout()->addWidget(m_root);
    emit started(true);
    return true;
}

} // namespace tamvo
