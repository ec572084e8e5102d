// The SQL text buffer: every SQL writer appends to one chain of text blocks
// (see sql_translation.h for the block layout); an append never spans two
// blocks and the blocks are joined without separators. Quoted literals are
// written so that the current server reads back exactly the text: "'" is
// doubled on every SQL server, "\" too on mysql; on a JDBC server whose kind
// is not known yet a text holding "\" is refused; on the agent server the
// apostrophe, "\", "#", "%" and every byte below 32 are written as our
// lexer's escape "\" and two hexadecimal digits, and nothing is doubled.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/errors/errors.h"

// Text kinds of SQLAppendText.
enum : uint8_t {
  SQL_TEXT_CHAR = 1,      // a quoted string literal
  SQL_TEXT_INTEGER = 5,   // the int32 at the pointer, written "%d "
  SQL_TEXT_RAW = 9,       // the bytes as they are (any kind not listed here)
  SQL_TEXT_ALPHA = 65,    // a quoted string literal
};

// The quoted literal of length bytes of text as the server of the number
// reads it back exactly (outside the text buffer); 0, or 8237 when the
// text cannot be written for that server.
int16_t SQLQuotedLiteral(int server, const char *text, int length, std::string *out);
// Forgets the chain (the blocks stay in the tree pool until its reset).
void SQLResetText();
// Appends a new empty block (or starts the chain) and makes it current; the
// previous block's text ends at its used length. 0, or 5002 when the tree
// pool is full.
int16_t SQLNewTextBlock();
// Appends length bytes of text of the kind; a length of 0 (or less) writes
// nothing. 0, 8237 or 5002.
int16_t SQLAppendText(uint8_t kind, const void *data, int16_t length);
// The whole text of the chain.
std::string SQLJoinText();
