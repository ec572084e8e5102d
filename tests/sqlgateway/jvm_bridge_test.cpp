// The in-process Java bridge: "$java" nodes built in the tree pool, their
// operands constant nodes that the evaluator reads, against Debian's
// libjvm.so and the test classes of <build>/javatest. A VM lives until its
// process ends, so every test that may create one runs again in a process
// of its own (the test binary itself, filtered to that test, with the
// sanitizer options a VM needs) and the outer run checks that process's
// outcome.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "child_process.h"
#include "gateway_fixture.h"
#include "interpreter/interpreter_hooks.h"
#include "sqlgateway/jdbc/jvm_bridge.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "temp_dir.h"
#include "runtime/memory/tree_pool.h"
#include "value_store.h"
#include "runtime/values/values.h"

extern char **environ;

namespace {

constexpr const char *kChildFlag = "VAK_JVM_TEST_CHILD";
constexpr const char *kClass = "vak/bridgetest/Calls";

// The values the operand nodes are made of.
ValueStore operandData;

class JvmTest : public GatewayTest {
 protected:
  TempDir out;

  void SetUp() override {
    GatewayTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    operandData.clear();
  }

  // In the test's own process: true. In the outer run: runs this test in a
  // process of its own (with LD_LIBRARY_PATH naming libjvm.so when asked),
  // checks that it passed, and gives false.
  bool ownProcess(bool withLibrary = true) {
    if (std::getenv(kChildFlag)) return true;
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(t->test_suite_name()) + "." + t->name();
    ChildSpec spec;
    spec.program = "/proc/self/exe";
    spec.args = {"--gtest_filter=" + name};
    for (char **e = environ; *e; ++e)
      if (std::strncmp(*e, "ASAN_OPTIONS=", 13) && std::strncmp(*e, "LD_LIBRARY_PATH=", 16)) spec.env.push_back(*e);
    spec.env.push_back(std::string(kChildFlag) + "=1");
    spec.env.push_back("ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0");
    if (withLibrary) spec.env.push_back(std::string("LD_LIBRARY_PATH=") + VAK_TEST_LIBJVM);
    spec.outputPath = out.file("child.txt");
    ChildProcess child(spec);
    int status = child.wait(120000);
    std::string output = TempDir::read(spec.outputPath);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return false;
  }

