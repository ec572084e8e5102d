// The agent-to-agent back end's shared state, status hand-over, binding
// and operations (see agt_backend.h).
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "sqlgateway/agent/agt_backend.h"
#include "sqlgateway/client/cli_copy.h"
#include "sqlgateway/client/cli_library.h"
#include "sqlgateway/client/cli_status.h"
#include "sqlgateway/calllevel/cpi_internal.h"
#include "runtime/errors/errors.h"

namespace {

// Rows that one round trip leaves on this side for a single cursor. bindOutputArray lays it out, a
// fetch fills it, and copyBufferedRow hands the rows out one at a time. next is the row to hand
// out and left is how many remain.
struct ArraySlot {
  uint16_t next = 0;
  int32_t left = 0;
  int32_t rows = 0;  // rows of the last round trip
  std::vector<uint8_t> buffer;
  // data and indicator point into buffer, and the client library is given the same addresses. The
  // buffer must not be resized once the columns exist.
  struct Column {
    uint8_t *data;
    int16_t *indicator;
    int32_t stride;
  };
  std::vector<Column> columns;
};

// cursor and slot share one index, the descriptor's cursor number minus one, so clearing a cursor
// entry usually means freeing its slot too. While shared is false, cursorOf treats the whole
// cursor table as empty.
struct AGTState {
  std::array<CLIConnection *, CPI_CONNECTIONS> connection{};
  bool shared = false;
  std::array<CLIStatement *, CPI_CURSOR_SLOTS> cursor{};
  std::array<ArraySlot, CPI_CURSOR_SLOTS> slot;
  std::vector<char> work;
  // The client library's blocking factor, read at connect. It is used for descriptors with a
  // negative array size.
  int rowsPerFetch = 1;
  // The last code taken from the client library. noteFailure falls back on it when a failed step
  // left the status at success.
  int32_t lastStatus = 0;
};
AGTState &S() {
  static AGTState state;
  return state;
}

// A CPI variable resolved into addresses.
struct Var {
  int32_t type = 0;
  int16_t length = 0;
  int16_t actual = 0;
  uint8_t *data = nullptr;
  int16_t *indicator = nullptr;
};

// Descriptors hold arena offsets rather than pointers, so each one goes through CPIAt. An
// indicator offset of 0 means the variable has no indicator.
Var resolve(int32_t at) {
  Var v;
  v.type = CPIGet16(at + CPI_V_TYPE);
  v.length = CPIGet16(at + CPI_V_LENGTH);
  v.actual = CPIGet16(at + CPI_V_ACTUAL);
  v.data = CPIAt(CPIGet32(at + CPI_V_DATA), 1);
  int32_t ind = CPIGet32(at + CPI_V_INDICATOR);
  v.indicator = ind ? reinterpret_cast<int16_t *>(CPIAt(ind, 2)) : nullptr;
  return v;
}

struct Vars {
  std::vector<Var> in, out;
  size_t firstKey = 0;  // index of the first array-bound key among the inputs (in.size(): none)
  bool hasLongData = false;  // a TOP's limit, bound before the inputs
  Var longData;
};

// The "?" marks of the statement: the inputs and the long-data variable.
int markCount(const Vars &v) { return int(v.in.size()) + (v.hasLongData ? 1 : 0); }

Vars resolveVariables(int32_t d) {
  Vars v;
  if (int32_t at = CPIGet32(d + CPI_D_LONG_DATA); at != 0 && CPIAt(at, CPI_VARIABLE_SIZE)) {
    v.hasLongData = true;
    v.longData = resolve(at);
  }
  int16_t ni = CPIGet16(d + CPI_D_INPUT_COUNT), no = CPIGet16(d + CPI_D_OUTPUT_COUNT);
  int32_t keys = CPIGet32(d + CPI_D_KEYS);
  // This default is never below in.size(), even when some inputs are skipped, so the test firstKey
  // < in.size() reads as "has array-bound keys".
  v.firstKey = size_t(ni > 0 ? ni : 0);
  for (int i = 0; i < ni; ++i)
    if (int32_t at = CPIVariableAt(d, i, false)) {
      // The position is counted in v.in rather than taken from i, because variables whose offset
      // is 0 are left out and would shift the two apart.
      if (at == keys) v.firstKey = v.in.size();
      v.in.push_back(resolve(at));
    }
  for (int i = 0; i < no; ++i)
    if (int32_t at = CPIVariableAt(d, i, true)) v.out.push_back(resolve(at));
  return v;
}

bool fail(int32_t code) {
  CPISetFailure(code);
  return false;
}

int16_t arraySize(int32_t d) { return CPIGet16(d + CPI_D_ARRAY_SIZE); }
// A negative array size asks for the library's blocking factor, and any other size is used as
// given. A result below 2 means outputs are bound straight to the caller's variables.
int rowsPerFetch(int32_t d) { return arraySize(d) < 0 ? S().rowsPerFetch : arraySize(d); }
// Cursor numbers run from 1 to CPI_CURSOR_SLOTS and map to indexes from 0. Any other number gives
// -1, which callers must test before they index.
int slotOf(int32_t d) {
  int c = CPIGet16(d + CPI_D_CURSOR);
  return c >= 1 && c <= CPI_CURSOR_SLOTS ? c - 1 : -1;
}

// The bytes the client library gives one row of a host variable.
int32_t hostStride(int16_t host, int16_t length) {
  switch (host) {
    case HOST_CHAR:
    case HOST_ALPHA: return length;
    case HOST_VARCHAR:
    // A varying text carries a two-byte count before its characters, so a length of 30 takes 32
    // bytes per row.
    case HOST_VARALPHA: return length + 2;
    case HOST_INT16: return 2;
    case HOST_INT32: return 4;
    case HOST_VASTINT:
    case HOST_DATE:
    case HOST_DOUBLE: return 8;
    default: return 0;
  }
}
// Expects a type already passed through AGTDecodeType. Values of these types are read and copied
// as a two-byte count followed by that many bytes.
bool varying(int t) { return (t >= 4 && t <= 7) || t == 32 || t == 33; }

// A client-library failure handed over (false), or true for success.
bool handOver(int16_t rc, CLIConnection *connection) {
  if (rc == 0) return true;
  AGTTakeClientStatus(connection);
  return false;
}

// Drops the buffer, the column pointers and the counters together. A statement still bound to this
// buffer must not be run afterwards.
void freeArraySlot(int slot) {
  ArraySlot &a = S().slot[size_t(slot)];
  a = ArraySlot();
}

// Works in two passes: the first adds up the offsets, then the buffer is allocated once, then the
// columns are bound. Growing the buffer while binding would leave the earlier columns pointing at
// freed memory.
bool bindOutputArray(int slot, CLIStatement *st, const std::vector<Var> &out, int rows) {
  ArraySlot &a = S().slot[size_t(slot)];
  a = ArraySlot();
  size_t total = 0;
  std::vector<size_t> at;
  for (const Var &v : out) {
    at.push_back(total);
    size_t area = size_t(rows) * size_t(hostStride(AGTHostType(v.type), v.length));
    // The data area is rounded up to an even size so that the int16_t indicators behind it are
    // aligned. Three rows of a 5-byte char take 15 bytes, rounded to 16, plus 6 for indicators, so
    // the next column starts 22 bytes on.
    total += (area + 1) / 2 * 2 + size_t(rows) * 2;
  }
  try {
    a.buffer.assign(total, 0);
  } catch (const std::bad_alloc &) {
    return fail(CPI_ERR_NO_MEMORY);
  }
  for (size_t i = 0; i < out.size(); ++i) {
    const Var &v = out[i];
    int16_t host = AGTHostType(v.type);
    int32_t stride = hostStride(host, v.length);
    size_t area = (size_t(rows) * size_t(stride) + 1) / 2 * 2;
    uint8_t *data = a.buffer.data() + at[i];
    int16_t *ind = reinterpret_cast<int16_t *>(data + area);
    a.columns.push_back({data, ind, stride});
    // Room for indicators is reserved for every column, but the library is told of it only when
    // the caller's variable has one.
    if (!handOver(CLINewHostVariable(st, v.indicator ? ind : nullptr, data, CLI_OUTPUT, host, v.length,
                                      AGTOutputScale(v.type)),
                  st->connection))
      return false;
  }
  return true;
}

// Binds in a fixed order: outputs, then the long-data variable, then the inputs. markCount counts
// the last two groups, so a change here has to agree with the marker numbering.
bool bindVariables(int32_t d, int slot, CLIStatement *st, const Vars &v) {
  int rows = rowsPerFetch(d);
  // Below two rows the library writes directly into the caller's variables. From two rows up it
  // writes into the slot's buffer, and a fetch copies single rows out.
  if (!v.out.empty() && rows < 2) {
    for (const Var &o : v.out)
      if (!handOver(CLINewHostVariable(st, o.indicator, o.data, CLI_OUTPUT, AGTHostType(o.type), o.length,
                                       AGTOutputScale(o.type)),
                    st->connection))
        return false;
  } else if (!v.out.empty() && slot >= 0) {
    if (!bindOutputArray(slot, st, v.out, rows)) return false;
  }
  auto bindInput = [&](const Var &x, uint8_t *data, int16_t *ind) {
    return handOver(CLINewHostVariable(st, ind, data, CLI_INPUT, AGTHostType(x.type), x.length,
                                       AGTInputScale(x.type, ind, data)),
                    st->connection);
  };
  if (v.hasLongData && !bindInput(v.longData, v.longData.data, nullptr)) return false;
  // Array keys are bound element by element: with two key columns and an array size of 3 the order
  // is k0[0], k1[0], k0[1], k1[1], k0[2], k1[2]. The inputs before firstKey are not bound in this
  // case; AGTFetchKey compares them with the buffered rows.
  if (v.firstKey < v.in.size() && arraySize(d) > 0) {
    for (int i = 0; i < arraySize(d); ++i)
      for (size_t k = v.firstKey; k < v.in.size(); ++k) {
        const Var &x = v.in[k];
        if (!bindInput(x, x.data ? x.data + size_t(i) * size_t(x.length) : nullptr, nullptr)) return false;
      }
  } else {
    for (const Var &x : v.in)
      if (!bindInput(x, x.data, x.indicator)) return false;
  }
  return true;
}

// Rewrites date texts in place, in the caller's own memory, because that is the memory bound to
// the statement. It has to run before the statement is executed.
void convertDates(int32_t d, const Vars &v) {
  auto isDate = [](const Var &x) {
    int t = AGTDecodeType(x.type);
    return t == 16 || t == 17;
  };
  // The same test as in bindVariables, so that exactly the bound elements are converted. In the
  // other branch a value whose indicator is not 0 is left alone.
  if (v.firstKey < v.in.size() && arraySize(d) > 0) {
    for (size_t k = v.firstKey; k < v.in.size(); ++k)
      if (isDate(v.in[k]) && v.in[k].data)
        for (int i = 0; i < arraySize(d); ++i) AGTDateTextToNumber(v.in[k].data + size_t(i) * size_t(v.in[k].length));
  } else {
    for (const Var &x : v.in)
      if (isDate(x) && x.data && (!x.indicator || *x.indicator == 0)) AGTDateTextToNumber(x.data);
  }
}

// Works on the caller's variables and not on the slot's buffer, so for buffered rows it must come
// after copyBufferedRow.
void finishOutputs(const Vars &v) {
  for (const Var &o : v.out) AGTFinishOutput(o.type, o.length, o.data, o.indicator);
}

// Moves one buffered row into the caller's variables. The loop stops at the shorter of the two
// lists, so an empty slot copies nothing.
void copyBufferedRow(int slot, int row, const Vars &v) {
  ArraySlot &a = S().slot[size_t(slot)];
  for (size_t i = 0; i < v.out.size() && i < a.columns.size(); ++i) {
    const Var &o = v.out[i];
    const ArraySlot::Column &c = a.columns[i];
    const uint8_t *p = c.data + size_t(row) * size_t(c.stride);
    if (o.data) {
      if (varying(AGTDecodeType(o.type))) {
        int16_t n = 0;
        // Copied rather than read through a pointer, because rows need not be aligned: a varying
        // text of length 5 has a stride of 7, which puts row 1 at an odd offset. Only the count
        // and the counted bytes go to the caller, so a count of 3 copies 5 bytes.
        std::memcpy(&n, p, 2);
        std::memcpy(o.data, p, size_t(n) + 2);
      } else {
        std::memcpy(o.data, p, size_t(c.stride));
      }
    }
    if (o.indicator) *o.indicator = c.indicator[row];
  }
}

// Returns a reference so that AGTRelease can clear the table entry through it. A bad cursor
// number, or a table not yet shared, gives a dummy entry that is reset on each call, so a write to
// it never reaches a later caller.
CLIStatement *&cursorOf(int32_t d) {
  static CLIStatement *none = nullptr;
  int s = slotOf(d);
  none = nullptr;
  return s >= 0 && S().shared ? S().cursor[size_t(s)] : none;
}

// The statement's text or reference: false when neither is usable.
struct Source {
  std::string text;
  std::vector<uint8_t> code;
  bool isCode = false;
};
// Chooses between three forms by the first byte of the procedure area: '+' is followed by
// statement text, '-' by a compiled reference, and anything else means the descriptor's SQL text.
// AGTCreateProcedure writes these markers. The stored length counts the marker, so a length of 21
// holds 20 bytes of reference.
Source sourceOf(int32_t d) {
  Source s;
  int16_t plen = CPIGet16(d + CPI_D_PROC_LENGTH);
  int32_t proc = CPIGet32(d + CPI_D_PROC);
  const uint8_t *p = plen > 0 ? CPIAt(proc, plen) : nullptr;
  if (p && p[0] == '+') {
    s.text = CPITextAt(proc + 1);
    // Changes the descriptor: with the length at 0, a later call on it takes the SQL text instead
    // of the procedure area.
    CPIPut16(d + CPI_D_PROC_LENGTH, 0);
    if (s.text[0] == 's' || s.text[0] == 'S') CPIPut8(d + CPI_D_SELECT, 1);
  } else if (p && p[0] == '-') {
    s.code.assign(p + 1, p + plen);
    s.isCode = true;
  } else {
    s.text = CPITextAt(CPIGet32(d + CPI_D_SQL));
  }
  return s;
}

CLIStatement *newStatement(CLIConnection *k, const Source &s) {
  CLIStatement *st = s.isCode ? CLINewStatement(k, nullptr, s.code.data(), int32_t(s.code.size()))
                              : CLINewStatement(k, s.text.c_str(), nullptr, 0);
  if (!st) AGTTakeClientStatus(k);
  return st;
}

// The converted text of a descriptor's statement text; false on failure.
bool convertText(Source &s, const Vars &v, bool inList, bool markers) {
  // A compiled reference has no text to rewrite, so it passes through unchanged.
  if (s.isCode) return true;
  // The rewriting helpers edit a zero-ended character array in place, so they work on a copy.
  std::vector<char> t(s.text.begin(), s.text.end());
  t.push_back('\0');
  if (!v.out.empty()) AGTStripForClause(t.data());
  if (inList) AGTRewriteInList(t.data());
  if (markers) {
    const char *m = AGTNumberMarkers(t.data(), markCount(v));
    if (!m) return false;
    // The result lives in the shared work buffer, which the next AGTNumberMarkers call overwrites,
    // so it is copied at once.
    s.text = m;
  } else {
    s.text = t.data();
  }
  return true;
}

// Records the last client code only when the status still reads success, so that a more exact
// failure set earlier is kept.
void noteFailure(CLIConnection *k) {
  if (CPIStatusSuccess()) AGTStatusFromClient(S().lastStatus, 0, nullptr);
  (void)k;
}

// Accepts blanks, '!', more blanks, then one of the two command words in any letter case with a
// blank behind it, as in " ! CopyToServer x".
bool isCopyCommand(const char *t) {
  while (*t == ' ') ++t;
  if (*t++ != '!') return false;
  while (*t == ' ') ++t;
  return strncasecmp(t, "copytoserver ", 13) == 0 || strncasecmp(t, "copyfromserver ", 15) == 0;
}

// The six connect values as texts.
bool connectValues(int32_t d, std::string values[AGT_CONNECT_VALUES]) {
  if (CPIGet16(d + CPI_D_INPUT_COUNT) != AGT_CONNECT_VALUES) return fail(AGT_ERR_CONNECT_VALUES);
  for (int i = 0; i < AGT_CONNECT_VALUES; ++i) {
    Var v = resolve(CPIVariableAt(d, i, false));
    std::string t;
    if (v.data && varying(AGTDecodeType(v.type))) {
      int16_t n = 0;
      std::memcpy(&n, v.data, 2);
      // The count is held to the declared length so that the read stays inside the variable. A
      // negative count gives an empty text.
      if (n > v.length) n = v.length;
      if (n > 0) t.assign(reinterpret_cast<const char *>(v.data + 2), size_t(n));
      t = t.c_str();
    } else if (v.data) {
      t.assign(reinterpret_cast<const char *>(v.data), strnlen(reinterpret_cast<const char *>(v.data), size_t(v.length)));
    }
    // A single blank counts as an empty value, while longer runs of blanks are kept here and are
    // left to allBlank in login.
    if (t == " ") t.clear();
    values[i] = t;
  }
  return true;
}

bool allBlank(const std::string &s) { return s.find_first_not_of(' ') == std::string::npos; }

// A quoted string of the agent's language: every byte that is not a letter
// or a digit goes as a backslash and two hexadecimal digits.
std::string quoted(const std::string &s) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "'";
  for (unsigned char c : s) {
    // The ranges are spelled out so that the result does not depend on the locale and every byte
    // above 127 is escaped. For example, "a b" becomes 'a\20b'.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += char(c);
    } else {
      out += '\\';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "'";
}

// A blank user means that no login is sent, which counts as success. A blank password is left out
// of the command.
bool login(CLIConnection *k, const std::string &user, const std::string &password) {
  if (allBlank(user)) return true;
  std::string text = "login " + quoted(user);
  if (!allBlank(password)) text += " " + quoted(password);
  CLIStatement *st = CLINewStatement(k, text.c_str(), nullptr, 0);
  if (!st) return handOver(CLI_NO_MEMORY, k);
  int16_t rc = CLIExecuteText(st);
  if (rc != 0) {
    // Code and class are read before the statement is freed, so that freeing it cannot replace
    // them.
    int16_t code = CLIStatus(), cls = CLIStatusClass();
    CLIFreeStatement(st);
    AGTStatusFromClient(code, cls, nullptr);
    return false;
  }
  CLICloseStatement(st);
  return true;
}

int connectionsOpen() {
  int n = 0;
  for (CLIConnection *k : S().connection) n += k != nullptr;
  return n;
}

// The statements of the client connection leave the cursor table.
void forgetStatementsOf(CLIConnection *k) {
  for (size_t i = 0; i < S().cursor.size(); ++i)
    if (S().cursor[i] && S().cursor[i]->connection == k) {
      // Only the table entry and the row buffer go. The statement object itself is not closed
      // here.
      S().cursor[i] = nullptr;
      freeArraySlot(int(i));
    }
}

CLIConnection *clientOf(const CPICall &c) { return AGTClientConnection(c.connection); }

// A statement operation's common start: the descriptor's cursor statement.
CLIStatement *cursorStatement(const CPICall &c) {
  CLIStatement *st = cursorOf(c.descriptor);
  if (!st) fail(CPI_ERR_BAD_CURSOR);
  return st;
}

// Closes an earlier result so that the next execution starts the query again instead of continuing
// it.
void reopen(CLIStatement *st) {
  int16_t state = CLIStatementState(st);
  if (state == CLI_STATE_CLOSED || state == CLI_STATE_OPEN) CLICloseCursor(st);
}

// Compares a wanted value with one column of a buffered row; the key variable supplies the type.
// Numbers go through memcpy because the row may not be aligned. A missing address on either side
// is no match.
bool sameKey(const Var &key, const Var &input, const uint8_t *row, int32_t stride) {
  int t = AGTDecodeType(key.type);
  const uint8_t *a = input.data;
  if (!a || !row) return false;
  switch (AGTHostType(key.type)) {
    case HOST_INT16: {
      int16_t x, y;
      std::memcpy(&x, a, 2), std::memcpy(&y, row, 2);
      return x == y;
    }
    case HOST_INT32: {
      int32_t x, y;
      std::memcpy(&x, a, 4), std::memcpy(&y, row, 4);
      return x == y;
    }
    case HOST_VASTINT: {
      double x, y;
      std::memcpy(&x, a, 8), std::memcpy(&y, row, 8);
      return x == y;
    }
    case HOST_VARCHAR:
    case HOST_VARALPHA: {
      int16_t x, y;
      std::memcpy(&x, a, 2), std::memcpy(&y, row, 2);
      return x == y && x >= 0 && std::memcmp(a + 2, row + 2, size_t(x)) == 0;
    }
    default: break;
  }
  if (t >= 16 && t <= 27) return std::memcmp(a, row, size_t(stride)) == 0;
  // Other texts are compared up to the first zero byte and without trailing blanks, so "AB  "
  // matches "AB". Each side is bounded by its own width, as the two may differ.
  auto trimmed = [](const uint8_t *p, int32_t n) {
    int32_t len = int32_t(strnlen(reinterpret_cast<const char *>(p), size_t(n)));
    while (len > 0 && p[len - 1] == ' ') --len;
    return std::string(reinterpret_cast<const char *>(p), size_t(len));
  };
  return trimmed(a, input.length) == trimmed(row, stride);
}

}  // namespace

