#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class QImage;

namespace tamvo::app {

class ApiCall;

// The signed-in user's profile picture: picking one, uploading it, and the
// prompt that asks for one before going live.
class Photo {
public:
    static constexpr int maxSide = 720;
    static constexpr int quality = 82;

    struct Picked {
        QByteArray bytes;
        QString fileName;
    };
    // The outcome of the picker: a picture, nothing (cancelled), or a failure.
    struct PickResult {
        bool failed = false;
        std::optional<Picked> picked;
    };
    using Picker = std::function<void(QWidget *context, std::function<void(PickResult)> done)>;
    using Uploader = std::function<ApiCall *(const QByteArray &bytes, const QString &contentType)>;

    // True when the user's record has a non-empty pictureUrl.
    static bool has();
    // `done(true)` when the user has a picture or set one now.
    static void ensure(QWidget *context, std::function<void(bool)> done);
    // `done(true)` when a new picture was uploaded. Called once, also when
    // the screen closes meanwhile (then with false).
    static void change(QWidget *context, std::function<void(bool)> done);

    // "image/png" for ".png", "image/webp" for ".webp" (any case), else
    // "image/jpeg".
    static QString contentTypeOf(const QString &fileName);
    // A picture scaled to fit maxSide and encoded again (PNG stays PNG, WebP
    // stays WebP, the rest becomes JPEG at `quality`); the name's extension
    // follows the encoding. None when the bytes are not a picture.
    static std::optional<Picked> prepare(const QByteArray &source, const QString &fileName);

    // The system's picture chooser, and the upload; tests put in their own.
    static void setPicker(Picker picker);
    static void setUploader(Uploader uploader);
    static Picker defaultPicker();
};

} // namespace tamvo::app
