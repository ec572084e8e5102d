// Code 45 of the form run time: a page of lines written to the output
// channel, cut at the page length or padded with empty lines to it.
//
// Node (int16 words): 0 code | 2 next | 4 page-length expression (511:
//   66 lines) | 6 handle of the line list; a line, 6 bytes: 0 handle of its
//   text (NUL-terminated) | 2 repeat count | 4 next line (511 at the end)
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int { XS_PAGE_LENGTH = 66 };

int16_t XSWritePage(TreePoolHandle node, TreePoolHandle *out);
