// The handlers of the data statements in the executor's table: ADD (2) and
// dropping an index (10).
#pragma once

void XSInstallDataStatements();