CLIConnection *AGTClientConnection(int index) {
  return index >= 0 && index < CPI_CONNECTIONS ? S().connection[size_t(index)] : nullptr;
}

// Does nothing when the state already exists, so each connect may call it. The allocation that can
// fail comes first, and shared is set last, so a failure leaves the table marked unusable.
bool AGTCreateShared() {
  AGTState &s = S();
  if (s.shared) return true;
  try {
    s.work.assign(AGT_WORK_BUFFER_SIZE, '\0');
  } catch (const std::bad_alloc &) {
    return fail(CPI_ERR_NO_MEMORY);
  }
  s.cursor.fill(nullptr);
  for (size_t i = 0; i < s.slot.size(); ++i) freeArraySlot(int(i));
  s.shared = true;
  return true;
}

void AGTReleaseShared() {
  AGTState &s = S();
  s.cursor.fill(nullptr);
  for (size_t i = 0; i < s.slot.size(); ++i) freeArraySlot(int(i));
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<char>().swap(s.work);
  s.shared = false;
}

int AGTWorkBufferSize() { return int(S().work.size()); }

// Replaces each "?" outside quotes by "!" and its number, so "a=? and b='?'" becomes "a=!1 and
// b='?'". The result points into the shared work buffer and holds only until the next call or
// AGTReleaseShared.
const char *AGTNumberMarkers(const char *text, int inputs) {
  std::vector<char> &w = S().work;
  // The room allows 300 more bytes for each full hundred inputs and 2 for each one left over: 250
  // inputs add 600 + 100 = 700. "!5" is one byte longer than "?", "!12" two and "!123" three.
  size_t need = std::strlen(text) + 1 + size_t(300 * (inputs / 100) + 2 * (inputs % 100));
  if (need > w.size()) {
    try {
      std::vector<char> bigger(need, '\0');
      w.swap(bigger);
    } catch (const std::bad_alloc &) {
      std::vector<char>().swap(w);
      fail(CPI_ERR_NO_MEMORY);
      return nullptr;
    }
  }
  // Markers may still outgrow the estimate (many of them with few inputs):
  // the text is built first and the buffer grown to it.
  std::string out;
  int n = 0;
  for (size_t i = 0; text[i];) {
    if (text[i] == '\'') {
      // A quoted string is copied as it stands, and a quote after a backslash does not end it.
      // Without a closing quote the scan stops at the end of the text.
      size_t j = i + 1;
      while (text[j] && !(text[j] == '\'' && text[j - 1] != '\\')) ++j;
      if (text[j]) ++j;
      out.append(text + i, j - i);
      i = j;
    } else if (text[i] == '?') {
      out += "!" + std::to_string(++n);
      ++i;
    } else {
      out += text[i++];
    }
  }
  if (out.size() + 1 > w.size()) w.resize(out.size() + 1);
  std::memcpy(w.data(), out.c_str(), out.size() + 1);
  return w.data();
}

