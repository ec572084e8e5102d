// Splitting a delimited line into the fields of a record (see
// delimited_input.h).
#include "interpreter/eval/delimited_input.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/eval_internal.h"
#include "interpreter/eval/field_assign.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/output_settings.h"

namespace {

// The conversion errors that make a field's value missing.
constexpr int16_t kOverflow = 5506, kNoRoom = 5507, kBadDate = 5518;

// The splitter's state for one line at a time. pos only moves forward, so the input nodes must run
// in the order of their fields. A null text means no line at all, while an empty text is a line
// whose fields are all missing.
struct InputLine {
  const char *text = nullptr;  // null: no line
  int length = 0;
  int pos = 0;
  bool keep = true;            // keep mode 1
  bool nullOnEmpty = true;
  char delimiter = ' ';
  char quote = ' ';
  char lineEnd[EV_LINE_END_ROOM + 1] = {};
  int lineEndLength = 0;
};

InputLine input;
// Kept apart from input, so the switch holds across lines until EVSetEscapeMode changes it.
bool escapes = true;
// The current field when it cannot point into the line (escapes removed,
// line ends converted).
std::vector<char> work;

bool blankOrTab(char c) { return c == ' ' || c == '\t'; }

void skipBlanks() {
  while (input.pos < input.length && blankOrTab(input.text[input.pos])) ++input.pos;
}

bool atEnd() { return input.pos >= input.length; }

// What one field of the line gave.
struct Field {
  bool store = true;  // false: leave the target as it is
  bool null = false;
  const char *text = "";
  int length = 0;
};

// Simple splitting.
Field simpleField() {
  Field f;
  char d = input.delimiter;
  bool blankDelimiter = blankOrTab(d);
  // Leading blanks go first, so a run of blanks counts as one delimiter. This also passes over a
  // tab that ended the previous field when the delimiter is a blank.
  if (blankDelimiter) skipBlanks();
  if (atEnd() && !input.keep) {
    f.store = false;
    return f;
  }
  int start = input.pos;
  bool escaped = false;
  work.clear();
  while (!atEnd()) {
    char c = input.text[input.pos];
    if (c == d || (blankDelimiter && blankOrTab(c))) break;
    // The character after a backslash is taken literally, so with a comma delimiter a\,b is the
    // single field a,b. A backslash that ends the line has nothing to escape and stays as text.
    if (escapes && c == '\\' && input.pos + 1 < input.length) {
      escaped = true;
      c = input.text[++input.pos];
    }
    work.push_back(c);
    ++input.pos;
  }
  // Taken before the delimiter is consumed, so a field followed by a delimiter is not the last
  // one. The line "a," gives a and then an empty last field, which may become null; in "a,,b" the
  // middle field stays an empty text.
  bool lastField = atEnd();
  if (!atEnd() && input.text[input.pos] == d) ++input.pos;
  f.length = int(work.size());
  f.text = escaped ? work.data() : input.text + start;
  // Only a bare star counts; an escaped one is stored as the character itself.
  bool star = escapes && !escaped && f.length == 1 && f.text[0] == '*';
  if (star) {
    if (!input.keep) {
      f.store = false;
      return f;
    }
    f.length = 0;
    f.null = input.nullOnEmpty;
    return f;
  }
  if (f.length == 0 && lastField && input.nullOnEmpty) f.null = true;
  return f;
}

// Quote-aware splitting.
Field quotedField() {
  Field f;
  // A blank or tab cannot serve here, because blanks around enclosed fields are skipped; the comma
  // and the double quote take their place.
  char d = blankOrTab(input.delimiter) ? ',' : input.delimiter;
  char q = blankOrTab(input.quote) ? '"' : input.quote;
  skipBlanks();
  if (atEnd()) {
    if (!input.keep) f.store = false;
    f.null = true;
    return f;
  }
  const char *t = input.text;
  if (t[input.pos] == q) {
    int start = input.pos + 1;
    for (int i = start; i < input.length; ++i) {
      if (t[i] != q) continue;
      int after = i + 1;
      while (after < input.length && blankOrTab(t[after])) ++after;
      // A quote closes the field only when the delimiter or the end of the line follows, blanks
      // aside. In "a"b",c the second quote is therefore text and the field is a"b.
      if (after < input.length && t[after] != d) continue;
      f.text = t + start;
      f.length = i - start;
      input.pos = after < input.length ? after + 1 : after;
      return f;
    }
    // No closing quote: the rest of the line.
    f.text = t + start;
    f.length = input.length - start;
    input.pos = input.length;
    return f;
  }
  // Nothing between two delimiters is an empty text, not null; only running out of line gives
  // null.
  if (t[input.pos] == d) {
    ++input.pos;
    f.text = t + input.pos;
    f.length = 0;
    return f;
  }
  int start = input.pos;
  while (!atEnd() && t[input.pos] != d) ++input.pos;
  f.text = t + start;
  f.length = input.pos - start;
  if (!atEnd()) ++input.pos;
  const OutputSettings &s = XSSettings();
  int n = s.nullTextLength;
  if (f.length > 0 && n > 0 && f.length >= n && strncasecmp(f.text, s.nullText, size_t(n)) == 0) f.null = true;
  return f;
}

// The field with each line-end sequence replaced by a newline; false when
// no room could be had (6003 raised).
bool convertField(Field *f) {
  int n = input.lineEndLength;
  if (n == 0 || f->length == 0 || f->null) return true;
  std::vector<char> out;
  try {
    out.reserve(size_t(f->length));
  } catch (const std::bad_alloc &) {
    ERRRaise(EC_NO_MEMORY);
    return false;
  }
  for (int i = 0; i < f->length;) {
    if (i + n <= f->length && std::memcmp(f->text + i, input.lineEnd, size_t(n)) == 0) {
      out.push_back('\n');
      i += n;
    } else {
      out.push_back(f->text[i++]);
    }
  }
  work.swap(out);
  f->text = work.data();
  f->length = int(work.size());
  return true;
}

}  // namespace

