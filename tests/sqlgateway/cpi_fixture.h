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
  // The values an execute sent, input by input ("NULL" for a null).
  std::vector<std::string> executeInputs;
  // Whether the gateway shared cursor keys at the time of the call.
  bool sharing = false;
};

struct Outcome {
  int connection;  // -1: any
  int operation;
  int32_t code;
  bool success;
  std::string state;
  std::string message;
  int skip = 0;    // matching calls let through before this outcome applies
  int times = -1;  // calls it applies to (-1: every one)
};

inline std::vector<BackEndCall> &backEndCalls() {
  static std::vector<BackEndCall> calls;
  return calls;
}
inline std::vector<Outcome> &backEndScript() {
  static std::vector<Outcome> script;
  return script;
}

// The value of an input variable as text: integers in decimal, texts
// without their trailing blanks, "NULL" for a null.
inline std::string inputValue(int32_t v) {
  int16_t type = int16_t(CPIGet16(v + CPI_V_TYPE) & ~1);
  int32_t data = CPIGet32(v + CPI_V_DATA), indicator = CPIGet32(v + CPI_V_INDICATOR);
  if (indicator != 0 && CPIGet16(indicator) < 0) return "NULL";
  if (data == 0) return "";
  if (type == 8) return std::to_string(CPIGet16(data));
  if (type == 10) return std::to_string(CPIGet32(data));
  int length = CPIGet16(v + CPI_V_LENGTH);
  const uint8_t *p = CPIArena() + data;
  if (type == 4 || type == 32) {
    length = CPIGet16(data);
    p += 2;
  }
  std::string text(reinterpret_cast<const char *>(p), size_t(length > 0 ? length : 0));
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

inline void answer(bool agent, const CPICall &c) {
  backEndCalls().push_back(
      {agent, c.connection, c.operation, c.descriptor, c.cursorDescriptor, c.mode, c.sessionValue, {}, {},
       SQLState().keySharing});
  if (c.operation == CPI_OP_CONNECT)
    for (int i = 0; i < CPIGet16(c.descriptor + CPI_D_INPUT_COUNT); ++i) {
      int32_t v = CPIVariableAt(c.descriptor, i, false);
      backEndCalls().back().connectInputs.push_back(
          {CPIGet16(v + CPI_V_TYPE), CPIGet16(v + CPI_V_LENGTH), CPIInputText(c.descriptor, i)});
    }
  if (c.operation == CPI_OP_EXECUTE)
    for (int i = 0; i < CPIGet16(c.descriptor + CPI_D_INPUT_COUNT); ++i)
      backEndCalls().back().executeInputs.push_back(inputValue(CPIVariableAt(c.descriptor, i, false)));
  for (Outcome &o : backEndScript())
    if (o.operation == c.operation && (o.connection < 0 || o.connection == c.connection)) {
      if (o.skip > 0) {
        --o.skip;
        continue;
      }
      if (o.times == 0) continue;
      if (o.times > 0) --o.times;
      CPISetStatusCode(o.code);
      CPISetStatusSuccess(o.success);
      CPISetStatusState(o.state.c_str());
      CPISetStatusMessage(o.message.c_str());
      return;
    }
}
inline void agentAnswer(const CPICall &c) { answer(true, c); }
inline void jdbcAnswer(const CPICall &c) { answer(false, c); }

// Both back-end tables answer through the recorder; and put back.
inline void installRecordingBackEnds() {
  backEndCalls().clear();
  backEndScript().clear();
  for (int op = 0; op < CPI_OP_TABLE; ++op) {
    CPIAgentBackEnd().op[op] = agentAnswer;
    CPIJdbcBackEnd().op[op] = jdbcAnswer;
  }
}
// A connect descriptor of the six texts (declared lengths as given,
// blank-padded) and the connect; the connection's index.
inline int32_t cpiConnectDescriptor(const std::vector<std::string> &texts) {
  int32_t d = CPIBeginDescriptor(0, nullptr, nullptr);
  for (const std::string &t : texts) CPIAddVariable(CPI_INPUT, 0, int32_t(t.size()), t.c_str(), 0);
  CPIEndDescriptor();
  return d;
}
inline int cpiConnect(const char *name, const char *server, const char *product = "postgres") {
  return CPIConnect(name, server, cpiConnectDescriptor({"db", product, "user", "pw", "svc", "host"}));
}

// An outcome for the calls of an operation after the first `skip`, for
// `times` of them (-1: every one).
inline void scriptCalls(int operation, int skip, int times, int32_t code, const std::string &message = "") {
  backEndScript().push_back({-1, operation, code, false, "", message, skip, times});
}
inline void removeRecordingBackEnds() {
  backEndScript().clear();
  CPIAgentBackEnd() = CPIBackEnd();
  CPIJdbcBackEnd() = CPIBackEnd();
}

class CPITest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    ASSERT_EQ(SQLInit(), 0);
    installRecordingBackEnds();
    XSSetSessionValue(0);
  }
  void TearDown() override {
    backEndScript().clear();
    SQLState().explicitTransaction = false;
    GatewayTest::TearDown();
    if (CPIStarted()) CPIDisconnectAll();
    removeRecordingBackEnds();
    XSSetSessionValue(0);
  }

  void start(int32_t size = CPI_SQL_ARENA_SIZE) { ASSERT_EQ(CPIInit(size, &status), 0); }

  static void script(int operation, int32_t code, const std::string &state = "", const std::string &message = "",
                     int connection = -1, bool success = false) {
    backEndScript().push_back({connection, operation, code, success, state, message});
  }

  static int32_t connectDescriptor(const std::vector<std::string> &texts) { return cpiConnectDescriptor(texts); }
  static int connect(const char *name, const char *server, const char *product = "postgres") {
    return cpiConnect(name, server, product);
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