// Translates a client code into the CPI status. Code 0 leaves the status untouched, three codes
// get their CPI equivalents and others pass unchanged. The success field becomes 2 for a warning
// and 0 otherwise. A not-found status always gets an empty message.
void AGTStatusFromClient(int32_t code, int16_t cls, const char *text) {
  if (code == 0) return;
  bool dropText = false;
  if (code == EC_DEADLOCK) code = CPI_DEADLOCK;
  else if (code == EC_RECORD_REFUSED) code = CPI_DUPLICATE;
  else if (code == -CLI_NOT_FOUND) code = CPI_NOT_FOUND, dropText = true;
  CPISetStatusCode(code);
  CPIPut8(int32_t(CPI_STATUS_AT) + int32_t(CPI_ST_SUCCESS), cls == CLI_CLASS_WARNING ? 2 : 0);
  CPISetStatusMessage(text && !dropText ? text : "");
}

void AGTTakeClientStatus(CLIConnection *connection) {
  char buffer[kCLIErrorTextSize];
  const char *text = CLIErrorText(connection, buffer, sizeof buffer);
  int16_t cls = CLIStatusClass();
  int16_t code = CLIStatus();
  S().lastStatus = code;
  AGTStatusFromClient(code, cls, text);
}

void AGTConnect(const CPICall &c) {
  std::string v[AGT_CONNECT_VALUES];
  if (!connectValues(c.descriptor, v)) return;
  // Read before the new connection is entered, since a failed connect may release the shared state
  // only when no other connection is using it.
  bool first = connectionsOpen() == 0;
  if (!AGTCreateShared()) return;
  CLIConnection *k = CLIConnect(v[5].c_str(), v[0].c_str(), v[4].c_str());
  if (!k) {
    CPISetFailure(AGT_CONNECT_FAILED);
    CPISetStatusMessage(AGT_CONNECT_FAILED_TEXT);
    if (first) AGTReleaseShared();
    return;
  }
  S().connection[size_t(c.connection)] = k;
  CLIBlockingFactor(0, &S().rowsPerFetch);
  // login has already recorded the failure, so only the connection, its table entry and the
  // message are cleared here.
  if (!login(k, v[2], v[3])) {
    CLIDisconnect(k);
    S().connection[size_t(c.connection)] = nullptr;
    CPISetStatusMessage("");
    if (first) AGTReleaseShared();
  }
}

