// Compiled calls of the built-in functions: arguments evaluated and
// converted, the routines of the text, numeric, date and mask modules, and
// the result written with its type, length, scale and state.
#include "interpreter/builtins/builtin_eval.h"
#include "interpreter/interpreter_hooks.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "interpreter/builtins/date_functions.h"
#include "interpreter/builtins/edit_masks.h"
#include "interpreter/builtins/external_functions.h"
#include "interpreter/builtins/md5.h"
#include "interpreter/builtins/numeric_functions.h"
#include "interpreter/builtins/str_routines.h"
#include "compiler/builders/expr_typing.h"
#include "interpreter/builtins/text_functions.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/output_settings.h"
#include "runtime/io/xml_output.h"

namespace {

// Bytes before the text of a result buffer: its capacity (int32) and padding.
constexpr int BUFFER_HEADER = 8;
// Smallest capacity asked of the pool, so a call whose first value is short can grow without a new
// allocation: a need of 5 gets capacity 64, and a later need of 60 fits it.
constexpr int BUFFER_MIN = 64;
// Longer results are kept outside the tree pool, one buffer per node.
constexpr int POOL_BUFFER_MAX = 16000;

// An evaluated argument with room for its text.
struct Arg {
  // Aligned to 8 because results such as doubles are written straight into it. It is only the
  // starting place for v.data: a text result may repoint the descriptor at a node's buffer, so
  // read through v.data, not scratch.
  alignas(8) uint8_t scratch[EV_SCRATCH];
  uint8_t textRoom[32];
  ValueDescriptor v{};
  int16_t length = 0;
  const uint8_t *text = nullptr;
  std::vector<uint8_t> padded;  // a counted text at its capacity
  // v.data points into this same object, so a copied Arg would still refer to the scratch of the
  // old one. That is why copying is deleted and arrays of Arg must be built at their final size.
  Arg() { v.data = scratch; }
  Arg(const Arg &) = delete;
  Arg &operator=(const Arg &) = delete;
  bool null() const { return v.state != VAL_STATE_VALUE; }
  bool alpha() const { return (v.type & VAL_NOCASE_BIT) != 0; }
  // The argument's text at its display length: a counted text padded with
  // blanks to its capacity, any other text as it stands.
  void toText() {
    // Text, length and padded are refilled on each call. The pointer may lead into textRoom or
    // padded, so it must not outlive this Arg.
    EVTextOf(&v, &length, &text, textRoom);
    if (!(v.type & VAL_COUNTED_BIT)) return;
    // For counted text v.length is the capacity and the count comes from EVTextOf. With capacity
    // 10 and count 3, the three characters are copied and seven blanks follow; a count above the
    // capacity is cut to it.
    int capacity = v.length < 0 ? 0 : v.length;
    if (length > capacity) length = int16_t(capacity);
    if (length < 0) length = 0;
    if (length == capacity) return;
    padded.assign(size_t(capacity), ' ');
    if (length > 0) std::memcpy(padded.data(), text, size_t(length));
    text = padded.data();
    length = int16_t(capacity);
  }
  // A counted text by its count (the functions that say so), other text
  // at its display length.
  void toCountedText() { EVTextOf(&v, &length, &text, textRoom); }
  // Scale -1 goes in, and a scale still negative after the conversion is reported as 0, so callers
  // get a usable number of decimals. The argument must not be null; callers test that first.
  double number(int16_t *scale = nullptr) {
    alignas(8) uint8_t b[8];
    ValueDescriptor d{VAL_DOUBLE, VAL_STATE_VALUE, -1, 8, b};
    VALConvert(&v, &d);
    if (scale) *scale = d.scale < 0 ? 0 : d.scale;
    return BYTGetDoubleLE(b);
  }
  // Converted to a 16-bit integer, rounded half away from zero.
  int16_t int16() {
    alignas(8) uint8_t b[8];
    ValueDescriptor d{VAL_INT, VAL_STATE_VALUE, 0, 2, b};
    VALConvert(&v, &d);
    return int16_t(BYTGet16LE(b));
  }
  int32_t int32() {
    alignas(8) uint8_t b[8];
    ValueDescriptor d{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, b};
    VALConvert(&v, &d);
    return int32_t(BYTGet32LE(b));
  }
};

TreePoolHandle word(TreePoolHandle node, int offset) { return TreePoolHandle(NDWord(node, offset)); }

void eval(TreePoolHandle node, int offset, Arg &a) { EVEvalNode(word(node, offset), &a.v); }

void setNull(ValueDescriptor *r) { r->state = VAL_STATE_NULL; }

// The buffer of a result longer than a pool page takes: the node's own.
uint8_t *largeBuffer(TreePoolHandle node, int need) {
  // Each buffer only grows, and growing may move it, so a pointer from an earlier call for the
  // same node is stale after a larger request. Adding other nodes does not move existing bytes,
  // since the map rehashes without relocating its elements.
  static std::unordered_map<TreePoolHandle, std::vector<uint8_t>> buffers;
  std::vector<uint8_t> &b = buffers[node];
  if (int(b.size()) < need) b.resize(size_t(need));
  return b.data();
}

// The result buffer of the slot at offset of the node, holding at least need bytes.
uint8_t *buffer(TreePoolHandle node, int slotOffset, int need) {
  // A need above the limit bypasses the slot altogether and leaves the handle in it untouched.
  if (need > POOL_BUFFER_MAX) return largeBuffer(node, need);
  uint8_t *p = NDPeek(node, slotOffset + 2);
  if (!p) return nullptr;
  uint8_t *slot = p + slotOffset;
  TreePoolHandle h = TreePoolHandle(BYTGet16LE(slot));
  if (h != TR_NULL_HANDLE) {
    auto *b = static_cast<uint8_t *>(TRHandleToPtr(h));
    // The stored capacity excludes the header, so it compares directly with need. A buffer that is
    // big enough is reused with its old bytes still in it; callers must write every byte they hand
    // out.
    if (b && int32_t(BYTGet32LE(b)) >= need) return b + BUFFER_HEADER;
  }
  int capacity = need < BUFFER_MIN ? BUFFER_MIN : need;
  // The slot is emptied first, so it does not go on naming the buffer that was too small while a
  // new one is requested. EVAllocResult then leaves the new handle in the slot, from which it is
  // read back.
  BYTPut16LE(slot, TR_NULL_HANDLE);
  if (EVAllocResult(slot, capacity + BUFFER_HEADER) != 0) return nullptr;
  auto *b = static_cast<uint8_t *>(TRHandleToPtr(TreePoolHandle(BYTGet16LE(slot))));
  if (!b) return nullptr;
  // Recording the capacity is what lets the next call reuse this block. For need 100 the pool is
  // asked for 108 bytes, 100 is stored here and the text starts at byte 8.
  BYTPut32LE(b, uint32_t(capacity));
  return b + BUFFER_HEADER;
}

// The work area of $translate, $concat and $squeeze; used only after every
// argument has been evaluated, so nested calls never share it.
uint8_t *workArea() {
  // Allocated once and shared by all nodes, so a result built here has to be copied out by
  // fromWork before another call builds its own.
  static std::vector<uint8_t> area(BI_TEXT_MAX);
  return area.data();
}

// The text of the work area moved into the node's buffer.
bool fromWork(TreePoolHandle node, int slot, int length, bool alpha, ValueDescriptor *r) {
  // The buffer is requested only now because the length is known only after the text is built. On
  // failure r is left as it was, and the caller must set the null state.
  uint8_t *b = buffer(node, slot, length);
  if (!b) return false;
  if (length > 0) std::memcpy(b, workArea(), size_t(length));
  r->type = alpha ? VAL_ALPHA : VAL_CHAR;
  r->scale = 0;
  r->length = int16_t(length);
  r->data = b;
  r->state = VAL_STATE_VALUE;
  return true;
}

// Nothing is copied: r keeps the pointer, so text must lie in storage that outlives the call, such
// as the node's buffer or the caller's scratch. It may point inside a buffer, as it does after a
// left trim.
void setText(ValueDescriptor *r, uint8_t *text, int length, bool alpha) {
  r->type = alpha ? VAL_ALPHA : VAL_CHAR;
  r->scale = 0;
  r->length = int16_t(length);
  r->data = text;
  r->state = VAL_STATE_VALUE;
}

// Writes through r->data, which must already point at eight writable bytes. Dates and VAL_VASTINT
// results use the same eight-byte double, hence the type parameter.
void setDouble(ValueDescriptor *r, double value, int scale, uint8_t type = VAL_DOUBLE) {
  r->type = type;
  r->scale = int16_t(scale);
  r->length = 8;
  r->state = VAL_STATE_VALUE;
  BYTPutDoubleLE(r->data, value);
}

// A one-character "1" or "0" in the caller's scratch.
void setFlag(ValueDescriptor *r, int on, uint8_t state = VAL_STATE_VALUE) {
  r->type = VAL_CHAR;
  r->scale = 0;
  r->length = 1;
  r->data[0] = on ? '1' : '0';
  r->state = state;
}

void setNumericText(ValueDescriptor *r, int32_t value, int width) {
  r->type = VAL_NUMTEXT;
  r->scale = 0;
  r->length = int16_t(width);
  r->state = VAL_STATE_VALUE;
  // Digits are filled from the right, which gives leading zeros: 7 in width 2 becomes "07". The
  // sign is dropped digit by digit, which avoids negating the smallest int32. Digits beyond the
  // width are lost, so 123 in width 2 gives "23".
  for (int i = width - 1; i >= 0; --i, value /= 10) r->data[i] = uint8_t('0' + (value < 0 ? -(value % 10) : value % 10));
}

// A conversion of the argument into the type, scale and length given.
void convertInto(ValueDescriptor *r, const ValueDescriptor &v, uint8_t type, int scale, int length) {
  // r describes the wanted result before the call, because VALConvert converts into the type,
  // scale and length it finds in its target. r->data must have room for that length.
  r->type = type;
  r->scale = int16_t(scale);
  r->length = int16_t(length);
  r->state = VAL_STATE_VALUE;
  VALConvert(&v, r);
}

// The argument's text as it was taken copied into the node's buffer (with
// extra bytes of room).
uint8_t *countedCopy(TreePoolHandle node, int slot, Arg &a, int extra) {
  // The caller must have taken the text with toText or toCountedText first; that choice decides
  // how many bytes are copied. The extra bytes are reserved but not filled, for routines that
  // lengthen the text in place.
  uint8_t *b = buffer(node, slot, a.length + extra);
  if (b && a.length > 0) std::memcpy(b, a.text, size_t(a.length));
  return b;
}

// The argument's text at its display length copied into the node's buffer.
uint8_t *textCopy(TreePoolHandle node, int slot, Arg &a, int extra) {
  a.toText();
  return countedCopy(node, slot, a, extra);
}

// Returns false for a kind it does not handle, and the caller then tries unaryNumberOrDate. The
// form "return setNull(r), true" means the kind was handled and its result is null.
bool unaryText(int16_t kind, TreePoolHandle node, Arg &a, ValueDescriptor *r) {
  constexpr int slot = UnaryNode::kResult;
  switch (kind) {
    case EK_TRIM:
    case EK_TTRIM:
    case EK_LTRIM: {
      if (a.null()) return setNull(r), true;
      uint8_t *b = textCopy(node, slot, a, 0);
      if (!b) return setNull(r), true;
      const uint8_t *t = b;
      int n = a.length;
      // Leading blanks are skipped by moving t forward within the buffer, not by shifting bytes.
      // For "  ab " with $trim, t moves to the "a" and n drops from 5 to 3, then the trailing step
      // makes it 2.
      if (kind != EK_TTRIM) n = STRSkipBlanks(&t, n);
      if (kind != EK_LTRIM) n = STRTrimmedLength(t, n);
      setText(r, const_cast<uint8_t *>(t), n, a.alpha());
      return true;
    }
    case EK_LENGTH:
      if (a.null()) return setNull(r), true;
      a.toCountedText();
      // Counted text reports its current count, not its capacity, while any other value reports
      // its display length. A counted text of capacity 10 holding "abc" gives 3.
      setDouble(r, (a.v.type & VAL_COUNTED_BIT) ? a.length : EVDisplayLength(&a.v), 0);
      return true;
    case EK_ISCONNECTED:
      // 1 when the alias names a server with a connection.
      if (a.null()) return setDouble(r, 0, 0), true;
      a.toText();
      setDouble(r, XSSqlIsConnected(reinterpret_cast<const char *>(a.text), a.length), 0);
      return true;
    case EK_TOUPPER:
    case EK_TOLOWER:
    case EK_LEFTJUSTIFY:
    case EK_RIGHTJUSTIFY:
    case EK_CENTER:
    case EK_SOUNDEX:
    case EK_ANSITODOS:
    case EK_DOSTOANSI: {
      if (a.null()) return setNull(r), true;
      // The routines below change the text in place, so they work on the node's copy and leave the
      // argument's own storage alone. The length stays that of the argument, blanks included.
      uint8_t *b = textCopy(node, slot, a, 0);
      if (!b) return setNull(r), true;
      int n = a.length;
      if (kind == EK_TOUPPER) STRToUpper(b, n);
      if (kind == EK_TOLOWER) STRToLower(b, n);
      if (kind == EK_LEFTJUSTIFY) STRLeftJustify(b, n);
      if (kind == EK_RIGHTJUSTIFY) STRRightJustify(b, n, n);
      if (kind == EK_CENTER) STRCenter(b, n, n);
      if (kind == EK_SOUNDEX) STRSoundCode(b, n);
      // A sound code is typed VAL_ALPHA whatever the argument's type; the other kinds keep the
      // argument's.
      setText(r, b, n, a.alpha() || kind == EK_SOUNDEX);
      return true;
    }
    case EK_MD5: {
      if (a.null()) return setNull(r), true;
      a.toText();
      uint8_t *b = buffer(node, slot, MD5_HEX_SIZE);
      if (!b) return setNull(r), true;
      MD5Hex(a.text, size_t(a.length < 0 ? 0 : a.length), reinterpret_cast<char *>(b));
      setText(r, b, MD5_HEX_SIZE, false);
      return true;
    }
    case EK_ESCAPEXML: {
      // Only while the output format is XML or XMLSIMPLE.
      if (!XSSettings().xmlOutput) {
        // The output format is checked before the argument's null state, so a null argument also
        // raises the error outside XML output.
        ERRRaise(BI_ERR_NOT_XML);
        return setNull(r), true;
      }
      if (a.null()) return setNull(r), true;
      a.toText();
      const char *escaped = escape_xml_counted(reinterpret_cast<const char *>(a.text), a.length);
      int n = int(std::strlen(escaped));
      uint8_t *b = buffer(node, slot, n > 0 ? n : 1);
      if (!b) return setNull(r), true;
      std::memcpy(b, escaped, size_t(n));
      setText(r, b, n, true);
      return true;
    }
    case EK_ISUPPER:
    case EK_ISLOWER:
    case EK_ISALPHABETIC:
    case EK_ISALPHANUMERIC:
    case EK_ISDIGITS:
    case EK_ISVAKNAME:
    case EK_ISNUMBER: {
      // The null flag still carries a "0" in its data, so a reader that looks at the byte without
      // the state sees false.
      if (a.null()) return setFlag(r, 0, VAL_STATE_NULL), true;
      a.toText();
      int n = a.length;
      // Empty text answers 0 here, so none of the tests below is called with a length of zero.
      if (n <= 0) return setFlag(r, 0), true;
      int on = 0;
      if (kind == EK_ISUPPER) on = STRIsUpper(a.text, n);
      if (kind == EK_ISLOWER) on = STRIsLower(a.text, n);
      if (kind == EK_ISALPHABETIC) on = STRIsAlphabetic(a.text, n);
      if (kind == EK_ISALPHANUMERIC) on = STRIsAlphanumeric(a.text, n);
      if (kind == EK_ISDIGITS) on = STRIsDigits(a.text, n);
      if (kind == EK_ISVAKNAME) on = STRIsVakName(a.text, n);
      if (kind == EK_ISNUMBER) {
        alignas(8) uint8_t d[8];
        ValueDescriptor src{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(n), const_cast<uint8_t *>(a.text)};
        ValueDescriptor num{VAL_DOUBLE, VAL_STATE_VALUE, -1, 8, d};
        // Being a number means that the parse succeeds; the parsed value itself is thrown away.
        on = VALParseNumber(&src, &num, 0) == 0;
      }
      setFlag(r, on);
      return true;
    }
    default:
      return false;
  }
}

bool unaryNumberOrDate(int16_t kind, TreePoolHandle node, Arg &a, ValueDescriptor *r) {
  // Handled before the common null test because a null argument is meaningful here: it tells
  // BIRandom that no seed was given, and the result is still a number.
  if (kind == EK_RANDOM) {
    int16_t scale = 0;
    double seed = a.null() ? 0 : a.number(&scale);
    BINumber n = BIRandom(!a.null(), BINumber{seed, scale});
    setDouble(r, n.value, n.scale);
    return true;
  }
  if (kind == EK_ISDATE) {
    if (a.null()) return setFlag(r, 0, VAL_STATE_NULL), true;
    a.toText();
    setFlag(r, BIIsDate(a.text, a.length));
    return true;
  }
  // The ranges depend on the order of the kind values. A new kind placed inside one of them is
  // accepted here and, without a case of its own, ends in BIMathFunction.
  bool known = (kind >= EK_YEAR && kind <= EK_WEEKDAY) || (kind >= EK_MONEY && kind <= EK_TANH) ||
               kind == EK_LOGICAL_NOT || kind == EK_TODATE || (kind >= EK_ISODD && kind <= EK_TOORD);
  if (!known) return false;
  if (a.null()) return setNull(r), true;
  if (kind >= EK_YEAR && kind <= EK_WEEKDAY) {
    int32_t v = a.int32();
    if (kind == EK_MONTHNAME || kind == EK_DAYNAME) {
      int16_t n = 0;
      const char *name = BIDateName(kind, v, &n);
      // The name is stored as counted text: a two-byte count, then the characters. For a
      // three-letter name the count is 3 and the bytes after it are left unset, since the count
      // bounds what is read. The length of 11 is the capacity, not the count.
      uint8_t *b = buffer(node, UnaryNode::kResult, 2 + 12);
      if (!b) return setNull(r), true;
      BYTPut16LE(b, uint16_t(n));
      std::memcpy(b + 2, name, size_t(n));
      r->type = VAL_VARCHAR;
      r->scale = 0;
      r->length = 11;
      r->data = b;
      r->state = VAL_STATE_VALUE;
      return true;
    }
    // Parts come out as digits with leading zeros, four for a year and two for the rest, so a part
    // of 7 reads "07".
    setNumericText(r, BIDatePart(kind, v), kind == EK_YEAR ? 4 : 2);
    return true;
  }
  int16_t scale = 0;
  switch (kind) {
    // Rounding to money and to whole numbers is left to the conversion: the target scale of 2 or 0
    // does the work, and no separate routine is called.
    case EK_MONEY:
      return convertInto(r, a.v, VAL_VASTINT, 2, 8), true;
    case EK_ROUND:
      return convertInto(r, a.v, VAL_VASTINT, 0, 8), true;
    case EK_TODATE:
      return convertInto(r, a.v, VAL_DATE, 0, 8), true;
    case EK_TRUNCATE: {
      BINumber n = BITruncate(a.number());
      return setDouble(r, n.value, n.scale), true;
    }
    case EK_ABSOLUTE: {
      double v = a.number(&scale);
      BINumber n = BIAbsolute(BINumber{v, scale});
      return setDouble(r, n.value, n.scale), true;
    }
    case EK_ISODD:
      return setFlag(r, BIIsOdd(a.number())), true;
    case EK_TOCHR: {
      int c = BIToChr(a.number());
      // A negative answer from BIToChr means that no character matches the number, and the result
      // is null.
      if (c < 0) return setNull(r), true;
      r->data[0] = uint8_t(c);
      setText(r, r->data, 1, false);
      return true;
    }
    case EK_TOORD: {
      // Empty text counts as one blank, so its ordinal is 32 rather than null.
      a.toText();
      return setDouble(r, a.length > 0 ? a.text[0] : ' ', 0), true;
    }
    case EK_LOGICAL_NOT: {
      a.toText();
      r->data[0] = BIBitFunction(BI_KIND_NOT, a.length > 0 ? a.text[0] : ' ', 0);
      setText(r, r->data, 1, false);
      return true;
    }
    default: {
      double v = a.number(&scale);
      BINumber n = BIMathFunction(kind, BINumber{v, scale});
      return setDouble(r, n.value, n.scale), true;
    }
  }
}

// A $mask call's compiled mask, in the node's result buffer: this header,
// then the mask text. The binder evaluates the mask argument and compiles
// it for the static type of the value; a call evaluated before any binding
// prepares it at its first evaluation, and a value of another class than
// the compiled one (text, date or number) compiles it again for that class.
struct MaskHeader {
  int16_t state;             // MASK_READY or MASK_NULL (a null mask)
  int16_t length;            // of the mask text
  TreePoolHandle compiled;   // MSKPrepareItemMask's area, 511 when the pool was full
  uint8_t numeric;           // compiled for a number
};
enum : int16_t { MASK_READY = 1, MASK_NULL = 2 };
constexpr int kMaskHeader = 8;
// The mask text starts right at kMaskHeader, so a header that outgrew it would be overwritten by
// the text. This stops the build instead.
static_assert(sizeof(MaskHeader) <= kMaskHeader);

// Evaluates the mask argument and compiles it for value; the header, or
// null when no buffer could be had.
MaskHeader *prepareMask(TreePoolHandle node, const ValueDescriptor &value) {
  Arg m;
  eval(node, BinaryNode::kRight, m);
  if (!m.null()) m.toText();
  int length = m.null() ? 0 : m.length;
  // Header and text share one buffer, so the text must be fetched and measured first. A null mask
  // still gets a header, which lets later calls see MASK_NULL without evaluating the argument
  // again.
  uint8_t *area = buffer(node, BinaryNode::kResult, kMaskHeader + length);
  if (!area) return nullptr;
  auto *h = reinterpret_cast<MaskHeader *>(area);
  h->state = m.null() ? MASK_NULL : MASK_READY;
  h->length = int16_t(length);
  // Set to the null handle before compiling, because the buffer may hold bytes from earlier use
  // and maskCall reads this field to learn whether a compiled area exists.
  h->compiled = TR_NULL_HANDLE;
  h->numeric = MSKIsNumericValue(&value) ? 1 : 0;
  if (m.null()) return h;
  if (length > 0) std::memcpy(area + kMaskHeader, m.text, size_t(length));
  // Compiles from the copy in the node's buffer, not from m.text, because m ends with this
  // function while the header and its text are used by later calls.
  MSKPrepareItemMask(&value, area + kMaskHeader, length, &h->compiled);
  return h;
}

// The header of the mask the binder prepared, or null.
MaskHeader *preparedMask(TreePoolHandle node) {
  const uint8_t *p = NDPeek(node, BinaryNode::kSize);
  TreePoolHandle slot = p ? TreePoolHandle(BYTGet16LE(p + BinaryNode::kResult)) : TreePoolHandle(TR_NULL_HANDLE);
  auto *b = slot == TR_NULL_HANDLE ? nullptr : static_cast<uint8_t *>(TRHandleToPtr(slot));
  return b ? reinterpret_cast<MaskHeader *>(b + BUFFER_HEADER) : nullptr;
}

void maskCall(TreePoolHandle node, ValueDescriptor *r) {
  Arg a;
  eval(node, BinaryNode::kLeft, a);
  r->state = VAL_STATE_VALUE;
  // Once the slot names a prepared mask, the mask argument is not evaluated again for this node;
  // only the value is. The value comes first because prepareMask needs its type.
  MaskHeader *h = preparedMask(node);
  if (!h) h = prepareMask(node, a.v);
  if (!h || h->state != MASK_READY || a.null()) return setNull(r);
  uint8_t *mask = reinterpret_cast<uint8_t *>(h) + kMaskHeader;
  bool numeric = MSKIsNumericValue(&a.v);
  // Compiles again when the value changes between number and non-number, or when no compiled area
  // was obtained earlier, which gives a call another try after the pool was full.
  if (h->compiled == TR_NULL_HANDLE || numeric != (h->numeric != 0)) {
    h->numeric = numeric ? 1 : 0;
    MSKPrepareItemMask(&a.v, mask, h->length, &h->compiled);
  }
  if (h->compiled == TR_NULL_HANDLE) return setNull(r);
  int m = h->length;
  uint8_t *out = MSKOutputArea(h->compiled, numeric);
  // The flag bits are stripped so that the type compares equal to VAL_DATE whichever of them are
  // set.
  uint8_t base = a.v.type & uint8_t(~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT | VAL_COUNTED_BIT));
  if (numeric) MSKMaskNumber(&a.v, mask, m, MSKInfo(h->compiled), out);
  else if (base == VAL_DATE) MSKApplyDateMask(&a.v, mask, m, out);
  else MSKApplyCharMask(&a.v, mask, m, out);
  // The result is as long as the mask, not the value: a mask of 8 characters gives 8. It stays in
  // the area from MSKOutputArea, so a later evaluation of this node can overwrite it.
  setText(r, out, m, false);
}

