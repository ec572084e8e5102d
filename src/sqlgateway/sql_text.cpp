// The SQL text buffer and its quoted literals (see sql_text.h).
#include <cstdio>
#include <cstring>

#include "runtime/values/bytes.h"
#include "interpreter/eval_alloc.h"
#include "sqlgateway/sql_text.h"
#include "sqlgateway/sql_translation.h"
#include "sqlgateway/servers/srv_table.h"
#include "runtime/os/string_utils.h"

namespace {

// Builds the SQL text of a statement in a chain of fixed-size blocks linked by pool handles.
// SQLAppendText turns its input into raw text, a quoted literal or a number, gets a block from
// SQLNewTextBlock when the current one lacks room, and copies the result in whole; SQLJoinText
// then walks the chain from its first block. Chain, fill count and current server live in the
// shared translation state, so SQLResetText has to run before an unrelated text is begun.
uint8_t *blockAt(TreePoolHandle h) { return static_cast<uint8_t *>(TRHandleToPtr(h)); }

// Writes n bytes at the end of the current block (which has room for them).
void put(const char *text, int n) {
  SQLTranslationState &t = SQLTranslation();
  uint8_t *block = blockAt(t.currentBlock);
  std::memcpy(block + SQL_BLOCK_TEXT + t.used, text, size_t(n));
  t.used = int16_t(t.used + n);
  // The NUL is written again after each append because SQLJoinText reads a block up to its NUL. At
  // the full 500 characters it takes the last byte of the block.
  block[SQL_BLOCK_TEXT + t.used] = 0;
}

// How the current server must receive a quoted literal.
enum class Quoting { Standard, DoubleBackslash, NoBackslash, LexerEscapes };

Quoting quotingOfCurrentServer() {
  int server = SQLTranslation().currentServer;
  const char *name = SRVServerName(server);
  if (name == nullptr) return Quoting::Standard;
  // The agent's name is tested before the server kind, so its escape rules win whatever kind is
  // recorded.
  if (SRVFindServer(server) > 0 && UTCompareNoCaseZ(name, SRV_AGENT_NAME) == 1) return Quoting::LexerEscapes;
  int16_t kind = SRVServerKind(server);
  if (kind == SRV_KIND_MYSQL) return Quoting::DoubleBackslash;
  if (kind == SRV_KIND_UNKNOWN && UTCompareNoCaseZ(name, SRV_JDBC_NAME) == 1) return Quoting::NoBackslash;
  return Quoting::Standard;
}

bool lexerEscaped(uint8_t c) { return c < 32 || c == '\'' || c == '\\' || c == '#' || c == '%'; }

// The literal between apostrophes as the server must read it; false when
// it cannot be written for that server.
bool quoted(const char *text, int length, std::string *out) {
  static const char hex[] = "0123456789ABCDEF";
  Quoting q = quotingOfCurrentServer();
  out->assign(1, '\'');
  for (int i = 0; i < length; ++i) {
    uint8_t c = uint8_t(text[i]);
    if (q == Quoting::LexerEscapes) {
      if (lexerEscaped(c)) {
        // An apostrophe (hex 27) becomes \27 and a # (hex 23) becomes \23, so one byte can grow to
        // three.
        out->push_back('\\');
        out->push_back(hex[c >> 4]);
        out->push_back(hex[c & 15]);
      } else {
        out->push_back(char(c));
      }
      continue;
    }
    // The output is left as an unfinished literal here, so callers may use it only after success.
    if (c == '\\' && q == Quoting::NoBackslash) return false;
    if (c == '\'' || (c == '\\' && q == Quoting::DoubleBackslash)) out->push_back(char(c));
    out->push_back(char(c));
  }
  out->push_back('\'');
  return true;
}

}  // namespace

int16_t SQLQuotedLiteral(int server, const char *text, int length, std::string *out) {
  SQLTranslationState &t = SQLTranslation();
  // The quoting rules come from the shared current server, so it is swapped for the call and put
  // back whether or not the text could be quoted.
  int kept = t.currentServer;
  t.currentServer = server;
  bool ok = quoted(text, length, out);
  t.currentServer = kept;
  return ok ? 0 : EC_SQL_TEXT;
}

void SQLResetText() {
  SQLTranslationState &t = SQLTranslation();
  t.firstBlock = TR_NULL_HANDLE;
  t.currentBlock = TR_NULL_HANDLE;
  t.used = 0;
}

int16_t SQLNewTextBlock() {
  SQLTranslationState &t = SQLTranslation();
  TreePoolHandle h = EVAllocPersistent(nullptr, SQL_BLOCK_SIZE);
  // Nothing has been linked yet, so a full pool leaves the existing chain as it was.
  if (h == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  uint8_t *block = blockAt(h);
  BYTPut16LE(block + SQL_BLOCK_NEXT, TR_NULL_HANDLE);
  block[SQL_BLOCK_TEXT] = 0;
  if (t.currentBlock == TR_NULL_HANDLE) {
    t.firstBlock = h;
  } else {
    uint8_t *previous = blockAt(t.currentBlock);
    previous[SQL_BLOCK_TEXT + t.used] = 0;
    BYTPut16LE(previous + SQL_BLOCK_NEXT, h);
  }
  t.currentBlock = h;
  t.used = 0;
  return 0;
}

int16_t SQLAppendText(uint8_t kind, const void *data, int16_t length) {
  if (length <= 0) return 0;
  if (length > SQL_BLOCK_CHARS) return EC_SQL_TEXT;
  const char *text = static_cast<const char *>(data);
  std::string literal;
  char number[16];
  int n = length;
  if (kind == SQL_TEXT_CHAR || kind == SQL_TEXT_ALPHA) {
    // The limit applies to the finished literal: 498 plain characters and two apostrophes make 500
    // and fit, while one more character, or one that must be doubled, is refused.
    if (!quoted(text, length, &literal) || literal.size() > size_t(SQL_BLOCK_CHARS)) return EC_SQL_TEXT;
    text = literal.data();
    n = int(literal.size());
  } else if (kind == SQL_TEXT_INTEGER) {
    int32_t value = 0;
    std::memcpy(&value, data, length < int16_t(sizeof value) ? size_t(length) : sizeof value);
    n = std::snprintf(number, sizeof number, "%d ", int(value));
    text = number;
  }
  SQLTranslationState &t = SQLTranslation();
  if (t.currentBlock == TR_NULL_HANDLE || length > SQL_BLOCK_ROOM - t.used) {
    int16_t rc = SQLNewTextBlock();
    if (rc) return rc;
  }
  // What is written may be longer than length (a literal's apostrophes and
  // escapes, a formatted number): it goes whole into a block of its own
  // when the current one cannot hold it.
  if (t.used > 0 && n >= SQL_BLOCK_CHARS - t.used) {
    int16_t rc = SQLNewTextBlock();
    if (rc) return rc;
  }
  put(text, n);
  return 0;
}

std::string SQLJoinText() {
  std::string text;
  for (TreePoolHandle h = SQLTranslation().firstBlock; h != TR_NULL_HANDLE;) {
    const uint8_t *block = blockAt(h);
    if (block == nullptr) break;
    text.append(reinterpret_cast<const char *>(block + SQL_BLOCK_TEXT));
    h = BYTGetU16LE(block + SQL_BLOCK_NEXT);
  }
  return text;
}