void AGTDisconnect(const CPICall &c) {
  CLIConnection *k = clientOf(c);
  if (!k) return;
  // Must come before CLIDisconnect, because it reads the connection out of each statement in the
  // table.
  forgetStatementsOf(k);
  S().connection[size_t(c.connection)] = nullptr;
  if (connectionsOpen() == 0) AGTReleaseShared();
  // The connection is gone whatever the remote side does; only a request
  // that could not be built is reported (a dead remote agent is not).
  int16_t rc = CLIDisconnect(k);
  if (rc == CLI_MESSAGE_FAILED) {
    CPISetFailure(rc);
    const char *text = CLILibraryText(rc);
    CPISetStatusMessage(text ? text : "");
  }
}

// Builds and binds the statement for the descriptor's cursor without running it; AGTFetch,
// AGTFetchKey or AGTExecute does that later. The text is converted before the statement is
// created, as the library receives the finished text.
void AGTPrepare(const CPICall &c) {
  CLIConnection *k = clientOf(c);
  int slot = slotOf(c.descriptor);
  if (!k || slot < 0 || !S().shared) return (void)fail(CPI_ERR_BAD_CURSOR);
  Source src = sourceOf(c.descriptor);
  Vars v = resolveVariables(c.descriptor);
  if (!convertText(src, v, !v.out.empty() && arraySize(c.descriptor) > 0, true)) return;
  CLIStatement *st = newStatement(k, src);
  if (!st) return;
  S().cursor[size_t(slot)] = st;
  // A half-bound statement must not stay in the table, where later operations would find it, so
  // the statement, its entry and its row buffer are all removed.
  if (!bindVariables(c.descriptor, slot, st, v)) {
    CLIFreeStatement(st);
    S().cursor[size_t(slot)] = nullptr;
    freeArraySlot(slot);
    noteFailure(k);
  }
}

