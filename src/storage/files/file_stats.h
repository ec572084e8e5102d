// The block statistics file "vakstats" in the work path, written when the
// option "file statistics" is yes: a header at cache start, one line per
// closed file and a summary at cache end. A file that cannot be opened is
// skipped silently.
#pragma once
#include <cstdint>

struct XFILE;

// Creates (truncates) vakstats with its two header lines.
void STATStart(int buffers, int runtimeBuffers);
// Appends the line of a file being closed.
void STATFileLine(const XFILE *file);
// Appends the summary when there was at least one logical read.
void STATSummary(int32_t logicalReads, int32_t physicalReads);
// Hit percentage: 100 - physical x 100 / logical, 0 without logical reads.
long STATHitRate(long logicalReads, long physicalReads);
