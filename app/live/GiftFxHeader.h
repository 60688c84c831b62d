#pragma once

#include <QByteArray>

namespace tamvo::app {

// How many first bytes of a gift effect file say what it is.
inline constexpr int giftHeaderBytes = 16;
// Whether those bytes are what the file's kind needs: an animation is a
// WebP picture (a RIFF "WEBP" whose first chunk is a VP8 one), a sound ISO
// media (an "ftyp" box).
bool giftHeaderFits(const QByteArray &head, bool sound);

} // namespace tamvo::app