void AGTOpenCursor(const CPICall &c) {
  CLIStatement *st = cursorOf(c.descriptor);
  if (!st) return;
  reopen(st);
  ArraySlot &a = S().slot[size_t(slotOf(c.descriptor))];
  // With no rows left, the next buffered AGTFetch makes a new round trip instead of handing out
  // rows of the earlier result.
  a.left = 0;
  a.next = 0;
}

void AGTFetch(const CPICall &c) {
  CLIStatement *st = cursorStatement(c);
  if (!st) return;
  int slot = slotOf(c.descriptor);
  Vars v = resolveVariables(c.descriptor);
  // With a negative array size, several rows come per round trip and each call hands out one. If a
  // trip brings 3 rows, three calls are served from it and the fourth goes to the server again.
  // Dates are converted only when a trip is made.
  if (arraySize(c.descriptor) < 0 && S().rowsPerFetch > 1) {
    ArraySlot &a = S().slot[size_t(slot)];
    if (a.left <= 0) {
      convertDates(c.descriptor, v);
      if (!handOver(CLIExecute(st, S().rowsPerFetch), st->connection)) return CPISetStatusRows(0);
      a.rows = a.left = CLIRowCount(st);
      a.next = 0;
      // A run that succeeds but brings no rows is turned into a not-found status here.
      if (a.left <= 0) {
        AGTStatusFromClient(-CLI_NOT_FOUND, CLI_CLASS_FAILURE, nullptr);
        return CPISetStatusRows(0);
      }
    }
    copyBufferedRow(slot, a.next, v);
    CPISetStatusRows(1);
    ++a.next;
    --a.left;
  } else {
    convertDates(c.descriptor, v);
    if (!handOver(CLIExecute(st, 1), st->connection)) return CPISetStatusRows(0);
    CPISetStatusRows(CLIRowCount(st));
  }
  finishOutputs(v);
}

