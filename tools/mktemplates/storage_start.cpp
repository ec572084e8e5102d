// Start and stop of the pieces the template writers use: the buffer cache
// with its default sizes.
#include "storage/files/buffer_cache.h"
#include "mktemplates.h"

int16_t MKTStartStorage() { return BIOInitWith(BIOSettings{}); }

void MKTStopStorage() { BIOTerm(); }
