#pragma once

#include "../EngineExport.h"

namespace tamvo {

// Sets the C allocator up so that memory a left page freed goes back to the
// system instead of staying resident. Call it first thing in main, before
// any thread starts; later calls do nothing.
TAMVO_ENGINE_EXPORT void tuneHeap();

} // namespace tamvo
