// libFuzzer target for the picture cache's header check: any bytes give a
// header within the limits or nothing.

#include "core/PictureHeader.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The image format plugins are found through the application object.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto header = tamvo::app::readPictureHeader(bytes);
    if (header && (header->size.isEmpty() || qint64(header->size.width()) * header->size.height() > tamvo::app::kMaxPicturePixels)) {
        std::fprintf(stderr, "picture_header_fuzz: a header beyond the limits passed\n");
        std::abort();
    }
    return 0;
}