  // A constant node of the value (a text of the type, or a number; a null
  // value gives a null constant), which the evaluator gives back as it is.
  static uint16_t operandNode(const ValueDescriptor &v) {
    ConstNode c;
    c.kind = v.state == VAL_STATE_VALUE ? EK_CONST : EK_NULL;
    c.type = v.type;
    c.length = v.length;
    c.decimals = v.scale;
    int bytes = v.length + (v.type & VAL_COUNTED_BIT ? 2 : 0);
    c.data = TRAllocCopy(v.data, bytes > 0 ? bytes : 1);
    return NDNew(c);
  }
  static uint16_t text(const std::string &s, uint8_t type = VAL_CHAR) { return operandNode(operandData.text(s, type)); }
  // A sample of the type and length (its value does not matter).
  static uint16_t sample(uint8_t type, int16_t length) { return operandNode(operandData.room(type, length)); }
  static uint16_t number(uint8_t type, double v, uint8_t state = VAL_STATE_VALUE) {
    return operandNode(operandData.number(v, type, state));
  }
  // The node {266, count, result area, operands}; area false: 511.
  static TreePoolHandle node(const std::vector<uint16_t> &ops, bool area = true) {
    std::vector<int16_t> words = {JVM_NODE_KIND, int16_t(ops.size()),
                                  int16_t(area ? TRAllocCopy(nullptr, 300) : TR_NULL_HANDLE)};
    for (uint16_t h : ops) words.push_back(int16_t(h));
    return TRAllocCopy(words.data(), int32_t(words.size() * 2));
  }
  // Runs the node; the code it gave.
  static int16_t call(TreePoolHandle n, ValueDescriptor *v) {
    clearOutcome();
    ERRResetArgs();
    *v = ValueDescriptor{};
    return JVMCallStatic(n, v);
  }
  static std::string textValue(const ValueDescriptor &v) {
    if (v.type & VAL_COUNTED_BIT) return std::string(reinterpret_cast<char *>(v.data + 2), BYTGet16LE(v.data));
    return std::string(reinterpret_cast<char *>(v.data), size_t(v.length));
  }
  static double numberValue(const ValueDescriptor &v) {
    uint8_t d[8];
    ValueDescriptor target{VAL_DOUBLE, VAL_STATE_NULL, -1, 8, d};
    VALConvert(&v, &target);
    return BYTGetDoubleLE(d);
  }
  // The first call: the VM with the test classes and the given options.
  static void createVm(const std::vector<std::string> &options = {"-Xmx64M"}) {
    std::vector<uint16_t> ops = {number(VAL_LONGINT, 0), text(VAK_TEST_JAVA_CLASSES)};
    for (const std::string &o : options) ops.push_back(text(o));
    ValueDescriptor v;
    ASSERT_EQ(call(node(ops), &v), 0);
    ASSERT_TRUE(JVMCreated());
  }
  // A call of a method of the test class with a result of the sample.
  static int16_t callTest(uint16_t resultSample, const char *method, const std::vector<uint16_t> &params,
                          ValueDescriptor *v, const char *cls = kClass) {
    std::vector<uint16_t> ops = {resultSample, text(cls), text(method)};
    ops.insert(ops.end(), params.begin(), params.end());
    return call(node(ops), v);
  }
};

void noteSignal(int) {}

TEST_F(JvmTest, TheFirstCallCreatesTheVmAndYieldsOneInTheSamplesType) {
  if (!ownProcess()) return;
  ValueDescriptor v;
  uint16_t ops[] = {sample(VAL_DOUBLE, 8), text(VAK_TEST_JAVA_CLASSES), text("-Xmx64M"), text("-Dvak.test=two words")};
  ASSERT_EQ(call(node({ops[0], ops[1], ops[2], ops[3]}), &v), 0);
  EXPECT_EQ(v.type, VAL_DOUBLE);
  EXPECT_EQ(numberValue(v), 1.0);
  ASSERT_TRUE(JVMCreated());
  ASSERT_EQ(JVMOptionCount(), 4);
  EXPECT_STREQ(JVMOption(0), (std::string("-Djava.class.path=") + VAK_TEST_JAVA_CLASSES).c_str());
  EXPECT_STREQ(JVMOption(1), "-Xmx64M");
  EXPECT_STREQ(JVMOption(2), "-Dvak.test=two words");
  EXPECT_STREQ(JVMOption(3), "-Xrs");
  // The options reached the VM.
  ASSERT_EQ(callTest(sample(VAL_VARCHAR, 40), "property", {text("vak.test")}, &v), 0);
  EXPECT_EQ(textValue(v), "two words");
  // The method cache holds System.gc.
  JavaMethodEntry *gc = JVMMethodCache();
  ASSERT_NE(gc, nullptr);
  EXPECT_STREQ(gc->className, "java/lang/System");
  EXPECT_STREQ(gc->methodName, "gc");
  EXPECT_STREQ(gc->signature, "()V");
  EXPECT_EQ(JVMFindMethod(gc, gc->classRef, gc->methodId), gc);
  EXPECT_EQ(JVMFindMethod(gc, gc->classRef, nullptr), nullptr);
}

TEST_F(JvmTest, TheVmLeavesTheProcesssSignalHandlersAlone) {
  if (!ownProcess()) return;
  const int signals[] = {SIGHUP, SIGINT, SIGQUIT};
  for (int s : signals) ::signal(s, noteSignal);
  createVm();
  for (int s : signals) {
    struct sigaction now {};
    ASSERT_EQ(::sigaction(s, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, noteSignal) << "signal " << s;
  }
}

TEST_F(JvmTest, TextResultsArePaddedOrCutAndGcRunsAfterACallWithParameters) {
  if (!ownProcess()) return;
  createVm();
  ValueDescriptor v;
  ASSERT_EQ(callTest(number(VAL_LONGINT, 0), "collections", {}, &v), 0);
  double before = numberValue(v);
  ASSERT_EQ(callTest(sample(VAL_CHAR, 10), "join", {text("ab"), text("cd", VAL_VARCHAR)}, &v), 0);
  EXPECT_EQ(v.type, VAL_CHAR);
  EXPECT_EQ(v.length, 10);
  EXPECT_EQ(textValue(v), "ab+cd     ");
  ASSERT_EQ(callTest(number(VAL_LONGINT, 0), "collections", {}, &v), 0);
  EXPECT_GT(numberValue(v), before);

  ASSERT_EQ(callTest(sample(VAL_CHAR, 4), "join", {text("ab"), text("cd")}, &v), 0);
  EXPECT_EQ(textValue(v), "ab+c");
  ASSERT_EQ(callTest(sample(VAL_VARALPHA, 4), "join", {text("ab"), text("cd")}, &v), 0);
  EXPECT_EQ(textValue(v), "ab+c");
  ASSERT_EQ(callTest(sample(VAL_VARCHAR, 20), "join", {text("ab "), text("cd")}, &v), 0);
  EXPECT_EQ(textValue(v), "ab +cd");
  // A null String result gives a blank text.
  ASSERT_EQ(callTest(sample(VAL_CHAR, 6), "nothing", {text("x")}, &v), 0);
  EXPECT_EQ(textValue(v), "      ");
  ASSERT_EQ(callTest(sample(VAL_VARCHAR, 6), "nothing", {text("x")}, &v), 0);
  EXPECT_EQ(textValue(v), "");
}

TEST_F(JvmTest, NumberParametersAndResultsTakeTheirJavaTypes) {
  if (!ownProcess()) return;
  createVm();
  ValueDescriptor v;
  // int16, int32 and double parameters: the signature part "SID".
  ASSERT_EQ(callTest(sample(VAL_VARCHAR, 30), "types",
                     {number(VAL_INT, -3), number(VAL_LONGINT, 70000), number(VAL_DOUBLE, 2.5)}, &v),
            0)
      << lastRaised();
  EXPECT_EQ(textValue(v), "-3/70000/2.5");
  struct Case {
    uint8_t resultType, parameterType;
    const char *method;
    double parameter, result;
  } cases[] = {
      {VAL_LONGINT, VAL_LONGINT, "twice", 21, 42},
      {VAL_INT, VAL_INT, "negate", 5, -5},
      {VAL_DOUBLE, VAL_DOUBLE, "half", 3, 1.5},
      {VAL_VASTINT, VAL_VASTINT, "half", 5, 3},  // a vastint of scale 0 rounds
      {VAL_DATE, VAL_DATE, "half", 40000000, 20000000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method);
    ASSERT_EQ(callTest(number(c.resultType, 0), c.method, {number(c.parameterType, c.parameter)}, &v), 0)
        << lastRaised();
    EXPECT_EQ(v.type, c.resultType);
    EXPECT_EQ(numberValue(v), c.result);
  }
}

TEST_F(JvmTest, FailedCallsRaiseTheirErrorsAndGiveZero) {
  if (!ownProcess()) return;
  createVm();
  std::vector<uint16_t> twenty = {number(VAL_LONGINT, 0), text(kClass), text("join")};
  for (int i = 0; i < 20; ++i) twenty.push_back(text("p"));
  uint8_t packed[4] = {0, 0, 0, 0x0C};
  uint16_t packedSample = operandNode({VAL_PACKED, VAL_STATE_VALUE, 0, 4, packed});
  uint16_t object = operandNode({VAL_OBJECT, VAL_STATE_VALUE, 0, 4, packed});
  struct Case {
    const char *what;
    TreePoolHandle n;
    int16_t code;
    std::map<int, std::string> args;
  } cases[] = {
      {"20 parameters", node(twenty), JVM_ERR_PARAMETERS, {{5, "maximum parameters exceeded"}}},
      {"two operands", node({number(VAL_LONGINT, 0), text(kClass)}), JVM_ERR_OPERANDS, {}},
      {"no result area", node({number(VAL_LONGINT, 0), text(kClass), text("twice")}, false), JVM_ERR_RESULT_AREA, {}},
      {"packed sample", node({packedSample, text(kClass), text("twice")}), JVM_ERR_TYPE, {}},
      {"numeric class", node({number(VAL_LONGINT, 0), number(VAL_LONGINT, 1), text("twice")}), JVM_ERR_TYPE, {}},
      {"null parameter",
       node({number(VAL_LONGINT, 0), text(kClass), text("twice"), text("a"), number(VAL_LONGINT, 0, VAL_STATE_NULL)}),
       JVM_ERR_NO_VALUE, {}},
      {"object parameter", node({number(VAL_LONGINT, 0), text(kClass), text("twice"), object}), JVM_ERR_OBJECT, {}},
      {"unknown class", node({number(VAL_LONGINT, 0), text("vak/bridgetest/Nothing"), text("twice")}), JVM_ERR_CLASS,
       {{5, "vak/bridgetest/Nothing"}}},
      {"unknown method", node({number(VAL_LONGINT, 0), text(kClass), text("twice"), text("x")}), JVM_ERR_METHOD,
       {{4, "(Ljava/lang/String;)I"}, {3, kClass}, {2, "twice"}}},
      {"exception", node({number(VAL_LONGINT, 7), text(kClass), text("fail"), text("why")}), JVM_ERR_EXCEPTION,
       {{3, kClass}, {2, "fail"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ValueDescriptor v;
    EXPECT_EQ(call(c.n, &v), c.code);
    EXPECT_EQ(lastRaised(), c.code);
    for (const auto &[code, value] : c.args) EXPECT_EQ(argText(code), value) << "argument " << code;
    EXPECT_EQ(v.state, VAL_STATE_VALUE);
    EXPECT_EQ(numberValue(v), 0);
  }
  // The position of the parameter without value (from 0).
  ValueDescriptor v;
  call(cases[5].n, &v);
  const ErrorArgBuffer &b = ERRArgBuffer();
  ErrArgRef args[ERR_MAX_ARGS];
  int last = 0;
  ERRParseArgs(args, &last, b.entries, b.used);
  ASSERT_EQ(last, 1);
  EXPECT_EQ(args[0].code, 6);
  int32_t position;
  std::memcpy(&position, args[0].value, 4);
  EXPECT_EQ(position, 1);
  // The exception was cleared: the next call works.
  ASSERT_EQ(callTest(number(VAL_LONGINT, 0), "twice", {number(VAL_LONGINT, 4)}, &v), 0);
  EXPECT_EQ(numberValue(v), 8);
}

TEST_F(JvmTest, WithoutTheLibraryTheCallGives5129AndTheNextTriesAgain) {
  if (!ownProcess(false)) return;
  ValueDescriptor v;
  std::vector<uint16_t> ops = {number(VAL_LONGINT, 5), text(VAK_TEST_JAVA_CLASSES), text("-Xmx64M")};
  EXPECT_EQ(call(node(ops), &v), JVM_ERR_CREATE);
  EXPECT_EQ(lastRaised(), JVM_ERR_CREATE);
  EXPECT_EQ(numberValue(v), 0);
  EXPECT_FALSE(JVMCreated());
  {
    ScopedEnv notALibrary("LD_LIBRARY_PATH", VAK_TEST_JAVA_CLASSES);
    EXPECT_EQ(call(node(ops), &v), JVM_ERR_CREATE);
    EXPECT_FALSE(JVMCreated());
  }
  ScopedEnv library("LD_LIBRARY_PATH", VAK_TEST_LIBJVM);
  EXPECT_EQ(call(node(ops), &v), 0);
  EXPECT_TRUE(JVMCreated());
  EXPECT_EQ(numberValue(v), 1);
}

// The commit mode of the Java module by product, run from its own jar.
TEST_F(JvmTest, TheModuleCommitsItselfForProductsOtherThanPostgresAndOracle) {
  if (!ownProcess()) return;
  ValueDescriptor v;
  std::vector<uint16_t> ops = {number(VAL_LONGINT, 0), text(std::string(VAK_TEST_HOME_DIR) + "/tarvosk.jar"), text("-Xmx64M")};
  ASSERT_EQ(call(node(ops), &v), 0);
  const struct {
    const char *product;
    int autoCommit;
  } cases[] = {{"postgres", 0}, {"POSTGRES", 0}, {"oracle", 0}, {"sqlserver", 1},
               {"mysql", 1},    {"ibmdb2", 1},   {"vak", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.product);
    ASSERT_EQ(callTest(number(VAL_LONGINT, 0), "autoCommitFor", {text(c.product)}, &v, "vak/tarvosk/Session"), 0)
        << lastRaised();
    EXPECT_EQ(numberValue(v), c.autoCommit);
  }
}

// The evaluator reaches the bridge through the interpreter's hooks.
TEST_F(JvmTest, TheGatewayFillsTheInterpretersJavaHook) {
  ScopedEnv noLibrary("LD_LIBRARY_PATH", nullptr);
  XSHooks().javaCallStatic = nullptr;
  ValueDescriptor v{};
  EXPECT_EQ(XSJavaCallStatic(TR_NULL_HANDLE, &v), JVM_ERR_CREATE);
  EXPECT_EQ(numberValue(v), 0);
  SQLInstallHooks();
  EXPECT_EQ(XSHooks().javaCallStatic, JVMCallStatic);
  std::vector<uint16_t> ops = {number(VAL_LONGINT, 5), text(VAK_TEST_JAVA_CLASSES), text("-Xmx64M")};
  v = ValueDescriptor{};
  clearOutcome();
  EXPECT_EQ(XSJavaCallStatic(node(ops), &v), JVM_ERR_CREATE);
  EXPECT_EQ(lastRaised(), JVM_ERR_CREATE);
  XSHooks().javaCallStatic = nullptr;
}

}  // namespace
