#pragma once

#include "FxTrackProcessor.h"

#include "engine/channel/MethodChannel.h"
#include "engine/platform/PlatformService.h"

#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>

namespace tamvo {
class BinaryMessenger;
namespace media {
class MediaTrack;
}
} // namespace tamvo

// The native end of `tamvo/fx`: keeps the shared look (FxState) and the
// sprites (FxSpriteStore) up to date from the app's messages, attaches a
// frame processor to a local camera track of the media engine and detaches
// it, and reports the performance guard's "slow" steps back. Main thread only.
class TamvoFxPlugin : public tamvo::PlatformService {
    Q_OBJECT
public:
    // Opens "tamvo/fx" on the messenger and points FxState's slow callback at it.
    explicit TamvoFxPlugin(tamvo::BinaryMessenger *messenger, QObject *parent = nullptr);
    ~TamvoFxPlugin() override;

    void handleMethodCall(const tamvo::MethodCall &call, const tamvo::MethodChannel::ResultCallback &result);

    bool attach(const QString &trackId);
    void detach(const QString &trackId);
    QStringList attachedTracks() const;
    std::shared_ptr<FxTrackProcessor> processorOf(const QString &trackId) const;

    // Where processors come from; the renderer's by default. Null resets it.
    static void setProcessorFactory(FxProcessorFactory factory);
    static FxProcessorFactory defaultFactory();

    static void sendSlow(tamvo::MethodChannel *channel, const QString &step);

private:
    struct Entry {
        std::shared_ptr<FxTrackProcessor> processor;
        QPointer<tamvo::media::MediaTrack> track;
        QList<QMetaObject::Connection> watches;
    };

    tamvo::MethodChannel *m_channel;
    std::map<QString, Entry> m_attached;
};

// The "set" argument with every NaN or infinite number replaced by 0, so
// such values count as 0 before any clamping.
QVariant fxFiniteOnly(const QVariant &value);
