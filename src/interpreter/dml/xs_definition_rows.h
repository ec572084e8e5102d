// The runner of CREATE's definition queries (see xs_definition_rows.cpp).
#pragma once

// Fills the dictionary's hook that runs a definition query.
void XSInstallDefinitionRows();
