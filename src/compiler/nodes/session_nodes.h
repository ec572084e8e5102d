// The small statement nodes of the session: the cursor statements NEXT,
// PREVIOUS, TOP and BOTTOM (codes 50 to 53), the transaction words (56 to
// 58), the start-up statements (55 output file, 100 form start-up, 120
// window start-up), the end of session (90, a bare StmtNode {90, 511}) and
// the output list (17).
//
// Cursor, 8 bytes plus the name: 0 code | 2 next 511 | 4 count expression
//   (511 none) | 6 set name, NUL and pad
// Transaction, 6 bytes: 0 code | 2 next 511 | 4 operand (56: 1 for BEGIN
//   WORK, else the operand of TRANSACTION; 57 and 58: 0)
// Output file (55) and form start-up (100), 260 bytes: 0 code | 2 next 511 |
//   4 the terminal name, at most 255 characters and a NUL in 256 bytes;
//   the form run time answers the virtual screen's size in the eleventh
//   and twelfth words (20 rows, 22 columns) of the 100 node
// Window start-up (120), 24 bytes: 0 code | 2 next 511 | 20 rows |
//   22 columns
// System statements (91), 10 bytes: 0 code | 2 text expression (HELP
//   without text: a one-blank text) | 4 kind word: low byte 0 SYSTEM,
//   1 SYSTEM RESET, 2 SYSTEM CLOSE, 63 SLEEP, 64 GRAPH, 65 HELP; bit 0x100
//   the number 28 was written, bit 0x200 BACKGROUND | 6..9 zero
// EDIT (68), 10 bytes plus the path: 0 code | 2 next 511 | 4 directory
//   number | 6 BACKGROUND operand (1 given, 0 not) | 8 the program's path,
//   NUL and pad
// PRINT (66), 268 bytes: 0 code | 2 next 511 | 4 path, 256 bytes (a
//   Document's path, else zero) | 260 int32 object id | 264 uint8 object
//   kind | 265..267 zero
// CONNECT (92) and DISCONNECT (93), 8 bytes: 0 code | 2 next 511 | 4 server
//   alias expression | 6 the server statement holding the six connect texts
//   as its inputs (92; 511 for 93)
// REMOTEEXEC with a text (94), 8 bytes: 0 code | 2 next 511 | 4 server
//   alias expression | 6 text expression
// REMOTEEXEC with a procedure (95), 12 bytes: 0 code | 2 next 511 | 4 server
//   alias expression | 6 the call text: a text constant holding the
//   procedure's name as written | 8 the arguments, an n-ary list of kind
//   241 in the order written (511 none) | 10 the pending names of the
//   USING list (511 none)
// Output list (17), 8 bytes: 0 code 17 | 2 set-evaluation plan (511 when no
//   expression refers to a field) | 4 chain of output columns | 6 line-end flag
//   (1 normally, 0 for a line ended by ";")
#pragma once
#include <cstdint>
#include <string>

#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/tree_pool.h"

struct ConnectNode {
  static constexpr int kSize = 8;
  static constexpr int kCode = 0, kNext = 2, kAlias = 4, kStatement = 6;
  int16_t code = XS_CONNECT;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle alias = TR_NULL_HANDLE;
  TreePoolHandle statement = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ConnectNode &out);  // codes 92 and 93
  void encode(uint8_t *p) const;
};

struct RemoteExecNode {
  static constexpr int kSize = 8, kTextSize = 8, kProcedureSize = 12;  // kSize: the shorter form
  static constexpr int kCode = 0, kNext = 2, kServer = 4, kText = 6, kArguments = 8, kNames = 10;
  int16_t code = XS_REMOTE_EXEC;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle server = TR_NULL_HANDLE;
  TreePoolHandle text = TR_NULL_HANDLE;       // 94: the text; 95: the call text
  TreePoolHandle arguments = TR_NULL_HANDLE;  // 95 only
  TreePoolHandle names = TR_NULL_HANDLE;      // 95 only