// With an array size below 2 this is a plain one-row fetch. Otherwise the rows for the whole key
// array are fetched once, and each call then searches them for the row that matches its own key
// values.
void AGTFetchKey(const CPICall &c) {
  CLIStatement *st = cursorStatement(c);
  if (!st) return;
  reopen(st);
  int slot = slotOf(c.descriptor);
  Vars v = resolveVariables(c.descriptor);
  int n = arraySize(c.descriptor);
  if (n < 2) {
    convertDates(c.descriptor, v);
    if (!handOver(CLIExecute(st, 1), st->connection)) return CPISetStatusRows(0);
    CPISetStatusRows(CLIRowCount(st));
    return finishOutputs(v);
  }
  ArraySlot &a = S().slot[size_t(slot)];
  // A positive value marks a key array that still has to be run. Setting it to 0 makes the
  // following calls search the buffered rows only.
  if (CPIGet16(c.descriptor + CPI_D_SAVED_ROWS) > 0) {
    CPIPut16(c.descriptor + CPI_D_SAVED_ROWS, 0);
    convertDates(c.descriptor, v);
    if (!handOver(CLIExecute(st, n), st->connection)) return CPISetStatusRows(0);
    a.rows = CLIRowCount(st);
    a.next = 0;
  }
  int found = -1;
  for (int r = 0; r < a.rows && found < 0; ++r) {
    bool all = true;
    for (size_t j = 0; j < v.firstKey && all; ++j) {
      // Inputs before firstKey hold the wanted values, and those from firstKey on describe the
      // keys in the same order. With firstKey 2, input 0 pairs with input 2 and input 1 with input
      // 3.
      size_t key = v.firstKey + j;
      if (key >= v.in.size()) break;
      // For a key variable, actual holds the zero-based output column that carries the key. A
      // number outside the bound columns makes the row fail to match.
      int col = v.in[key].actual;
      if (col < 0 || size_t(col) >= a.columns.size()) {
        all = false;
        break;
      }
      const ArraySlot::Column &k = a.columns[size_t(col)];
      all = sameKey(v.in[key], v.in[j], k.data + size_t(r) * size_t(k.stride), k.stride);
    }
    if (all) found = r;
  }
  if (found < 0) {
    AGTStatusFromClient(-CLI_NOT_FOUND, CLI_CLASS_FAILURE, AGT_KEY_NOT_FOUND_TEXT);
    return CPISetStatusRows(0);
  }
  copyBufferedRow(slot, found, v);
  CPISetStatusRows(1);
  ++a.next;
  finishOutputs(v);
}

