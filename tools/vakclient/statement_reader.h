// Statements for vakclient: one per input line, a line that ends in a
// backslash continued on the next (the backslash and the line end become
// one blank: a command is one line);
// empty lines are skipped.
#pragma once
#include <istream>
#include <string>

// The next statement of in into *statement; false at the end of input.
bool SRNextStatement(std::istream &in, std::string *statement);
