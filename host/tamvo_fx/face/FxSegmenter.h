#pragma once

#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class FxNet;

// Person segmentation with the selfie model: the whole frame, stretched to
// the model's input, gives a one-channel 8-bit mask at the model's size.
// One network shared by every worker while any holds it; a run holds its lock.
class FxSegmenter {
public:
    // From the resource folder, shared while anyone holds it; null when
    // missing or broken.
    static std::shared_ptr<FxSegmenter> shared();
    static std::unique_ptr<FxSegmenter> load(const QString &path);
    ~FxSegmenter();

    int inputWidth() const { return m_width; }
    int inputHeight() const { return m_height; }

    // `frame` must be 32-bit BGRA; nothing for any other format.
    std::optional<QImage> segment(const QImage &frame);

private:
    FxSegmenter(std::unique_ptr<FxNet> net, int width, int height);

    std::mutex m_lock;
    std::unique_ptr<FxNet> m_net;
    int m_width = 0, m_height = 0;
};
