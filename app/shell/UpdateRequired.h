#pragma once

#include <QWidget>

namespace tamvo::app {

// The screen of a build the service no longer accepts: it only offers the
// update and cannot be left.
class UpdateRequired : public QWidget {
    Q_OBJECT
public:
    UpdateRequired(const QString &message, const QString &storeUrl, const QString &whatsNew,
                   QWidget *parent = nullptr);

    // "Atualizar agora": the store's page, the service's address, or the
    // service's web site.
    void open();
    // The address `open` takes the user to (empty for a store build).
    QString target() const;

private:
    QString m_storeUrl;
};

} // namespace tamvo::app
