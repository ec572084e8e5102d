// Documents as items of a set description: the text file behind each
// document item, read line by line by the document scan (code 29), each
// line one record of the item whose address is the byte position of the
// line in the file (block word; slot 0), and read again by that address
// when the member's records are fetched.
//
// The compiler hangs one descriptor per document item on the set-evaluation
// node (nodes/set_nodes.h DocPathRecord); preparing a run gives each its
// channel, a DocumentRun of the system heap entered in the pointer table
// with statement scope, whose index goes into the descriptor's first word.
// A run whose entry the statement's end released is closed and freed at
// the next preparation; XSSetRelease closes the channels of its run.
//
// The item's record buffer holds the line padded with blanks to the
// buffer's length; the byte before it is a state byte 1, so that a
// document field at offset 0 (the whole line) reads as present.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/io/text_channel.h"
#include "runtime/memory/tree_pool.h"

struct SetView;

enum : int16_t {
  XS_ERR_LINE_CUT = 8015,
};

struct DocumentRun {
  TextChannel channel;
  bool open = false;
  bool console = false;       // "$console": the session's console
  int16_t item = 0;
  std::string name;           // the path, as error argument 5
  std::vector<char> line;     // the line as read: room characters and a NUL
  int32_t lineLength = 0;     // the current line's length (an empty line: 1, a blank)
  int32_t linePosition = 0;   // the byte position at which it begins
};

// Gives every document descriptor of the run its channel, closed; false
// after raising 6003.
bool XSDocPrepare(const SetView &v);
// The channel of item i of the run (null when the item has none).
DocumentRun *XSDocRunOf(const SetView &v, int item);
// Closes the channels of the run (errors raised).
void XSDocClose(const SetView &v);
// Closes and frees the runs of ended statements.
void XSFreeEndedDocuments();
// The runs not yet freed.
size_t XSDocumentRunCount();

// Opens the document for reading lines of at most room characters, or
// rewinds it (1015 when it is not open); 0 or the error (not raised), the
// name pushed as argument 5.
int16_t XSDocOpen(DocumentRun *run, int room, bool rewind);
// Reads the next line into buffer (room bytes, padded with blanks): the
// buffer, or null at the end. For file number -2 a line not shorter than
// the room raises 8015; a longer line's rest is skipped up to its end.
uint8_t *XSDocReadLine(DocumentRun *run, uint8_t *buffer, int room, int16_t file);
// The document scan (code 29): 1 a line is current, 2 exhausted, 3 a null
// item is current.
int16_t XSDocScanNext(TreePoolHandle node);
// Reads item i's line again by its address into its record buffer; 0 or
// an error.
int16_t XSDocReadAgain(const SetView &v, int item);
// The current line of document item i of a prepared run and its length;
// false when the item is no document.
bool XSDocLine(TreePoolHandle root, int item, const char **text, int *length);

// The reader of the session's console lines (null: the console is at its
// end at once, as in the agent, whose descriptor 0 is its client).
void XSSetConsoleLineReader(char *(*reader)(char *buffer, int room));
