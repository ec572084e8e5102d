// The handlers of the data statements in the executor's table: LIST (1),
// ADD (2), CHANGE (3), DELETE (4),
// FIND (5), COMPUTE (8), LOCATE (9), dropping an index (10) and the
// position statements (50 to 53).
#pragma once

void XSInstallDataStatements();
