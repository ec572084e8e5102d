// RTCallNode: builds a call node of the compiled-procedure exchange (codes
// 90, 135, 136, 142, 143, 200) in the statement region and dispatches it.
#pragma once
#include <cstdint>


// Codes 136, 142 and 200 carry name and path, 135 the name; 136 and 200 also the
// parenthesised flag and the argument count. For code 143 *codeNumber gets
// the code number the code generator assigned (the StmtContext's first
// field). The dispatcher's result, or 4044 when the tree pool is full.
int16_t RTCallNode(int code, const char *path, int fileNumber, int directory, uint16_t *codeNumber,
                   int16_t parenthesised, int16_t argumentCount, const char *name);
