// Test helpers of server statements' column lists: a chain of columns
// written to the tree pool in order, and a chain read back, and a statement
// read back.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "compiler/nodes/node_access.h"
#include "sqlgateway/analysis/ana_records.h"

// The columns chained in order; the first handle (511 for none).
inline TreePoolHandle chainColumns(std::vector<ServerColumn> columns) {
  TreePoolHandle next = TR_NULL_HANDLE;
  for (size_t i = columns.size(); i-- > 0;) {
    columns[i].next = next;
    next = NDNew(columns[i]);
  }
  return next;
}

// The columns of a chain, at most 40.
inline std::vector<ServerColumn> loadColumns(TreePoolHandle first) {
  std::vector<ServerColumn> out;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && out.size() < 40;) {
    ServerColumn c;
    if (NDLoad(h, c) != 0) break;
    out.push_back(c);
    h = c.next;
  }
  return out;
}

inline ServerStatement loadStatement(TreePoolHandle h) {
  ServerStatement s;
  EXPECT_EQ(NDLoad(h, s), 0);
  return s;
}
