#pragma once

#include "../EngineExport.h"

namespace tamvo {

// Sets the C allocator up so that memory a left page freed goes back to the
// system instead of staying resident. Call it first thing in main, before
// any thread starts; later calls do nothing.
TAMVO_ENGINE_EXPORT void tuneHeap();

// Gives the pages of freed memory back to the system: the allocator keeps
// them after large structures of many small blocks go (a renderer, a page).
TAMVO_ENGINE_EXPORT void releaseFreedMemory();

} // namespace tamvo