uint8_t firstByte(Arg &a) {
  a.toText();
  return a.length > 0 ? a.text[0] : ' ';
}

bool binaryBuiltin(int16_t kind, TreePoolHandle node, ValueDescriptor *r) {
  constexpr int slot = BinaryNode::kResult;
  // Foreign kinds are refused before any operand is evaluated, so a false return has no side
  // effects. This list also decides what reaches the default case of the second switch; a kind
  // added here needs a case there unless it adds to a date.
  switch (kind) {
    case EK_POSITION: case EK_TONUMBER: case EK_ATAN2: case EK_MASK: case EK_MAXOF: case EK_MINOF:
    case EK_BIT_AND: case EK_BIT_OR: case EK_MODULUS: case EK_LEFT: case EK_RIGHT: case EK_ADDYEARS:
    case EK_ADDMONTHS: case EK_ADDDAYS: case EK_ADDHOURS: case EK_ADDMINUTES: case EK_ADDSECONDS:
    case EK_ADDTICKS: case EK_ADDWEEKS:
      break;
    default:
      return false;
  }
  // Taken out before the common path, which would evaluate the mask operand on every call.
  if (kind == EK_MASK) return maskCall(node, r), true;
  Arg a, b;
  eval(node, BinaryNode::kLeft, a);
  eval(node, BinaryNode::kRight, b);
  r->state = VAL_STATE_VALUE;
  if (a.null() || b.null()) return setNull(r), true;
  int16_t sa = 0, sb = 0;
  switch (kind) {
    case EK_POSITION: {
      a.toText();
      b.toText();
      setDouble(r, BIPosition(a.text, a.length, b.text, b.length, a.alpha() || b.alpha()), 0);
      return true;
    }
    case EK_TONUMBER: {
      double d = VALRound(b.number());
      // The limits are applied while the value is still a double, so a huge number is never cast
      // to int. A second operand of 2.4 gives 2 decimals, and -3 gives -1.
      int decimals = d < 0 ? -1 : d > VAL_MAX_SCALE ? VAL_MAX_SCALE : int(d);
      convertInto(r, a.v, VAL_VASTINT, decimals, 8);
      return true;
    }
    case EK_ATAN2: {
      double y = a.number(&sa), x = b.number(&sb);
      BINumber n = BIAtan2(BINumber{y, sa}, BINumber{x, sb});
      return setDouble(r, n.value, n.scale), true;
    }
    case EK_MAXOF:
    case EK_MINOF: {
      double x = a.number(&sa), y = b.number(&sb);
      BINumber n = BIMaxMin(kind, BINumber{x, sa}, BINumber{y, sb});
      return setDouble(r, n.value, n.scale), true;
    }
    case EK_MODULUS: {
      double x = a.number(&sa), y = b.number(&sb);
      BINumber n = BIModulus(BINumber{x, sa}, BINumber{y, sb});
      return setDouble(r, n.value, n.scale, VAL_VASTINT), true;
    }
    case EK_BIT_AND:
    case EK_BIT_OR: {
      uint8_t x = firstByte(a), y = firstByte(b);
      r->data[0] = BIBitFunction(kind, x, y);
      return setText(r, r->data, 1, false), true;
    }
    case EK_LEFT:
    case EK_RIGHT: {
      int16_t n = b.int16();
      uint8_t *t = textCopy(node, slot, a, 0);
      if (!t) return setNull(r), true;
      // The whole text is copied first and then cut in place; the routine returns the new length.
      // No extra room is reserved, so the result has to fit in a.length bytes.
      int len = kind == EK_LEFT ? BILeft(t, a.length, n) : BIRight(t, a.length, n);
      return setText(r, t, len, a.alpha()), true;
    }
    case EK_ADDHOURS:
    case EK_ADDMINUTES:
    case EK_ADDSECONDS:
    case EK_ADDTICKS: {
      int32_t t = BIAddToTime(kind, a.int32(), b.number());
      r->type = VAL_LONGINT;
      r->scale = 0;
      r->length = 8;
      r->state = VAL_STATE_VALUE;
      BYTPut32LE(r->data, uint32_t(t));
      return true;
    }
    // Years, months, days and weeks arrive here. The first operand is converted to an eight-byte
    // date, and a false return from BIAddToDate becomes a null result.
    default: {
      alignas(8) uint8_t d[8];
      ValueDescriptor date{VAL_DATE, VAL_STATE_VALUE, 0, 8, d};
      VALConvert(&a.v, &date);
      double out = 0;
      if (!BIAddToDate(kind, BYTGetDoubleLE(d), b.number(), &out)) return setNull(r), true;
      return setDouble(r, out, 0, VAL_DATE), true;
    }
  }
}

