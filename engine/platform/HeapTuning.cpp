#include "HeapTuning.h"

#include <malloc.h>

namespace tamvo {

void tuneHeap()
{
    static const bool done = [] {
        // glibc raises its mapping threshold to the size of each large block
        // freed, so decoded pictures and frames soon come from the heap, and
        // the holes they leave stay resident; a fixed threshold gives every
        // block from 256 KiB up its own mapping, returned when freed.
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        // One arena per busy thread (media streaming, decoding, network)
        // multiplies those holes; two keep them few.
        mallopt(M_ARENA_MAX, 2);
        return true;
    }();
    (void)done;
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

} // namespace tamvo