void AGTExecute(const CPICall &c) {
  CLIStatement *st = cursorStatement(c);
  if (!st) return;
  reopen(st);
  Vars v = resolveVariables(c.descriptor);
  convertDates(c.descriptor, v);
  if (!handOver(CLIExecuteText(st), st->connection)) return;
  CPISetStatusRows(CLIRowCount(st));
}

// Runs a statement once without entering it in the cursor table, hence the slot of -1 when
// binding. It is freed on failure and closed on success, so nothing remains after the call.
void AGTExecuteImmediate(const CPICall &c) {
  CLIConnection *k = clientOf(c);
  if (!k) return (void)fail(CPI_ERR_BAD_CONNECTION);
  Source src = sourceOf(c.descriptor);
  Vars v = resolveVariables(c.descriptor);
  // A copy command is recognised only when there are no variables at all, and it goes to the
  // library with its text unconverted.
  if (!src.isCode && markCount(v) == 0 && v.out.empty() && isCopyCommand(src.text.c_str())) {
    CLIStatement *st = newStatement(k, src);
    if (!st) return;
    CLICopyCommand(st);
    handOver(k->statusCode, k);
    CLIFreeStatement(st);
    return;
  }
  if (!convertText(src, v, false, markCount(v) > 0)) return;
  CLIStatement *st = newStatement(k, src);
  if (!st) return;
  bool ok = bindVariables(c.descriptor, -1, st, v);
  if (ok) {
    convertDates(c.descriptor, v);
    ok = handOver(CLIExecuteText(st), k);
  }
  if (!ok) {
    noteFailure(k);
    CLIFreeStatement(st);
    return;
  }
  // The row count is read while the statement still exists.
  CPISetStatusRows(CLIRowCount(st));
  CLICloseStatement(st);
}

void AGTRelease(const CPICall &c) {
  // Taken by reference so that setting st to null below clears the table entry itself.
  CLIStatement *&st = cursorOf(c.descriptor);
  if (st) CLICloseStatement(st);
  st = nullptr;
  int slot = slotOf(c.descriptor);
  // The same limit as in bindVariables: a row buffer exists only when more than one row comes per
  // fetch. It is freed after the statement bound to it is closed.
  if (slot >= 0 && rowsPerFetch(c.descriptor) > 1) freeArraySlot(slot);
}

void AGTBegin(const CPICall &c) {
  if (CLIConnection *k = clientOf(c)) handOver(CLIBeginTransaction(k, c.mode == CPI_BEGIN_MODE ? CLI_TRANS_UPDATE : CLI_TRANS_READ_ONLY), k);
}
void AGTCommit(const CPICall &c) {
  if (CLIConnection *k = clientOf(c)) handOver(CLICommit(k), k);
}
void AGTRollback(const CPICall &c) {
  if (CLIConnection *k = clientOf(c)) handOver(CLIRollback(k), k);
}