bool ternaryBuiltin(int16_t kind, TreePoolHandle node, ValueDescriptor *r) {
  if (kind != EK_SUBSTRING && kind != EK_TRANSLATE && kind != EK_INSERT && kind != EK_DELETE) return false;
  constexpr int slot = TernaryNode::kResult;
  Arg a, b, c;
  eval(node, TernaryNode::kA, a);
  eval(node, TernaryNode::kB, b);
  eval(node, TernaryNode::kC, c);
  r->state = VAL_STATE_VALUE;
  if (kind == EK_SUBSTRING) {
    if (a.null()) return setNull(r), true;
    // Unlike the other three kinds, a null start or count does not make the result null: it is
    // passed on as -1, and only a null text gives null.
    int start = b.null() ? -1 : b.int16(), count = c.null() ? -1 : c.int16();
    uint8_t *t = textCopy(node, slot, a, 0);
    if (!t) return setNull(r), true;
    return setText(r, t, BISubstring(t, a.length, start, count), a.alpha()), true;
  }
  if (a.null() || b.null() || c.null()) return setNull(r), true;
  if (kind == EK_TRANSLATE) {
    a.toText();
    b.toText();
    c.toText();
    bool alpha = a.alpha() || b.alpha() || c.alpha();
    // Built in the work area because the length of the result is known only when the routine
    // returns; fromWork then sizes the node's buffer to it.
    int n = BITranslate(workArea(), a.text, a.length, b.text, b.length, c.text, c.length, alpha);
    if (!fromWork(node, slot, n, alpha, r)) setNull(r);
    return true;
  }
  if (kind == EK_INSERT) {
    int16_t position = b.int16();
    // The inserted text is taken first because its length is the extra room of the copy. The
    // receiving text goes by its count, so the insertion meets its characters and not padding:
    // count 3 plus 2 inserted needs 5 bytes.
    c.toText();
    a.toCountedText();
    uint8_t *t = countedCopy(node, slot, a, c.length);
    if (!t) return setNull(r), true;
    return setText(r, t, BIInsert(t, a.length, position, c.text, c.length), a.alpha()), true;
  }
  int16_t position = b.int16(), count = c.int16();
  uint8_t *t = textCopy(node, slot, a, 0);
  if (!t) return setNull(r), true;
  return setText(r, t, BIDelete(t, a.length, position, count), a.alpha()), true;
}