void EVSetInputLine(const char *line, int keepMode, char delimiter, int nullOnEmpty, char quote, int lineEndLength,
                    const char *lineEnd) {
  input.text = line ? line : "";
  input.length = int(std::strlen(input.text));
  input.pos = 0;
  input.keep = keepMode != 0;
  input.nullOnEmpty = nullOnEmpty != 0;
  input.delimiter = delimiter;
  input.quote = quote;
  if (lineEndLength < 0) lineEndLength = 0;
  // Cut to the room of input.lineEnd, which the copy below relies on.
  if (lineEndLength > EV_LINE_END_ROOM) lineEndLength = EV_LINE_END_ROOM;
  input.lineEndLength = lineEnd ? lineEndLength : 0;
  if (input.lineEndLength) std::memcpy(input.lineEnd, lineEnd, size_t(input.lineEndLength));
}

void EVEndInputLine() { input.text = nullptr; }

void EVSetEscapeMode(bool on) { escapes = on; }
bool EVEscapeMode() { return escapes; }

bool EVNextDelimitedField(TreePoolHandle node, ValueDescriptor *target, ValueDescriptor *value) {
  if (!input.text) return false;
  // With nullOnEmpty off, even the quote-aware format is split the simple way.
  bool quoted = XSSettings().inputFormat == XS_FORMAT_DELIMITED && input.nullOnEmpty;
  Field f = quoted ? quotedField() : simpleField();
  if (!f.store) return false;
  if (!convertField(&f)) f.null = true;
  *value = ValueDescriptor{VAL_CHAR, f.null ? uint8_t(VAL_STATE_NULL) : uint8_t(VAL_STATE_VALUE), 0,
                           int16_t(f.length), reinterpret_cast<uint8_t *>(const_cast<char *>(f.text))};
  // A target without data still uses up its field, and the caller gets the value unstored.
  if (!target->data) return true;
  // Cleared first so that the error read below comes from this assignment.
  VALClearStatus();
  EVAssignField(node, target, value);
  int16_t error = VALLastError();
  if (error == EC_NOT_A_NUMBER || error == kOverflow || error == kNoRoom || error == kBadDate) EVSetValueMissing();
  return true;
}

void EVInputNode(TreePoolHandle node, ValueDescriptor *r) {
  const uint8_t *p = NDPeek(node, UnaryNode::kSize);
  if (!p) {
    NDReportBad(node);
    r->state = VAL_STATE_NULL;
    return;
  }
  TreePoolHandle targetNode = TreePoolHandle(BYTGet16LE(p + UnaryNode::kOperand));
  TreePoolHandle defaultNode = TreePoolHandle(BYTGet16LE(p + UnaryNode::kResult));
  // Remembers the caller's scratch address: if evaluating the target leaves data there, the target
  // has no place of its own, and the node returns without consuming a field.
  uint8_t *kept = r->data;
  EVEvalNode(targetNode, r);
  if (EVAssignMode() == 0 || !r->data || r->data == kept) return;
  ValueDescriptor value{};
  if (!EVNextDelimitedField(node, r, &value)) return;
  const uint8_t *field = NDPeek(targetNode, FieldRefNode::kSize);
  bool recordField = field && BYTGet16LE(field) == EK_FIELD && EVFieldAssignActive();
  if (!recordField) {
    // Targets that are not record fields get their default here, after the null was already
    // stored. A field left as it is has returned earlier and gets no default.
    if (value.state != VAL_STATE_VALUE && defaultNode != TR_NULL_HANDLE && NDPeek(defaultNode, 2)) {
      alignas(8) uint8_t scratch[EV_SCRATCH];
      value.data = scratch;
      EVEvalNode(defaultNode, &value);
      EVAssignField(node, r, &value);
    }
    return;
  }
  // A sequence number during ADD, a default for a null field, the check of
  // a required field; the value read stays for an enabled sequence field
  // outside ADD.
  alignas(8) uint8_t number[8];
  // The value is already stored, so a second assignment is made only if EVFieldAssignValue put
  // something else in its place.
  ValueDescriptor before = value;
  if (EVFieldAssignValue(field, defaultNode, &value, number) &&
      (value.data != before.data || value.state != before.state || value.type != before.type))
    EVAssignField(node, r, &value);
}

void EVConvertLineEnds(uint8_t *data, int length) {
  const OutputSettings &s = XSSettings();
  int n = s.lineFeedLength;
  if (n <= 0 || !data || length < n) return;
  // out never passes i, so writing in place cannot overwrite unread text. With a two-character
  // sequence, six bytes holding one occurrence become five and one trailing blank.
  int out = 0;
  bool replaced = false;
  for (int i = 0; i < length;) {
    if (i + n <= length && std::memcmp(data + i, s.lineFeedText, size_t(n)) == 0) {
      data[out++] = '\n';
      i += n;
      replaced = true;
    } else {
      data[out++] = data[i++];
    }
  }
  if (!replaced) return;
  std::memset(data + out, ' ', size_t(length - out));
  // EVEvalNode clears this note at its start, so it must be read before the next evaluation.
  EVNoteLineEndsConverted();
}
