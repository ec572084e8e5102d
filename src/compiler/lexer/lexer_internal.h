// Pieces shared by the lexer's source files (source reader, scanner, word
// classifier, statement control): the echo of statements to the session's
// output channel and the capture of the statement text. Not for use outside
// the lexer.
#pragma once
#include <string>

#include "compiler/lexer/lexer.h"

// Writes text to the session's output channel (nothing without one).
void PRSWriteOutput(const std::string &text);
// Writes and empties the statement echo gathered so far.
void PRSEchoFlush();
// Ends the echo of a statement left unread after an error with its line
// end; a prefix alone (nothing was read after it) is dropped.
void PRSEndUnreadEcho();
// Whether the current statement's text goes to the capture.
bool PRSCaptureOn();
// Called once the statement's first token is known: the characters held
// back until then go to the capture when it is on, and are dropped
// otherwise; later characters go straight to it.
void PRSDecideCapture();