// The offset of the result slot of a built-in kind whose text result lives
// in the node's buffer; 0 for other kinds.
int resultSlot(int16_t kind) {
  // Keep this list in step with the evaluators that write to the node's buffer. A kind left out
  // still works, as $escapexml does, but its buffer is made at the first evaluation instead of at
  // binding.
  switch (kind) {
    case EK_TRIM: case EK_TTRIM: case EK_LTRIM: case EK_TOUPPER: case EK_TOLOWER: case EK_LEFTJUSTIFY:
    case EK_RIGHTJUSTIFY: case EK_CENTER: case EK_SOUNDEX: case EK_ANSITODOS: case EK_DOSTOANSI: case EK_MD5:
    case EK_MONTHNAME: case EK_DAYNAME:
      return UnaryNode::kResult;
    case EK_LEFT: case EK_RIGHT:
      return BinaryNode::kResult;
    case EK_SUBSTRING: case EK_TRANSLATE: case EK_INSERT: case EK_DELETE:
      return TernaryNode::kResult;
    case EK_CONCAT: case EK_REPLACE: case EK_FILL: case EK_SQUEEZE:
      return NaryNode::kResult;
    default:
      return 0;
  }
}

}  // namespace

uint8_t *EVBuiltinBuffer(TreePoolHandle node, int slotOffset, int need) { return buffer(node, slotOffset, need); }

