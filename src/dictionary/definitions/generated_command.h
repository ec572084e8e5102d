// Generated dictionary commands ("! create$$ ..." texts): the pending text
// and running it at once as the next statement.
#pragma once

// Sets (null or empty: clears) and gives (null when none) the pending text.
void DIRSetGeneratedCommand(const char *text);
const char *DIRGeneratedCommand();
// Runs the pending text as the next statement (the pending slot is
// cleared) through the parser hook; the parser's result. Its errors count
// in the statement's error count.
int DIRParseCommand();
