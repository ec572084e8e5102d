// The SET option table (see set_options.h).
#include "compiler/nodes/set_options.h"

#include <strings.h>

#include <array>

namespace {

// The full int16 range, for a number on which the table sets no narrower limit of its own.
constexpr int16_t kLowest = -32768, kHighest = 32767;
constexpr SetOptionKind SW = SETKIND_SWITCH, SE = SETKIND_SESSION, TX = SETKIND_TEXT, NU = SETKIND_NUMBER,
                        OO = SETKIND_ON_OFF, NO = SETKIND_NONE;

// The order of the rows is free: kByNumber files them by number, and CMPOptionWord compares words
// one row at a time. Two rows must not share a word, since the later one would never be found. Low
// and high stay 0, 0 for the kinds that take no numeric value.
constexpr SetOptionSpec kOptions[] = {
    {SETOPT_ECHO, "echo", SW, 0, 0},
    {SETOPT_COMPILED, "compiled", SW, 0, 0},
    {SETOPT_FLOW, nullptr, SW, 0, 0},
    {SETOPT_ECHO_STATEMENTS, "echostatements", SW, 0, 0},
    {SETOPT_LOCAL_ECHO, nullptr, SW, 0, 0},
    {SETOPT_LOCAL_COMPILED, nullptr, SW, 0, 0},
    {SETOPT_LOCAL_FLOW, nullptr, SW, 0, 0},
    {SETOPT_LOCAL_ECHO_STATEMENTS, nullptr, SW, 0, 0},
    {SETOPT_ACCOUNTING, "accounting", SW, 0, 0},
    {SETOPT_DELIMITER, "delimiter", TX, 0, 0},
    {SETOPT_HEADINGS, nullptr, OO, 0, 0},
    {SETOPT_COLUMN, nullptr, NU, 0, kHighest},
    {SETOPT_INFORMATION, "information", OO, 0, 0},
    {SETOPT_ERRORS, nullptr, OO, 0, 0},
    {SETOPT_WARNINGS, nullptr, OO, 0, 0},
    {SETOPT_MESSAGES, nullptr, OO, 0, 0},
    {SETOPT_PAUSE, nullptr, OO, 0, 0},
    {SETOPT_PAGESIZE, nullptr, NU, 1, kHighest},
    {SETOPT_PAGEWIDTH, nullptr, NU, 1, kHighest},
    {SETOPT_BREAKABLE, nullptr, OO, 0, 0},
    {SETOPT_NULLTEXT, "nulltext", TX, 0, 0},
    {SETOPT_SAVE, nullptr, NO, 0, 0},
    {SETOPT_RESTORE, nullptr, NO, 0, 0},
    {SETOPT_DEADLOCK_RETRY, "deadlockretry", OO, 0, 0},
    {SETOPT_PROGRESS, "progress", OO, 0, 0},
    {SETOPT_PROGRESS_STEP, "progressstep", NU, 1, kHighest},
    {SETOPT_TRANSACTION_FLOW, nullptr, OO, 0, 0},
    {SETOPT_RESET, nullptr, NO, 0, 0},
    {SETOPT_CHANGE_HOOKS, "changehooks", OO, 0, 0},
    {SETOPT_REQUIRED_CHECK, "requiredcheck", OO, 0, 0},
    {SETOPT_TERMINATOR, "terminator", TX, 0, 0},
    {SETOPT_ENCLOSURE, "enclosure", TX, 0, 0},
    {SETOPT_LINEFEED, "linefeed", TX, 0, 0},
    {SETOPT_DOCUMENT_FORMAT, nullptr, NU, 0, 2},
    {SETOPT_ESCAPES, "escapes", OO, 0, 0},
    {SETOPT_LINE_LENGTH, "linelength", NU, 1, 32000},
    {SETOPT_LOCK_TIMEOUT, "locktimeout", NU, -1, 32000},
    {SETOPT_OUTPUT_TRIM, nullptr, OO, 0, 0},
    {SETOPT_OUTPUT_FORMAT, nullptr, NU, 31, 32},  // XS_FORMAT_FIXED or XS_FORMAT_DELIMITED
    {SETOPT_INPUT_FORMAT, nullptr, NU, 31, 32},
    {SETOPT_DERIVED, "derived", OO, 0, 0},
    {SETOPT_WIDTHS, "widths", OO, 0, 0},
    {SETOPT_STOP_ERRORS, nullptr, SE, 0, 0},
    {SETOPT_IDLE_FIRST, nullptr, SE, 0, 0},
    {SETOPT_BAREWORDS, "barewords", SE, 0, 0},
    {SETOPT_SINGLE_STEP, "singlestep", SE, 0, 0},
    {SETOPT_MEMBER_CHECK, "membercheck", SE, 0, 0},
    {SETOPT_XREF, nullptr, SE, 0, 0},
    {SETOPT_DEPENDENCY, nullptr, SE, 0, 0},
    {SETOPT_SERVER_COMPILE, "servercompile", SETKIND_SERVER_MODE, 1, 3},
    {SETOPT_SERVER_MODE, "servermode", SETKIND_SERVER_MODE, 1, 3},
    {SETOPT_SQL_TRACE, "sqltrace", SE, 0, 0},
    {SETOPT_IDLE_THIRD, nullptr, SE, 0, 0},
    {SETOPT_SKIP_SKIPPABLE, nullptr, SE, 0, 0},
    {SETOPT_HEX_ESCAPES, "hexescapes", SE, 0, 0},
    {SETOPT_MASKS, "masks", SE, 0, 0},
    {SETOPT_MESSAGES_WINDOW, nullptr, OO, 0, 0},
    {SETOPT_DEFAULT_TYPE, nullptr, NU, kLowest, kHighest},
    {SETOPT_READ_LOCKS, "readlocks", NU, 0, 32000},
    {SETOPT_LOCK_LIMIT, "locklimit", NU, 0, 32000},
    {SETOPT_CHANGE_LOG, "changelog", SE, 0, 0},
    {SETOPT_STATEMENT_TX, "statementtx", OO, 0, 0},
    {SETOPT_KEY_TIMEOUT, "keytimeout", NU, -1, kHighest},
    {SETOPT_XML, nullptr, NO, 0, 0},
    {SETOPT_XML_HEADER, nullptr, SETKIND_VALUE_WORD, 0, 0},
    {SETOPT_XML_SIMPLE, nullptr, NO, 0, 0},
    {SETOPT_FOR_UPDATE, nullptr, SETKIND_VALUE_WORD, 0, 0},
    {SETOPT_BLOCKFACTOR, nullptr, SETKIND_BLOCK_FACTOR, 1, 100},
    {SETOPT_VALIDDATE, nullptr, OO, 0, 0},
    {SETOPT_SERVERSETS, nullptr, OO, 0, 0},
    {SETOPT_NULLSLAST, nullptr, OO, 0, 0},
    {SETOPT_JAVATRACE, nullptr, OO, 0, 0},
    {SETOPT_FORM_MESSAGES, nullptr, SETKIND_FORM_SWITCH, 0, 0},
    {SETOPT_FORM_SAVE, nullptr, SETKIND_FORM_SWITCH, 0, 0},
    {SETOPT_FORM_IN, nullptr, SETKIND_FORM_SWITCH, 0, 0},
    {SETOPT_FORM_FUNCTIONKEYS, nullptr, SETKIND_FORM_SWITCH, 0, 0},
    {SETOPT_CURSOR, nullptr, SETKIND_FORM_SWITCH, 0, 0},
    {SETOPT_WINDOW_IN, nullptr, SETKIND_FORM_SWITCH, 0, 0},
    {SETOPT_WINDOW_OUTPUT, nullptr, SETKIND_FORM_SWITCH, 0, 0},
    {SETOPT_WINDOW_OUTPUT_ACTIVATE, nullptr, SETKIND_FORM_SWITCH, 0, 0},
    {SETOPT_WINDOW_IN_ACTIVATE, nullptr, SETKIND_FORM_SWITCH, 0, 0},
};

// The highest number a row may have, 243, which gives the index 244 entries. An option numbered
// above it needs this limit raised first.
constexpr int kLastOption = SETOPT_WINDOW_LAST;

// The rows by number (null: no option); a number with two rows does not
// compile.
constexpr std::array<const SetOptionSpec *, kLastOption + 1> kByNumber = [] {
  // The braces set every entry to null, so a number without a row, such as 6 or 65, stays null in
  // the finished index.
  std::array<const SetOptionSpec *, kLastOption + 1> byNumber{};
  for (const SetOptionSpec &o : kOptions) {
    // The slot is a reference, so the assignment below changes the array itself. The index is
    // built at compile time, where at() turns a number beyond the last option into a compile
    // error; a negative number becomes a huge size_t and fails the same way.
    const SetOptionSpec *&slot = byNumber.at(size_t(o.number));
    // Reaching a throw during constant evaluation stops the build, so this never happens at run
    // time.
    if (slot) throw "a SET option with two rows";
    slot = &o;
  }
  return byNumber;
}();

}  // namespace

// The returned pointer leads into the constant table, so it stays valid for the whole run and the
// caller must not free it.
const SetOptionSpec *CMPSetOptionSpec(int option) {
  // The range is tested on the int, before the cast: -1 and 244 give null here, while 243 is the
  // last number that reaches the index.
  if (option < 0 || option > kLastOption) return nullptr;
  return kByNumber[size_t(option)];
}

int16_t CMPOptionWord(const char *word) {
  if (!word) return 0;
  // This result, 31, is also the number of SETOPT_LOCAL_COMPILED. That row has no word, so a word
  // lookup giving 31 means "write", but the number alone does not tell the two apart.
  if (strcasecmp(word, "write") == 0) return SETOPT_WRITE_WORD;
  // Rows without a word are skipped before the comparison, because strcasecmp must not be given
  // null. "SQLTrace" matches the row of "sqltrace" and gives 109.
  for (const SetOptionSpec &o : kOptions)
    if (o.word && strcasecmp(o.word, word) == 0) return o.number;
  // 0 is free to mean "no option" because the lowest number in the table is 2.
  return 0;
}
