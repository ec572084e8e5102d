// The small prompt module of vakinit: questions on standard error, answers
// read as lines from standard input. At the end of input every routine
// takes the empty answer, so that no prompt waits or asks again for ever,
// and notes that the input ended (PRomptInputEnded): the caller then ends
// the program instead of acting on an answer nobody gave.
#pragma once
#include <cstdio>

// Room of an answer line.
enum : int { PR_ANSWER_MAX = 256 };

// Binds the module to standard input and standard error (the terminal name
// is not used); 0.
int PRomptInitialize(const char *terminalName);
// Binds the module to other streams (tests).
void PRomptSetStreams(std::FILE *in, std::FILE *out);
std::FILE *PRomptInput();
std::FILE *PRomptOutput();
// Whether the last question met the end of input before any answer.
bool PRomptInputEnded();

// Reads one line of at most size - 1 characters (the rest of a longer line
// is dropped) without its newline into buffer; buffer, or null at the end of
// input before any character.
char *PRomptReadLine(char *buffer, int size, std::FILE *stream);

// Asks "question (y/n) : " until the answer begins with the yes or the no
// letter (either case): 1 yes, 0 no. An empty answer gives defaultResult when
// defaultMarker is '^', else asks again; the end of input gives defaultResult.
int PRomptYesNo(const char *question, char yesLetter, char noLetter, char defaultMarker, int defaultResult);

// Asks "question : " (no question: no prompt) and copies the answer, cut to
// maxLength characters, into destination (maxLength + 1 bytes); an empty
// answer with defaultMarker '^' gives defaultText. *length gets the length.
// Returns destination.
char *PRomptString(const char *question, int maxLength, char *destination, char defaultMarker,
                   const char *defaultText, int *length = nullptr);