  int size() const { return code == XS_REMOTE_PROC ? kProcedureSize : kTextSize; }
  static bool decode(const uint8_t *p, int room, RemoteExecNode &out);  // codes 94 and 95
  void encode(uint8_t *p) const;
};

struct CursorNode {
  static constexpr int kSize = 8;
  static constexpr int kCode = 0, kNext = 2, kCount = 4, kName = 6;
  int16_t code = XS_NEXT;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle count = TR_NULL_HANDLE;
  std::string name;

  int size() const;
  static bool decode(const uint8_t *p, int room, CursorNode &out);  // codes 50 to 53
  void encode(uint8_t *p) const;
};

struct TransactionNode {
  static constexpr int kSize = 6;
  static constexpr int kCode = 0, kNext = 2, kOperand = 4;
  int16_t code = XS_TRANSACTION;
  TreePoolHandle next = TR_NULL_HANDLE;
  int16_t operand = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, TransactionNode &out);  // codes 56 to 58
  void encode(uint8_t *p) const;
};

// Codes 55, 100 and 120.
struct StartupNode {
  static constexpr int kSize = 24;  // window start-up; 55 and 100 are 260
  static constexpr int kNameSize = 260, kNameField = 256;
  static constexpr int kCode = 0, kNext = 2, kName = 4, kRows = 20, kColumns = 22;
  int16_t code = XS_OUTPUT_FILE;
  TreePoolHandle next = TR_NULL_HANDLE;
  std::string name;     // 55 and 100
  int16_t rows = 0;     // 120; the answer of 100 (read, never written)
  int16_t columns = 0;

  int size() const { return code == XS_WINDOW_STARTUP ? kSize : kNameSize; }
  static bool decode(const uint8_t *p, int room, StartupNode &out);
  void encode(uint8_t *p) const;
};

// Kinds of the system statement (low byte of the kind word) and its bits.
enum : int16_t {
  XS_SYSTEM_RUN = 0,
  XS_SYSTEM_RESET = 1,
  XS_SYSTEM_CLOSE = 2,
  XS_SYSTEM_SLEEP = 63,
  XS_SYSTEM_GRAPH = 64,
  XS_SYSTEM_HELP = 65,
  XS_SYSTEM_KEEP_SCREEN = 0x100,  // the number 28 was written
  XS_SYSTEM_BACKGROUND = 0x200,
};

struct SystemNode {
  static constexpr int kSize = 10;
  static constexpr int kCode = 0, kText = 2, kKind = 4;
  TreePoolHandle text = TR_NULL_HANDLE;
  int16_t kind = XS_SYSTEM_RUN;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SystemNode &out);
  void encode(uint8_t *p) const;
};

struct EditNode {
  static constexpr int kSize = 10;
  static constexpr int kCode = 0, kNext = 2, kDirectory = 4, kBackground = 6, kPath = 8;
  int16_t directory = 0;
  int16_t background = 0;
  std::string path;

  int size() const;
  static bool decode(const uint8_t *p, int room, EditNode &out);
  void encode(uint8_t *p) const;
};

struct PrintNode {
  static constexpr int kSize = 268, kPathField = 256;
  static constexpr int kCode = 0, kNext = 2, kPath = 4, kId = 260, kKind = 264;
  std::string path;  // a Document's, at most 255 characters
  int32_t id = 0;
  uint8_t kind = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, PrintNode &out);
  void encode(uint8_t *p) const;
};

struct OutputNode {
  static constexpr int kSize = 8;
  static constexpr int kCode = 0, kPlan = 2, kList = 4, kLineEnd = 6;
  TreePoolHandle plan = TR_NULL_HANDLE;
  TreePoolHandle list = TR_NULL_HANDLE;
  int16_t lineEnd = 1;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, OutputNode &out);
  void encode(uint8_t *p) const;
};