void EVBindBuiltin(int16_t kind, TreePoolHandle node) {
  if (kind == EK_USERFUNCTION || kind == EK_PAINTFUNCTION || kind == EK_DDEFUNCTION) return EVBindExternal(node);
  if (kind == EK_MASK) {
    // At binding there is no value yet, so the descriptor carries just the static type. If the
    // value met at run time is of the other class, maskCall compiles the mask again.
    ValueDescriptor value{};
    CMPTypeOfNode(word(node, BinaryNode::kLeft), &value);
    prepareMask(node, value);
    return;
  }
  int slot = resultSlot(kind);
  if (slot == 0) return;
  ValueDescriptor typed{};
  CMPTypeOfNode(node, &typed);
  // A name is counted text: its count and the 11 characters.
  int need = kind == EK_MONTHNAME || kind == EK_DAYNAME ? 2 + typed.length : typed.length;
  // A refused buffer is not reported here, since evaluation asks for it again. A name of length 11
  // asks for 13 bytes and gets the minimum of 64, which also covers the 14 requested at
  // evaluation.
  if (need > 0) buffer(node, slot, need);
}

bool EVEvalBuiltin(int16_t kind, TreePoolHandle node, ValueDescriptor *r) {
  // The kind values are ordered by number of operands: binary below EK_FIRST_AGGREGATE, ternary
  // from EK_FIRST_TERNARY, unary between them. The range test that follows refuses other kinds
  // before the operand is evaluated.
  if (kind < EK_FIRST_AGGREGATE) return binaryBuiltin(kind, node, r);
  if (kind >= EK_FIRST_TERNARY) return ternaryBuiltin(kind, node, r);
  if (kind < 124 || kind > EK_MD5) return false;
  Arg a;
  eval(node, UnaryNode::kOperand, a);
  r->state = VAL_STATE_VALUE;
  // The operand is evaluated once and offered to both groups in turn, so the first must return
  // false without touching r when the kind is not its own.
  if (unaryText(kind, node, a, r)) return true;
  return unaryNumberOrDate(kind, node, a, r);
}

