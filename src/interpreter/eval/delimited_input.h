// Delimited input: the line that ADD and CHANGE split into the fields of
// their records, one input node (kind 169 {169, target, default}) per
// target field, left to right. Simple splitting takes the characters up to
// the delimiter (blanks and tabs as one delimiter when the delimiter is a
// blank or a tab), with backslash escapes and "*" for "leave as it is";
// quote-aware splitting (input format 32) knows enclosed fields and the
// null text. A line-end sequence in a field becomes one newline.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

enum : int { EV_LINE_END_ROOM = 5 };

// Starts splitting a NUL-terminated line (kept, not copied, until the next
// call or EVEndInputLine): keepMode 1 (ADD) a missing field stores null, 0
// (CHANGE) it leaves its target; nullOnEmpty makes an empty last field
// null; the delimiter (SET option 66), the quote character (option 89) and
// the line-end sequence (option 90, 0 to 5 characters, copied).
void EVSetInputLine(const char *line, int keepMode, char delimiter, int nullOnEmpty, char quote, int lineEndLength,
                    const char *lineEnd);
// No line: input nodes store nothing.
void EVEndInputLine();
// The escape switch (SET option 92; on at start).
void EVSetEscapeMode(bool on);
bool EVEscapeMode();
// The splitter reads the input format (SET option 97: 32 quote-aware) and
// the null text (option 78) from the output settings.

// Kind 169: the next field of the line into the node's target, with the
// sequence numbers, defaults and the required-value check of field targets;
// a field that does not convert into its target sets the missing-value
// flag. The result is the target's descriptor.
void EVInputNode(TreePoolHandle node, ValueDescriptor *result);
// Reads the next field of the line into *value and stores it into the
// target *target of the node; false when nothing was stored (the field was
// left as it is).
bool EVNextDelimitedField(TreePoolHandle node, ValueDescriptor *target, ValueDescriptor *value);
// Replaces each occurrence of the line-end sequence of SET option 90 in
// the text by one
// newline, in place, the freed tail filled with blanks; notes the
// conversion (EVLineEndsConverted) when it replaced any.
void EVConvertLineEnds(uint8_t *data, int length);
