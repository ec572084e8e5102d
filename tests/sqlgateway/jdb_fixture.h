// Test fixture of the JDBC back end: the interface started with the JDBC
// entries installed, the stand-in "java" of the build first on PATH with
// its record file and mode, the work folder as the current directory (the
// date map's), and readers of what the stand-in recorded.
#pragma once
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sqlgateway/calllevel/cpi_operations.h"
#include "gateway_fixture.h"
#include "sqlgateway/jdbc/jdb_backend.h"
#include "temp_dir.h"

// A variable for a descriptor of the builder.
struct V {
  int kind;
  int32_t type;
  int32_t length;
  std::string data;  // the value's bytes (padded to the type's size)
  int32_t extra = 0;
};
inline int32_t buildDescriptor(const char *sql, const std::vector<V> &vars, const uint8_t *procedure = nullptr) {
  int32_t d = CPIBeginDescriptor(0, sql, procedure);
  for (const V &v : vars) {
    int32_t size = 0;
    bool nul = false;
    CPITypeSize(v.type, v.length, &size, &nul);
    std::string bytes = v.data;
    bytes.resize(size_t(size), '\0');
    EXPECT_GE(CPIAddVariable(v.kind, v.type, v.length, bytes.data(), v.extra), 0) << CPIStatusCode();
  }
  CPIEndDescriptor();
  return d;
}
// A variable's data offset, its indicator (99: it has none) and bytes of the arena.
inline int32_t dataOf(int32_t d, int i, bool output) { return CPIGet32(CPIVariableAt(d, i, output) + CPI_V_DATA); }
inline int16_t indicatorOf(int32_t d, int i, bool output) {
  int32_t at = CPIGet32(CPIVariableAt(d, i, output) + CPI_V_INDICATOR);
  return at ? CPIGet16(at) : 99;
}
inline std::string bytesAt(int32_t at, int n) {
  const uint8_t *p = CPIAt(at, n);
  return p ? std::string(reinterpret_cast<const char *>(p), size_t(n)) : "";
}

// Whether a process id names a live (or unreaped) process.
inline bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

class JDBTest : public GatewayTest {
 protected:
  TempDir jars;
  std::string recordPath = jars.file("record.txt");
  ScopedEnv path{"PATH", (std::string(VAK_TEST_BIN_DIR) + "/fakejava:" + std::getenv("PATH")).c_str()};
  ScopedEnv sqlcpi{"SQLCPI", jars.path().c_str()};
  ScopedEnv record{"FAKE_JAVA_RECORD", recordPath.c_str()};
  ScopedEnv mode{"FAKE_JAVA_MODE", "ok"};
  ScopedEnv commitCode{"FAKE_JAVA_COMMIT_CODE", nullptr};
  uint8_t *status = nullptr;

  void SetUp() override {
    GatewayTest::SetUp();
    ::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(SQLInit(), 0);
    ASSERT_EQ(CPIInit(CPI_SQL_ARENA_SIZE, &status), 0);
    JDBInstallBackEnd();
  }
  void TearDown() override {
    GatewayTest::TearDown();
    if (CPIStarted()) CPIDisconnectAll();
    CPIJdbcBackEnd() = CPIBackEnd();
    JDBTestWaits() = JDBWaits{};
  }

  // A connect descriptor of the texts (at least as many as given).
  static int32_t connectDescriptor(const std::vector<std::string> &texts) {
    int32_t d = CPIBeginDescriptor(0, nullptr, nullptr);
    for (const std::string &t : texts) CPIAddVariable(CPI_INPUT, 0, int32_t(t.size()), t.c_str(), 0);
    CPIEndDescriptor();
    return d;
  }
  static int connect(const char *name, const std::vector<std::string> &texts = {"db", "postgres", "u", "pw", "5432",
                                                                                "127.0.0.1"}) {
    return CPIConnect(name, CPI_JDBC_SERVER, connectDescriptor(texts));
  }

  // The recorded lines that begin with the key and a blank, without them.
  std::vector<std::string> recorded(const std::string &key) const {
    std::vector<std::string> out;
    std::string text = TempDir::read(recordPath), prefix = key + " ";
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
      at = end + 1;
    }
    return out;
  }
};

// Bytes of the stand-in's messages: hexadecimal text, big-endian words,
// length-prefixed texts, status replies and values.
inline std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
inline std::string be16(int v) { return std::string{char((v >> 8) & 0xff), char(v & 0xff)}; }
inline std::string be32(int v) { return be16(v >> 16) + be16(v); }
inline std::string text(const std::string &s) { return be16(int(s.size())) + s; }
inline std::string statusReply(int code, int rows, const std::string &state = "", const std::string &message = "") {
  std::string m = be16(code) + be32(rows);
  if (code != 0) m += text(state) + text(message);
  return m;
}
inline std::string value(const std::string &v) { return std::string(1, '\0') + v; }
inline const std::string kNull(1, '\1');

// A scripted stand-in: the replies it plays, and the requests it recorded.
class JDBScriptTest : public JDBTest {
 protected:
  std::string scriptPath = jars.file("script.txt");
  ScopedEnv script{"FAKE_JAVA_SCRIPT", scriptPath.c_str()};

  // Writes the replies, connects and begins a transaction.
  void start(const std::vector<std::string> &replies) {
    std::string lines;
    for (const std::string &r : replies) lines += (r == "close" || r == "none" ? r : hex(r)) + "\n";
    jars.write("script.txt", lines);
    ASSERT_EQ(connect("pg"), 0) << CPIStatusCode() << " " << CPIStatusMessage();
    ASSERT_EQ(CPIBegin(false), 0);
  }
  // Ends the transaction and the connection, so that every request is recorded.
  void finish() {
    EXPECT_EQ(CPIRollback(), 0);
    EXPECT_EQ(CPIDisconnect(0), 0) << CPIStatusCode();
  }
  static int32_t descriptor(const char *sql, const std::vector<V> &vars, const uint8_t *procedure = nullptr) {
    return buildDescriptor(sql, vars, procedure);
  }
  // The recorded requests of the opcode, as hexadecimal text.
  std::vector<std::string> requests(int op) {
    std::vector<std::string> out;
    std::string code = hex(be16(op));
    for (const std::string &m : recorded("msg"))
      if (m.compare(8, 4, code) == 0) out.push_back(m);
    return out;
  }
  // Waits until the stand-in has recorded n requests of the opcode.
  bool waitForRequests(int op, size_t n) {
    for (int i = 0; i < 200; ++i) {
      if (requests(op).size() >= n) return true;
      usleep(10000);
    }
    return false;
  }
};
