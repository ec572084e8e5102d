// Test fixture of the JDBC back end: the interface started with the JDBC
// entries installed, the stand-in "java" of the build first on PATH with
// its record file and mode, the work folder as the current directory (the
// date map's), and readers of what the stand-in recorded.
#pragma once
#include <signal.h>

#include <string>
#include <vector>

#include "cpi_operations.h"
#include "gateway_fixture.h"
#include "jdb_backend.h"
#include "temp_dir.h"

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
