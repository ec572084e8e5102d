// Output blocks: the lines a command writes while it runs in output mode go
// to the client in blocks of at most 10,000 bytes, each answered by the
// client (51 go on, 57 break the command off). Also the output mode and the
// terminal capture switches.
//
// Block: int32 length, int16 0 (9276 in the block that ends a command's
// output), int16 1, int16 52, int16 line count, then per line int16 full
// length, int16 n and n bytes.
#pragma once
#include <cstdint>

constexpr int32_t kVSVOutputBlockLimit = 10000;
constexpr int16_t kVSVOutputMarker = 52;
constexpr int16_t kVSVAnswerGoOn = 51;
constexpr int16_t kVSVAnswerBreak = 57;
constexpr int16_t kVSVEndOfOutput = 9276;

// Starts a new pending block (line count 0); 0, or 9265 when memory runs out.
int16_t VSVNewOutputBlock();
// Before a command: forgets an earlier output failure and starts a block.
int16_t VSVOpenOutput();
// Adds a line. fullLength < 0: both lengths come from the text (a trailing
// line end is not part of the line; n leaves out the trailing blanks). A
// line that would take the block past 10,000 bytes flushes the pending lines
// first. 0 or the failure code; after a failure the command's further lines
// are dropped and its reply carries the code (VSVTakeOutputFailure).
int16_t VSVPutOutputLine(const char *text, int fullLength, int n);
// Sends the pending block and reads the client's answer: 57 sets the
// statement break flag, 51 goes on, anything else gives 9273. Nothing is sent
// while the break flag is set or when no line is pending. The block is freed
// in every case. 0, 9261 (send), 9262 (receive), 9265 or 9273.
int16_t VSVFlushOutput();
// Clears terminal capture, marks the pending block with 9276 and flushes it.
int16_t VSVEndOutput();
// The code of a failed flush of the current command (0 none), cleared by taking it.
int16_t VSVTakeOutputFailure();

void VSVSetOutputMode(bool on);
bool VSVIsOutputMode();
void VSVCaptureTerminal(bool on);
bool VSVIsTerminalCaptured();

// Lines pending in the block (for tests and diagnostics).
int VSVPendingOutputLines();
