// Process utilities.
#include "proctools.h"

#include <malloc.h>

extern "C" int release_freed_memory(void) {
    return malloc_trim(0);
}
