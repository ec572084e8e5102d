// The executor's handlers of LOGIN (code 15), PASSWORD (11), ENCRYPT (12)
// and DECRYPT (13): the values are evaluated and converted to char of 18
// here, the users file and the file cipher are the dictionary's.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

int16_t XSLoginStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSPasswordStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSCipherStatement(TreePoolHandle node, TreePoolHandle *out);
