#pragma once

#include "../EngineExport.h"

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <functional>

namespace tamvo {

// One page of the web engine, as the headless page drives it. The web engine
// lives in a module of its own (libtamvo_webpage.so), opened when the first
// page is: a program that never opens one never maps it.
class TAMVO_ENGINE_EXPORT WebPageBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QUrl url() const = 0;
    // `done` (may be empty) gets the script's value, unless the page goes first.
    virtual void runJavaScript(const QString &script, std::function<void(const QVariant &)> done) = 0;

signals:
    void loadFinished(bool ok);
};

// The module's one entry: a page that starts loading `url` at once, owned by `parent`.
using WebPageFactory = WebPageBackend *(*)(const QUrl &url, const QString &extraCaFile, QObject *parent);
inline constexpr const char *kWebPageEntrySymbol = "tamvo_web_page_create";

} // namespace tamvo