void AGTOpenProcedureArea(const CPICall &c) {
  if (CLIConnection *k = clientOf(c)) handOver(CLIOpenCompileArea(k, CPIInputText(c.descriptor, 0)), k);
}
void AGTCloseProcedureArea(const CPICall &c) {
  if (CLIConnection *k = clientOf(c)) handOver(CLICloseCompileArea(k), k);
}

// Stores a statement in the arena for sourceOf to read back. It is kept as text behind '+' when
// the descriptor has its FOR field set or already has a procedure length; otherwise the server
// compiles it and the reference is kept behind '-'.
void AGTCreateProcedure(const CPICall &c) {
  CLIConnection *k = clientOf(c);
  if (!k) return (void)fail(CPI_ERR_BAD_CONNECTION);
  int32_t d = c.descriptor;
  int32_t at = CPIUsedOffset();
  Vars v = resolveVariables(d);
  std::vector<char> t;
  std::string text = CPITextAt(CPIGet32(d + CPI_D_SQL));
  t.assign(text.begin(), text.end());
  t.push_back('\0');
  if (!v.out.empty() && arraySize(d) >= 0) AGTRewriteInList(t.data());
  std::vector<uint8_t> data;
  char marker = '+';
  if (CPIGet8(d + CPI_D_FOR) || CPIGet16(d + CPI_D_PROC_LENGTH) != 0) {
    // The closing zero byte is stored too, because sourceOf reads this form back as a zero-ended
    // text.
    data.assign(t.begin(), t.end());
  } else {
    const char *sent = t.data();
    if (markCount(v) > 0 && !(sent = AGTNumberMarkers(t.data(), markCount(v)))) return;
    CLIStatement *st = CLINewStatement(k, sent, nullptr, 0);
    if (!st) return (void)handOver(CLI_NO_MEMORY, k);
    bool ok = markCount(v) == 0 || bindVariables(d, -1, st, v);
    const uint8_t *reference = nullptr;
    int16_t length = 0;
    if (ok) ok = handOver(CLICompile(st, &reference, &length), k);
    if (!ok) {
      CLIFreeStatement(st);
      return;
    }
    // Copied before the statement is closed, since the reference may belong to it.
    data.assign(reference, reference + length);
    marker = '-';
    CLICloseStatement(st);
  }
  // The layout is a two-byte length, the marker, then the data. With at = 800 and 20 data bytes,
  // end is 823, the length is 21 because it counts the marker, and the descriptor points at 802.
  int32_t end = at + 3 + int32_t(data.size());
  // Added up in 64 bits so that a large size cannot wrap round and pass the test.
  if (int64_t(CPIArenaSize()) < int64_t(at) + int64_t(data.size()) + 4) return (void)fail(AGT_ERR_PROCEDURE_ROOM);
  uint8_t *p = CPIAt(at, end - at);
  if (!p) return (void)fail(AGT_ERR_PROCEDURE_ROOM);
  int16_t length = int16_t(data.size() + 1);
  CPIPut16(at, length);
  p[2] = uint8_t(marker);
  std::memcpy(p + 3, data.data(), data.size());
  CPIPut32(d + CPI_D_PROC, at + 2);
  CPIPut16(d + CPI_D_PROC_LENGTH, length);
  CPIState &s = CPI();
  // Rounded up to a multiple of 8, so 823 becomes 824 and the next entry starts aligned. The value
  // is kept both in the state and in the arena and must be the same in both.
  s.used = (end + 7) / 8 * 8;
  CPIPut32(CPI_ARENA_USED_AT, s.used);
}

void AGTInstall() {
  CPIBackEnd &b = CPIAgentBackEnd();
  b.op[CPI_OP_CONNECT] = AGTConnect;
  b.op[CPI_OP_DISCONNECT] = AGTDisconnect;
  b.op[CPI_OP_PREPARE] = AGTPrepare;
  b.op[CPI_OP_OPEN] = AGTOpenCursor;
  b.op[CPI_OP_FETCH] = AGTFetch;
  // Closing does nothing, so the statement stays prepared; reopen ends the old result when the
  // cursor is next used, and AGTRelease closes the statement.
  b.op[CPI_OP_CLOSE] = [](const CPICall &) {};
  b.op[CPI_OP_RELEASE] = AGTRelease;
  b.op[CPI_OP_FETCH_KEY] = AGTFetchKey;
  b.op[CPI_OP_EXECUTE] = AGTExecute;
  b.op[CPI_OP_EXEC_IMMEDIATE] = AGTExecuteImmediate;
  b.op[CPI_OP_BEGIN] = AGTBegin;
  b.op[CPI_OP_COMMIT] = AGTCommit;
  b.op[CPI_OP_ROLLBACK] = AGTRollback;
  b.op[CPI_OP_OPEN_AREA] = AGTOpenProcedureArea;
  b.op[CPI_OP_CREATE_PROCEDURE] = AGTCreateProcedure;
  b.op[CPI_OP_CLOSE_AREA] = AGTCloseProcedureArea;
}
