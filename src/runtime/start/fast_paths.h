// The switch of the fast paths (record bytes carried through a sort, one
// page check per page, the kept roundings of a comparison's operands,
// expression nodes and set views decoded once per pool generation): on,
// unless the environment variable VAKSLOWPATHS is set when
// the process first asks. Each fast path gives the same output as the slow
// one; the tests run both and compare.
#pragma once

bool RTFastPaths();
