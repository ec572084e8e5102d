// Values between the arena's variables and the JDBC module's messages: the
// inputs, outputs and key-rows sections of the requests, and the values of
// fetch, keyed-fetch and execute-immediate replies (see jdb_values.h).
#include "sqlgateway/jdbc/jdb_values.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/jdbc/jdb_datemap.h"

namespace {

// Turns the statement variables held in the arena into request sections and reads reply rows back
// into them. The section writers resolve a descriptor's variables into Var records, put out a
// marker, a count and the type codes, and then encode the values by variable class. The reading
// side goes by the same classes: one pass only measures a row, and a second pass from the same
// position writes the variables. Variables are held as arena offsets, and CPIAt turns an offset
// into a pointer just before bytes are touched.
enum : int16_t { MARK_END = 0, MARK_INPUTS = 1, MARK_KEY_ROWS = 3, MARK_OUTPUTS = 4 };
// The most array key variables one statement has (one per key column).
constexpr size_t CPI_MAX_KEY_VARIABLES = 64;

// A code above CPI_TYPE_SCALE has its base type in the quotient, and the remainder is dropped: 2 *
// CPI_TYPE_SCALE + 1 gives 2. A code up to and including the scale is its own base type.
int baseType(int16_t code) { return code > CPI_TYPE_SCALE ? code / CPI_TYPE_SCALE : code; }

// A variable of the descriptor, resolved.
struct Var {
  int32_t at = 0;        // the variable descriptor
  int16_t type = 0;      // its type code as given
  // Selects the encoding in every switch below. A class the switches do not list passes as a
  // success without any value bytes.
  int kind = -1;         // its class
  int16_t length = 0;    // declared length
  int32_t data = 0;      // data offset
  int32_t indicator = 0; // indicator offset, 0 none
};

// Takes a snapshot of the descriptor's fields. The offset itself is kept as well, because date
// mapping and the key rows go back to the descriptor.
Var resolve(int32_t at) {
  Var v;
  v.at = at;
  v.type = CPIGet16(at + CPI_V_TYPE);
  v.kind = CPITypeClass(v.type);
  v.length = CPIGet16(at + CPI_V_LENGTH);
  v.data = CPIGet32(at + CPI_V_DATA);
  v.indicator = CPIGet32(at + CPI_V_INDICATOR);
  return v;
}

std::vector<Var> variables(int32_t d, bool output) {
  std::vector<Var> out;
  int16_t n = CPIGet16(d + (output ? CPI_D_OUTPUT_COUNT : CPI_D_INPUT_COUNT));
  // A variable without an offset is left out, so the list may be shorter than the descriptor's
  // count. The sections therefore count the list and not the descriptor.
  for (int i = 0; i < n; ++i)
    if (int32_t at = CPIVariableAt(d, i, output)) out.push_back(resolve(at));
  return out;
}

// The bytes of a text without trailing blanks, at least one.
int32_t trimmed(const uint8_t *p, int32_t n) {
  while (n > 1 && p[n - 1] == ' ') --n;
  // Four blanks come back as 1, while a length of 0 stays 0, since the loop only ever shortens.
  return n;
}

// The length prefix is an int16, so a text above 32767 bytes fails the request instead of being
// cut. A null pointer is sent as an empty text.
bool putBytes(MessageBuffer &m, const uint8_t *p, int32_t n) {
  if (n < 0 || n > INT16_MAX) return false;
  if (!p) n = 0;
  return MsgPutString(m, p, int16_t(n));
}

// A length-prefixed text at data: without trailing blanks, one blank for an
// empty or all-blank text.
bool putCounted(MessageBuffer &m, int32_t data, int16_t declared) {
  // The stored count is held within the declared length: with 10 declared, a count of 12 becomes
  // 10 and -1 becomes 0. The upper bound is raised to 0 first because std::clamp needs its bounds
  // in order.
  int16_t n = std::clamp<int16_t>(CPIGet16(data), 0, std::max<int16_t>(declared, 0));
  const uint8_t *p = CPIAt(data + 2, std::max<int16_t>(n, 1));
  if (!p || n == 0) return MsgPutString(m, " ", 1);
  return putBytes(m, p, trimmed(p, n));
}

// How a class 1 or 2 value is measured.
enum class TextLength { Declared, Input, Output };

// Declared takes the full length. Input stops at the first NUL for base types up to 3, 28 and 29,
// and Output does so for 2, 3, 30 and 31; other base types keep the declared length. The search is
// bounded by the declared length, so a text without a NUL is not overrun.
int32_t textLength(const Var &v, const uint8_t *p, TextLength how) {
  int32_t declared = std::max<int16_t>(v.length, 0);
  int t = baseType(v.type);
  switch (how) {
    case TextLength::Declared: return declared;
    case TextLength::Input:
      if (t == 30 || t == 31) return declared;
      if (t <= 3 || t == 28 || t == 29) {
        int32_t n = int32_t(strnlen(reinterpret_cast<const char *>(p), size_t(declared)));
        // With 5 declared and "AB " before the NUL, base type 1 gives 2 and base type 2 gives 3,
        // because types 2 and 3 keep their trailing blanks on input.
        return t == 2 || t == 3 ? n : trimmed(p, n);
      }
      return declared;
    case TextLength::Output:
      if (t == 2 || t == 3 || t == 30 || t == 31)
        return trimmed(p, int32_t(strnlen(reinterpret_cast<const char *>(p), size_t(declared))));
      return declared;
  }
  return declared;
}

// One value of a variable (no null flag) at the data offset.
bool putValue(MessageBuffer &m, const Var &v, int32_t data, TextLength how) {
  switch (v.kind) {
    case 1:
    case 2: {
      const uint8_t *p = CPIAt(data, std::max<int16_t>(v.length, 1));
      if (!p) return false;
      return putBytes(m, p, textLength(v, p, how));
    }
    case 3:
    case 4: return putCounted(m, data, v.length);
    case 5: return MsgPutInt16(m, CPIGet16(data));
    case 6: return MsgPutInt32(m, CPIGet32(data));
    case 7: {
      const uint8_t *p = CPIAt(data, 8);
      double d = 0;
      // Copied bytewise because the arena offset need not be aligned for a double.
      if (p) std::memcpy(&d, p, 8);
      return p && MsgPutDouble(m, d);
    }
    case 8: {
      const uint8_t *p = CPIAt(data, std::max<int16_t>(v.length, 1));
      return p && MsgPutChar(m, p, v.length);
    }
    case 10: {
      // The bytes begin four after the data offset; readValue keeps the received length in those
      // four.
      const uint8_t *p = CPIAt(data + 4, std::max<int16_t>(v.length, 1));
      return p && MsgPutInt32(m, v.length) && MsgPutChar(m, p, v.length);
    }
    default: return true;
  }
}

// Only -1 in the indicator means null; a variable without an indicator is never null.
bool isNull(const Var &v) { return v.indicator && CPIGet16(v.indicator) == -1; }

bool putTypes(MessageBuffer &m, int16_t marker, const std::vector<Var> &vars) {
  if (!MsgPutInt16(m, marker) || !MsgPutInt16(m, int16_t(vars.size()))) return false;
  for (const Var &v : vars)
    if (!MsgPutInt16(m, v.type)) return false;
  return true;
}

// All type codes go out before the first value, so types and values must be walked in the same
// list order. An empty list writes nothing, not even the marker.
bool putSection(MessageBuffer &m, int16_t marker, const std::vector<Var> &vars, bool values, TextLength how) {
  if (vars.empty()) return true;
  if (!putTypes(m, marker, vars)) return false;
  if (!values) return true;
  for (const Var &v : vars) {
    // The mapping works on the variable in the arena and has to come first: the null check and the
    // value below then both see the mapped variable.
    if (v.kind == 8 && !JDBDateMap().empty()) JDBDateToServer(v.at);
    bool null = isNull(v);
    uint8_t flag = null ? 1 : 0;
    if (!MsgPutChar(m, &flag, 1)) return false;
    if (!null && !putValue(m, v, v.data, how)) return false;
  }
  return true;
}

// A value of one key row: texts as declared length - 1 bytes.
bool putKeyValue(MessageBuffer &m, const Var &v, int32_t element) {
  switch (v.kind) {
    case 1:
    case 2: {
      // The last declared byte is not sent: a length of 11 gives 10 bytes, and lengths 0 and 1
      // give none. Blanks stay, unlike in the trimmed inputs.
      int32_t n = std::max<int16_t>(v.length - 1, 0);
      const uint8_t *p = CPIAt(element, std::max<int32_t>(n, 1));
      return p && putBytes(m, p, n);
    }
    case 8: {
      int32_t n = std::max<int16_t>(v.length - 1, 0);
      const uint8_t *p = CPIAt(element, std::max<int32_t>(n, 1));
      return p && MsgPutChar(m, p, n);
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: return putValue(m, v, element, TextLength::Declared);
    default: return true;
  }
}

}  // namespace

bool JDBPutInputs(MessageBuffer &m, int32_t descriptor, bool values, bool trim) {
  // The long-data variable, if there is one, joins this list at the front, so it is counted in the
  // section and makes the section appear even when there are no other inputs.
  std::vector<Var> inputs = variables(descriptor, false);
  // A TOP's limit stands before every other mark of the text.
  if (int32_t longData = CPIGet32(descriptor + CPI_D_LONG_DATA); longData != 0 && CPIAt(longData, CPI_VARIABLE_SIZE))
    inputs.insert(inputs.begin(), resolve(longData));
  return putSection(m, MARK_INPUTS, inputs, values, trim ? TextLength::Input : TextLength::Declared);
}

bool JDBPutOutputs(MessageBuffer &m, int32_t descriptor, bool values) {
  return putSection(m, MARK_OUTPUTS, variables(descriptor, true), values, TextLength::Output);
}

// Unlike putSection, this writes its marker, variable count and row count even when the list is
// empty.
bool JDBPutKeyRows(MessageBuffer &m, int32_t descriptor) {
  std::vector<Var> vars = variables(descriptor, false);
  // The key rows are the elements of the array key variables: the last
  // inputs, or (where the inputs do not count them) the variables from the
  // first one on, up to where the data of the variables begins.
  if (int32_t keys = CPIGet32(descriptor + CPI_D_KEYS); keys != 0) {
    auto first = std::find_if(vars.begin(), vars.end(), [&](const Var &v) { return v.at == keys; });
    if (first != vars.end()) {
      // Everything before the first key variable is an ordinary input and has no place in the
      // rows.
      vars.erase(vars.begin(), first);
    } else {
      // The walk over adjacent descriptors ends at the lowest data offset above the first key. If
      // that lies three descriptor sizes further on, three variables are taken; a remainder
      // smaller than a descriptor is not read. When no data lies above, CPI_MAX_KEY_VARIABLES ends
      // the walk.
      int32_t end = INT32_MAX;
      for (bool output : {false, true})
        for (const Var &v : variables(descriptor, output))
          if (v.data > keys) end = std::min(end, v.data);
      vars.clear();
      for (int32_t at = keys; at + CPI_VARIABLE_SIZE <= end && vars.size() < CPI_MAX_KEY_VARIABLES;
           at += CPI_VARIABLE_SIZE)
        vars.push_back(resolve(at));
    }
  }
  int16_t rows = CPIGet16(descriptor + CPI_D_SAVED_ROWS);
  if (!MsgPutInt16(m, MARK_KEY_ROWS) || !MsgPutInt16(m, int16_t(vars.size()))) return false;
  for (const Var &v : vars)
    if (!MsgPutInt16(m, v.type) || !MsgPutInt16(m, CPIGet16(v.at + CPI_V_ACTUAL))) return false;
  if (!MsgPutInt16(m, rows)) return false;
  // Rows are the outer loop, though each variable stores its elements together. The declared
  // length is the stride for every class: with length 11, the third row is read at data + 22.
  for (int j = 0; j < rows; ++j)
    for (const Var &v : vars)
      if (!putKeyValue(m, v, v.data + j * int32_t(v.length))) return false;
  return true;
}

bool JDBPutEnd(MessageBuffer &m) { return MsgPutInt16(m, MARK_END); }

namespace {

// Reads one output value into its variable; false when the reply is short
// or the value does not fit.
bool readValue(MessageBuffer &m, const Var &v) {
  uint8_t flag = 0;
  if (!MsgGetChar(m, 1, &flag)) return false;
  // Written for both outcomes, so that a null from an earlier row does not linger.
  if (v.indicator) CPIPut16(v.indicator, flag == 1 ? -1 : 0);
  // No bytes follow a null flag; the data area keeps its former content.
  if (flag == 1) return true;
  int16_t declared = std::max<int16_t>(v.length, 0);
  switch (v.kind) {
    case 1:
    case 2:
    case 3:
    case 4: {
      int16_t n = 0;
      const uint8_t *bytes = nullptr;
      if (!MsgGetInt16(m, &n) || n < 0 || !MsgGetpChar(m, n, &bytes)) return false;
      bool counted = v.kind >= 3;
      // A counted text has its count in two bytes ahead of the characters, and a fixed text needs
      // one byte more for the closing NUL.
      uint8_t *p = CPIAt(v.data + (counted ? 2 : 0), declared + (counted ? 0 : 1));
      // The value has already been taken from the message, so the next variable still starts at
      // the right place.
      if (!p) return true;
      // The count becomes the declared length because the padding counts too: "AB" with 5 declared
      // is stored as count 5 and "AB" with three blanks. A longer text is cut without an error.
      if (counted) CPIPut16(v.data, declared);
      std::memset(p, ' ', size_t(declared));
      std::memcpy(p, bytes, size_t(std::min<int16_t>(n, declared)));
      if (!counted) p[declared] = '\0';
      return true;
    }
    case 5: {
      int16_t x = 0;
      if (!MsgGetInt16(m, &x)) return false;
      CPIPut16(v.data, x);
      return true;
    }
    case 6: {
      int32_t x = 0;
      if (!MsgGetInt32(m, &x)) return false;
      CPIPut32(v.data, x);
      return true;
    }
    case 7: {
      double x = 0;
      if (!MsgGetDouble(m, &x)) return false;
      if (uint8_t *p = CPIAt(v.data, 8)) std::memcpy(p, &x, 8);
      return true;
    }
    case 8: {
      const uint8_t *bytes = nullptr;
      // This class has no length prefix, so the declared length alone says how many bytes belong
      // to the value.
      if (!MsgGetpChar(m, declared, &bytes)) return false;
      if (uint8_t *p = CPIAt(v.data, declared + 1)) {
        std::memcpy(p, bytes, size_t(declared));
        p[declared] = '\0';
      }
      // Has to follow the copy, since the mapping finds the value through the variable's
      // descriptor.
      if (!JDBDateMap().empty()) JDBDateFromServer(v.at);
      return true;
    }
    case 10: {
      int32_t n = 0;
      const uint8_t *bytes = nullptr;
      // A longer value is refused here and not cut as texts are.
      if (!MsgGetInt32(m, &n) || n < 0 || n > declared || !MsgGetpChar(m, n, &bytes)) return false;
      CPIPut32(v.data, n);
      if (uint8_t *p = CPIAt(v.data + 4, std::max<int32_t>(n, 1))) std::memcpy(p, bytes, size_t(n));
      return true;
    }
    default: return true;
  }
}

// Stops at the first failure with the earlier variables already written, which is why the row is
// measured before this runs.
bool readOutputs(MessageBuffer &m, int32_t descriptor) {
  for (const Var &v : variables(descriptor, true))
    if (!readValue(m, v)) return false;
  return true;
}

}  // namespace

// Has to consume exactly the bytes readValue consumes for each class. A change to one encoding
// must be made in both, or the measured row and the row read drift apart.
bool JDBSkipOutputs(MessageBuffer &m, int32_t descriptor) {
  for (const Var &v : variables(descriptor, true)) {
    uint8_t flag = 0;
    if (!MsgGetChar(m, 1, &flag)) return false;
    if (flag == 1) continue;
    const uint8_t *bytes = nullptr;
    int16_t n16 = 0;
    int32_t n32 = 0;
    switch (v.kind) {
      case 1:
      case 2:
      case 3:
      case 4:
        if (!MsgGetInt16(m, &n16) || n16 < 0 || !MsgGetpChar(m, n16, &bytes)) return false;
        break;
      case 5:
        if (!MsgGetpChar(m, 2, &bytes)) return false;
        break;
      case 6:
        if (!MsgGetpChar(m, 4, &bytes)) return false;
        break;
      case 7:
        if (!MsgGetpChar(m, 8, &bytes)) return false;
        break;
      case 8:
        if (!MsgGetpChar(m, std::max<int16_t>(v.length, 0), &bytes)) return false;
        break;
      case 10:
        if (!MsgGetInt32(m, &n32) || n32 < 0 || n32 > v.length || !MsgGetpChar(m, n32, &bytes)) return false;
        break;
      default: break;
    }
  }
  return true;
}

bool JDBReadOutputsChecked(MessageBuffer &m, int32_t descriptor) {
  int32_t start = m.position;
  if (!JDBSkipOutputs(m, descriptor)) return false;
  // Back to the row's first flag, so that the writing pass reads the same bytes again.
  m.position = start;
  return readOutputs(m, descriptor);
}
