// The compile area of the client's compiled procedures, as far as the
// replies and the close request need it: the handle prefix (the user name of
// the open area followed by 4 bytes for the procedure counter) and closing
// the area's user file.
#pragma once
#include <cstdint>
#include <vector>

// The prefix of the open compile area; empty when none is open.
const std::vector<uint8_t> &VSVHandlePrefix();
void VSVSetHandlePrefix(const uint8_t *userName, int32_t n);
void VSVFreeHandlePrefix();
// Closes the open user file; 0 or the first failure's code (0 when none is open).
int16_t VSVCloseUserFile();
