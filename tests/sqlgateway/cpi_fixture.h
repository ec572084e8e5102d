// Test fixture of the call-level interface: a scripted back end in both
// back-end tables that records every call it receives and answers with the
// outcome scripted for its operation (and connection), helpers that open
// connections and build statement descriptors, and readers of arena bytes
// at their offsets. The interface and the gateway are stopped after each
// test.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "sqlgateway/calllevel/cpi_operations.h"
#include "gateway_fixture.h"
#include "interpreter/xs_session_value.h"

struct BackEndCall {
  bool agent;
  int connection;
  int operation;
  int32_t descriptor;
  int32_t cursorDescriptor;
  int mode;
  int sessionValue;
  // The inputs of a connect's descriptor as the back end saw them: type,
  // declared length and text of each (the connect clears them afterwards).
  struct Input {
    int16_t type, length;
    std::string text;
  };
  std::vector<Input> connectInputs;
};

struct Outcome {
  int connection;  // -1: any
  int operation;
  int32_t code;
  bool success;
  std::string state;
  std::string message;
};

inline std::vector<BackEndCall> &backEndCalls() {
  static std::vector<BackEndCall> calls;
  return calls;
}
inline std::vector<Outcome> &backEndScript() {
  static std::vector<Outcome> script;
  return script;
}

inline void answer(bool agent, const CPICall &c) {
  backEndCalls().push_back(
      {agent, c.connection, c.operation, c.descriptor, c.cursorDescriptor, c.mode, c.sessionValue, {}});
  if (c.operation == CPI_OP_CONNECT)
    for (int i = 0; i < CPIGet16(c.descriptor + CPI_D_INPUT_COUNT); ++i) {
      int32_t v = CPIVariableAt(c.descriptor, i, false);
      backEndCalls().back().connectInputs.push_back(
          {CPIGet16(v + CPI_V_TYPE), CPIGet16(v + CPI_V_LENGTH), CPIInputText(c.descriptor, i)});
    }
  for (const Outcome &o : backEndScript())
    if (o.operation == c.operation && (o.connection < 0 || o.connection == c.connection)) {
      CPISetStatusCode(o.code);
      CPISetStatusSuccess(o.success);
      CPISetStatusState(o.state.c_str());
      CPISetStatusMessage(o.message.c_str());
      return;
    }
}
inline void agentAnswer(const CPICall &c) { answer(true, c); }
inline void jdbcAnswer(const CPICall &c) { answer(false, c); }

class CPITest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    ASSERT_EQ(SQLInit(), 0);
    backEndCalls().clear();
    backEndScript().clear();
    for (int op = 0; op < CPI_OP_TABLE; ++op) {
      CPIAgentBackEnd().op[op] = agentAnswer;
      CPIJdbcBackEnd().op[op] = jdbcAnswer;
    }
    XSSetSessionValue(0);
  }
  void TearDown() override {
    backEndScript().clear();
    SQLState().explicitTransaction = false;
    GatewayTest::TearDown();
    if (CPIStarted()) CPIDisconnectAll();
    CPIAgentBackEnd() = CPIBackEnd();
    CPIJdbcBackEnd() = CPIBackEnd();
    XSSetSessionValue(0);
  }

  void start(int32_t size = CPI_SQL_ARENA_SIZE) { ASSERT_EQ(CPIInit(size, &status), 0); }

  static void script(int operation, int32_t code, const std::string &state = "", const std::string &message = "",
                     int connection = -1, bool success = false) {
    backEndScript().push_back({connection, operation, code, success, state, message});
  }

  // A connect descriptor of the six texts (declared lengths as given,
  // blank-padded) and the connect.
  static int32_t connectDescriptor(const std::vector<std::string> &texts) {
    int32_t d = CPIBeginDescriptor(0, nullptr, nullptr);
    for (const std::string &t : texts) CPIAddVariable(CPI_INPUT, 0, int32_t(t.size()), t.c_str(), 0);
    CPIEndDescriptor();
    return d;
  }
  static int connect(const char *name, const char *server, const char *product = "postgres") {
    int32_t d = connectDescriptor({"db", product, "user", "pw", "svc", "host"});
    return CPIConnect(name, server, d);
  }

  // A statement descriptor: its text, n outputs of type 10 and the server kind.
  static int32_t statement(const char *sql, int outputs = 0, int16_t kind = 0, const uint8_t *procedure = nullptr) {
    int32_t d = CPIBeginDescriptor(0, sql, procedure);
    int32_t value = 0;
    for (int i = 0; i < outputs; ++i) CPIAddVariable(CPI_OUTPUT, 10, 4, &value, 0);
    CPIEndDescriptor();
    CPIPut16(d + CPI_D_KIND, kind);
    return d;
  }

  // Arena bytes read one by one (little-endian).
  static int le16(int32_t at) {
    const uint8_t *a = CPIArena();
    return int16_t(uint16_t(a[at] | a[at + 1] << 8));
  }
  static int32_t le32(int32_t at) {
    const uint8_t *a = CPIArena();
    return int32_t(uint32_t(a[at]) | uint32_t(a[at + 1]) << 8 | uint32_t(a[at + 2]) << 16 | uint32_t(a[at + 3]) << 24);
  }
  static std::string textAt(int32_t at) { return reinterpret_cast<const char *>(CPIArena() + at); }

  // The calls of one operation, as "connection:operation" in order.
  static std::string callsOf(std::initializer_list<int> operations) {
    std::string out;
    for (const BackEndCall &c : backEndCalls())
      for (int op : operations)
        if (c.operation == op) out += (out.empty() ? "" : " ") + std::to_string(c.connection) + ":" + std::to_string(op);
    return out;
  }

  uint8_t *status = nullptr;
};
