// What vakrun puts into the lower layers' hooks at start: its terminal
// driver as the installed terminal, its view of the key-name table, the
// console pager, the editor statement, the quit question as the break poll
// and its part of the fatal end (line mode, cursor visible).
#pragma once

void RUNInstallHooks();