bool EVEvalBuiltinNary(int16_t kind, TreePoolHandle node, ValueDescriptor *r) {
  if (kind != EK_CONCAT && kind != EK_SQUEEZE && kind != EK_REPLACE && kind != EK_FILL) return false;
  const uint8_t *p = NDPeek(node, NaryNode::kSize);
  int count = p ? BYTGet16LE(p + NaryNode::kCount) : 0;
  // The first look covers the fixed part, which holds the count; this one checks that the list of
  // two-byte handles can be read as well. With 5 arguments that is 10 bytes more.
  if (!p || !NDPeek(node, NaryNode::kSize + 2 * count)) return setNull(r), true;
  auto arg = [&](int i, Arg &a) { EVEvalNode(TreePoolHandle(BYTGet16LE(p + NaryNode::kArgs + 2 * i)), &a.v); };
  r->state = VAL_STATE_VALUE;
  if (kind == EK_CONCAT || kind == EK_SQUEEZE) {
    // Sized once and never grown, because Arg can be neither copied nor moved.
    std::vector<Arg> args(size_t(count < 0 ? 0 : count));
    bool alpha = false;
    for (int i = 0; i < count; ++i) {
      arg(i, args[size_t(i)]);
      // Stops at the first null, so the arguments after it are not evaluated. $replace and $fill
      // below evaluate all four before testing.
      if (args[size_t(i)].null()) return setNull(r), true;
      // $concat takes counted text by its count.
      if (kind == EK_CONCAT) args[size_t(i)].toCountedText();
      else args[size_t(i)].toText();
      alpha = alpha || args[size_t(i)].alpha();
    }
    BITextBuilder b{workArea(), 0};
    // The first argument of $squeeze is the delimiter, so its items start at 1. With four
    // arguments the items are 1 to 3, and item 3 is flagged as the last.
    for (int i = kind == EK_SQUEEZE ? 1 : 0; i < count; ++i) {
      const Arg &a = args[size_t(i)];
      if (kind == EK_CONCAT) {
        BIAppend(&b, a.text, a.length);
      } else {
        BISqueezeItem(&b, a.text, a.length, args[0].text, args[0].length, i == count - 1);
      }
    }
    // $squeeze results are VAL_CHAR even when an argument is alpha; $concat becomes VAL_ALPHA as
    // soon as one argument is.
    if (!fromWork(node, NaryNode::kResult, b.length, kind == EK_CONCAT && alpha, r)) setNull(r);
    return true;
  }
  if (count < 4) return setNull(r), true;
  Arg text, start, length, added;
  arg(0, text);
  arg(1, start);
  arg(2, length);
  arg(3, added);
  if (text.null() || start.null() || length.null() || added.null()) return setNull(r), true;
  int16_t s = start.int16(), n = length.int16();
  added.toText();
  // $replace may lengthen the text by up to the added text, so that much room is reserved: 10
  // bytes with 4 added takes 14. $fill uses just the first character of the fourth argument, or a
  // blank if it is empty, and needs no extra room.
  uint8_t *t = textCopy(node, NaryNode::kResult, text, kind == EK_REPLACE ? added.length : 0);
  if (!t) return setNull(r), true;
  int len = kind == EK_REPLACE ? BIReplace(t, text.length, s, n, added.text, added.length)
                               : BIFill(t, text.length, s, n, added.length > 0 ? added.text[0] : ' ');
  return setText(r, t, len, text.alpha()), true;
}
