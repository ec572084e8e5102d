// The in-process Java bridge (see jvm_bridge.h): VM creation through the
// library that LD_LIBRARY_PATH names, and the "$java" call through JNI.
#include "sqlgateway/jdbc/jvm_bridge.h"

#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "runtime/values/values.h"

namespace {

using CreateVm = jint (*)(JavaVM **, void **, void *);

// The bridge's state for the life of the process.
struct Bridge {
  // Set as the last step of creation; once it is true, vm, env and fn are all set.
  bool created = false;
  JavaVM *vm = nullptr;
  // JNI ties this pointer to the thread that created the VM, and nothing here attaches another, so
  // every call has to come from that thread.
  JNIEnv *env = nullptr;
  // The JNI function table, called in the C manner with env as the first argument.
  const JNINativeInterface_ *fn = nullptr;
  // Head of a linked list of calloc'ed entries; new ones go in at the front.
  JavaMethodEntry *cache = nullptr;
  // The class-path option, the user options and -Xrs of the creating call.
  char options[JVM_MAX_OPTIONS + 2][JVM_TEXT_MAX + 32] = {};
  int optionCount = 0;
};

// One instance, constructed on first use and shared by all functions here.
Bridge &B() {
  static Bridge b;
  return b;
}

// Node words: 0 kind, 1 operand count, 2 result area, 3.. the operands.
enum { NODE_COUNT = 1, NODE_RESULT = 2, NODE_OPERANDS = 3 };

constexpr const char *kStringType = "Ljava/lang/String;";
constexpr const char *kTooManyParameters = "maximum parameters exceeded";

// Where a "$java" value is kept when the node gives no result area.
uint8_t zeroArea[8];

// Copied bytewise so that the node's address needs no 16-bit alignment.
int16_t nodeWord(const uint8_t *node, int i) {
  int16_t w;
  std::memcpy(&w, node + 2 * i, 2);
  return w;
}

bool isText(uint8_t type) {
  // Only the case and collation bits are ignored. The counted bit stays in the comparison.
  uint8_t base = uint8_t(type & ~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT));
  return base == VAL_CHAR || base == VAL_VARCHAR;
}
bool isCounted(uint8_t type) { return (type & VAL_COUNTED_BIT) != 0; }

// The characters of a text value.
std::string textOf(const ValueDescriptor &v) {
  if (!v.data || v.length <= 0) return "";
  // A counted text starts with a little-endian count, held between 0 and the declared length: with
  // length 10, a count of 12 yields 10 characters. A fixed text is taken whole, trailing blanks
  // included.
  if (isCounted(v.type)) {
    int n = BYTGet16LE(v.data);
    if (n < 0) n = 0;
    if (n > v.length) n = v.length;
    return std::string(reinterpret_cast<const char *>(v.data + 2), size_t(n));
  }
  return std::string(reinterpret_cast<const char *>(v.data), size_t(v.length));
}

// What a failed call reports: the code and its arguments. An error of the
// evaluator is raised already.
struct Failure {
  // 0 means no failure so far. The steps of a call test this before they go on.
  int16_t code = 0;
  // The code is still returned to the caller, but raise() then adds nothing.
  bool raised = false;
  std::string className, methodName, signature;
  // The parameter at fault, counted from 0.
  int32_t position = -1;
  void raise() const;
};

// Evaluates operand i of the node; false (an error raised by the
// evaluator) when it cannot be.
bool evaluate(const uint8_t *node, int i, ValueDescriptor *v, Failure *f) {
  *v = ValueDescriptor{};
  // Handles are kept in signed words; the cast keeps those above 32767 from turning negative.
  if (int16_t err = EVEvalOperand(uint16_t(nodeWord(node, NODE_OPERANDS + i)), v)) {
    f->code = err;
    f->raised = true;
    return false;
  }
  return true;
}

// Operand i as a text with a value of at most 256 characters; false with 5140 otherwise.
bool textOperand(const uint8_t *node, int i, std::string *text, Failure *f) {
  ValueDescriptor v;
  if (!evaluate(node, i, &v, f)) return false;
  // A null text is refused with the same code as a wrong type. If the evaluation itself fails, the
  // evaluator's code stands instead.
  if (!isText(v.type) || v.state != VAL_STATE_VALUE) {
    f->code = JVM_ERR_TYPE;
    return false;
  }
  *text = textOf(v).substr(0, JVM_TEXT_MAX);
  return true;
}

// The JNI return type for the value type of the result sample, or null.
const char *returnType(uint8_t type) {
  // The text returned ends the method signature, and its first letter also picks the JNI call in
  // callMethod. VAL_VASTINT and VAL_DATE travel as Java doubles.
  switch (type) {
    case VAL_LONGINT: return "I";
    case VAL_INT: return "S";
    case VAL_VASTINT:
    case VAL_DOUBLE:
    case VAL_DATE: return "D";
    default: return isText(type) ? kStringType : nullptr;
  }
}

// A number value converted to the given number type and scale 0.
void convertNumber(const ValueDescriptor &v, uint8_t type, uint8_t *bytes) {
  // The buffer must hold 2 bytes for VAL_INT, 4 for VAL_LONGINT and 8 for any other type.
  ValueDescriptor target{type, VAL_STATE_NULL, 0, int16_t(type == VAL_INT ? 2 : type == VAL_LONGINT ? 4 : 8), bytes};
  VALConvert(&v, &target);
}

// The output as the 32-bit integer value converted to its type.
void setNumber(ValueDescriptor *out, double value) {
  // Without a result area the value goes to the shared zeroArea as a VAL_LONGINT, where the next
  // such result overwrites it.
  if (!out->data) {
    *out = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, zeroArea};
    BYTPut32LE(zeroArea, uint32_t(int32_t(value)));
    return;
  }
  out->state = VAL_STATE_VALUE;
  VALFromDouble(value, 0, out);
}

// A Java string result into the output's text: counted texts take the
// shorter of the text and the declared length, fixed texts are
// blank-padded (or cut) to it; a null string gives a blank text.
void setText(ValueDescriptor *out, const char *chars) {
  // The length is in bytes of JNI's modified UTF-8, so cutting counts bytes and not characters.
  // "abc" in a fixed text of 5 becomes "abc" and two blanks; in a counted text it becomes count 3
  // and three bytes.
  size_t n = chars ? std::strlen(chars) : 0;
  size_t room = out->length > 0 ? size_t(out->length) : 0;
  if (n > room) n = room;
  out->state = VAL_STATE_VALUE;
  if (isCounted(out->type)) {
    BYTPut16LE(out->data, uint16_t(n));
    if (n) std::memcpy(out->data + 2, chars, n);
    return;
  }
  if (n) std::memcpy(out->data, chars, n);
  std::memset(out->data + n, ' ', room - n);
}

// Clears a pending Java exception; true when there was one.
bool clearException(bool describe) {
  // JNI allows hardly any call while an exception is pending, so this must run before the next
  // ordinary one. Describing comes before clearing because it prints the pending exception. The
  // reference obtained here is a local one and has to be given back.
  Bridge &b = B();
  jthrowable e = b.fn->ExceptionOccurred(b.env);
  if (!e) return false;
  if (describe) b.fn->ExceptionDescribe(b.env);
  b.fn->ExceptionClear(b.env);
  b.fn->DeleteLocalRef(b.env, e);
  return true;
}

// The first call: creates the VM from operand 2 (the class path) and the
// options of operands 3 to 12, and caches System.gc.
void createFromNode(const uint8_t *node, int count, const std::string &classPath, Failure *f) {
  // Owns the characters that list points to, so it must live until JVMCreate returns.
  std::string options[JVM_MAX_OPTIONS];
  const char *list[JVM_MAX_OPTIONS];
  int n = 0;
  // Index 2 is the third operand. Operands beyond the tenth option are not evaluated.
  for (int i = 2; i < count && n < JVM_MAX_OPTIONS; ++i, ++n) {
    if (!textOperand(node, i, &options[n], f)) return;
    list[n] = options[n].c_str();
  }
  if (!JVMCreate(classPath.c_str(), list, n)) {
    f->code = JVM_ERR_CREATE;
    return;
  }
  Bridge &b = B();
  jclass system = b.fn->FindClass(b.env, "java/lang/System");
  jmethodID gc = system ? b.fn->GetStaticMethodID(b.env, system, "gc", "()V") : nullptr;
  // A failed lookup leaves an exception pending. The entry is still made, with a null method id
  // that callMethod tests before use.
  clearException(false);
  // Without memory there is no entry, and the later calls simply skip the garbage collection.
  auto *e = static_cast<JavaMethodEntry *>(std::calloc(1, sizeof(JavaMethodEntry)));
  if (e) {
    std::snprintf(e->className, sizeof e->className, "%s", "java/lang/System");
    std::snprintf(e->methodName, sizeof e->methodName, "%s", "gc");
    std::snprintf(e->signature, sizeof e->signature, "%s", "()V");
    // This reference is not deleted, because callMethod uses it after later calls.
    e->classRef = system;
    e->methodId = gc;
    e->next = b.cache;
    b.cache = e;
  }
}

void Failure::raise() const {
  // The evaluator has already reported its error; raising again would report it twice.
  if (raised) return;
  switch (code) {
    case JVM_ERR_PARAMETERS: ERRPushText(5, kTooManyParameters); break;
    case JVM_ERR_NO_VALUE:
    case JVM_ERR_OBJECT: ERRPushInt32(6, position); break;
    case JVM_ERR_CLASS: ERRPushText(5, className.c_str()); break;
    case JVM_ERR_METHOD:
      ERRPushText(4, signature.c_str());
      ERRPushText(3, className.c_str());
      ERRPushText(2, methodName.c_str());
      break;
    case JVM_ERR_EXCEPTION:
      ERRPushText(3, className.c_str());
      ERRPushText(2, methodName.c_str());
      break;
    // The remaining codes take no arguments from here; for a failed VM start JVMCreate has pushed
    // them itself.
    default: break;
  }
  ERRRaise(code);
}

// A call with the VM: operand 2 the class, 3 the method, 4.. the parameters.
void callMethod(const uint8_t *node, int count, const std::string &className, const char *resultType,
                ValueDescriptor *out, Failure *f) {
  Bridge &b = B();
  f->className = className;
  if (!textOperand(node, 2, &f->methodName, f)) return;
  // The count includes the sample, the class and the method: 5 operands leave 2 parameters, and 3
  // leave none.
  int parameters = count - 3;
  if (parameters > JVM_MAX_PARAMETERS) {
    f->code = JVM_ERR_PARAMETERS;
    return;
  }
  jvalue args[JVM_MAX_PARAMETERS];
  // Packed by made and not by parameter position, so that the cleanup releases exactly the strings
  // created.
  jstring strings[JVM_MAX_PARAMETERS];
  int made = 0;
  std::string signature = "(";
  // A break inside the switch leaves only the switch; the test of f->code is what ends the loop
  // after such an error.
  for (int p = 0; p < parameters && !f->code; ++p) {
    ValueDescriptor v;
    if (!evaluate(node, 3 + p, &v, f)) break;
    // Null has no counterpart in the call, so a null parameter of any type is an error.
    if (v.state != VAL_STATE_VALUE) {
      f->code = JVM_ERR_NO_VALUE;
      f->position = p;
      break;
    }
    uint8_t bytes[8];
    switch (v.type) {
      case VAL_INT:
        convertNumber(v, VAL_INT, bytes);
        args[p].s = BYTGet16LE(bytes);
        signature += 'S';
        break;
      case VAL_LONGINT:
        convertNumber(v, VAL_LONGINT, bytes);
        args[p].i = int32_t(BYTGet32LE(bytes));
        signature += 'I';
        break;
      case VAL_VASTINT:
      case VAL_DOUBLE:
      case VAL_DATE:
        convertNumber(v, VAL_DOUBLE, bytes);
        args[p].d = BYTGetDoubleLE(bytes);
        signature += 'D';
        break;
      case VAL_OBJECT:
        f->code = JVM_ERR_OBJECT;
        f->position = p;
        break;
      default:
        if (!isText(v.type)) {
          f->code = JVM_ERR_TYPE;
          break;
        }
        // The text is handed over as a C string, so it ends at the first NUL byte.
        strings[made] = b.fn->NewStringUTF(b.env, textOf(v).c_str());
        if (!strings[made]) {
          clearException(true);
          f->code = JVM_ERR_EXCEPTION;
          break;
        }
        args[p].l = strings[made++];
        signature += kStringType;
        break;
    }
  }
  // A VAL_INT and a text parameter with a VAL_LONGINT sample give "(SLjava/lang/String;)I".
  signature += ")";
  signature += resultType;
  f->signature = signature;

  jclass cls = nullptr;
  // From here each step runs only while no error is set, but the releases at the end run in every
  // case.
  if (!f->code) {
    cls = b.fn->FindClass(b.env, className.c_str());
    if (!cls) {
      clearException(false);
      f->code = JVM_ERR_CLASS;
    }
  }
  jmethodID method = nullptr;
  if (!f->code) {
    // Finds static methods only, and the signature must match exactly, return type included. The
    // result sample therefore has to fit the Java method's declared type.
    method = b.fn->GetStaticMethodID(b.env, cls, f->methodName.c_str(), signature.c_str());
    if (!method) {
      clearException(false);
      f->code = JVM_ERR_METHOD;
    }
  }
  if (!f->code) {
    // The result is stored before the exception check below. After an exception that value is
    // meaningless, and JVMCallStatic replaces it with 0.
    switch (resultType[0]) {
      case 'I': setNumber(out, b.fn->CallStaticIntMethodA(b.env, cls, method, args)); break;
      case 'S': setNumber(out, b.fn->CallStaticShortMethodA(b.env, cls, method, args)); break;
      case 'D': setNumber(out, b.fn->CallStaticDoubleMethodA(b.env, cls, method, args)); break;
      default: {
        auto s = static_cast<jstring>(b.fn->CallStaticObjectMethodA(b.env, cls, method, args));
        // The characters may be fetched only while no exception is pending.
        if (s && !b.fn->ExceptionCheck(b.env)) {
          const char *chars = b.fn->GetStringUTFChars(b.env, s, nullptr);
          setText(out, chars);
          if (chars) b.fn->ReleaseStringUTFChars(b.env, s, chars);
        } else {
          setText(out, nullptr);
        }
        if (s) b.fn->DeleteLocalRef(b.env, s);
        break;
      }
    }
    if (clearException(true)) f->code = JVM_ERR_EXCEPTION;
  }
  // These references would otherwise pile up over the session, since no return to Java code
  // releases them.
  if (cls) b.fn->DeleteLocalRef(b.env, cls);
  for (int i = 0; i < made; ++i) b.fn->DeleteLocalRef(b.env, strings[i]);
  // Runs the cached System.gc after every call that has parameters, including one that failed on
  // the way.
  if (parameters > 0 && b.cache && b.cache->methodId) {
    b.fn->CallStaticVoidMethod(b.env, static_cast<jclass>(b.cache->classRef),
                               static_cast<jmethodID>(b.cache->methodId));
    clearException(false);
  }
}

}  // namespace

int JVMCreate(const char *classPath, const char *const *options, int count) {
  Bridge &b = B();
  // A process gets one VM: later calls succeed without looking at their arguments.
  if (b.created) return 1;
  const char *library = std::getenv("LD_LIBRARY_PATH");
  if (!library) return 0;
  // The variable's whole value is passed on as one file name, so it has to name the library itself
  // and not a list of directories.
  void *handle = ::dlopen(library, RTLD_LAZY);
  if (!handle) return 0;
  auto create = reinterpret_cast<CreateVm>(::dlsym(handle, "JNI_CreateJavaVM"));
  if (!create) return 0;

  if (count > JVM_MAX_OPTIONS) count = JVM_MAX_OPTIONS;
  if (count < 0) count = 0;
  // Starts the list afresh, so a retry after a failed creation does not append to the old options.
  b.optionCount = 0;
  // The prefix has 18 characters; with 256 of class path and the NUL that makes 275, within the
  // row's 288.
  std::snprintf(b.options[b.optionCount++], sizeof b.options[0], JVM_CLASS_PATH_OPTION,
                std::string(classPath ? classPath : "").substr(0, JVM_TEXT_MAX).c_str());
  for (int i = 0; i < count; ++i)
    std::snprintf(b.options[b.optionCount++], sizeof b.options[0], "%.256s", options[i] ? options[i] : "");
  std::snprintf(b.options[b.optionCount++], sizeof b.options[0], "%s", JVM_REDUCED_SIGNALS);

  JavaVMOption list[JVM_MAX_OPTIONS + 2] = {};
  for (int i = 0; i < b.optionCount; ++i) list[i].optionString = b.options[i];
  JavaVMInitArgs init{};
  init.version = JVM_VERSION;
  init.nOptions = b.optionCount;
  init.options = list;
  // Makes the VM pass over unknown options that begin with "-X" or "_"; other unknown ones still
  // fail the creation.
  init.ignoreUnrecognized = JNI_TRUE;
  JavaVM *vm = nullptr;
  void *env = nullptr;
  jint rc = create(&vm, &env, &init);
  if (rc < 0) {
    ERRPushText(5, b.options[0]);
    ERRPushInt32(6, rc);
    return 0;
  }
  b.vm = vm;
  b.env = static_cast<JNIEnv *>(env);
  b.fn = b.env->functions;
  b.fn->EnsureLocalCapacity(b.env, JVM_LOCAL_CAPACITY);
  b.created = true;
  return 1;
}

// Compares the raw pointers, so a second JNI reference to the same class does not match.
JavaMethodEntry *JVMFindMethod(JavaMethodEntry *list, void *classRef, void *methodId) {
  for (JavaMethodEntry *e = list; e; e = e->next)
    if (e->classRef == classRef && e->methodId == methodId) return e;
  return nullptr;
}

int16_t JVMCallStatic(TreePoolHandle handle, ValueDescriptor *out) {
  Failure f;
  const auto *node = static_cast<const uint8_t *>(TRHandleToPtr(handle));
  int count = node ? nodeWord(node, NODE_COUNT) : 0;
  TreePoolHandle area = node ? TreePoolHandle(nodeWord(node, NODE_RESULT)) : TR_NULL_HANDLE;
  // Cleared first, so that an error before the area is resolved sends the final 0 to zeroArea.
  out->data = nullptr;
  if (count < 3) {
    f.code = JVM_ERR_OPERANDS;
  } else if (area == TR_NULL_HANDLE || !(out->data = static_cast<uint8_t *>(TRHandleToPtr(area)))) {
    f.code = JVM_ERR_RESULT_AREA;
  }

  ValueDescriptor sample;
  const char *resultType = nullptr;
  if (!f.code && evaluate(node, 0, &sample, &f)) {
    resultType = returnType(sample.type);
    if (!resultType) f.code = JVM_ERR_TYPE;
    out->type = sample.type;
    out->scale = sample.scale;
    out->length = sample.length;
    out->state = VAL_STATE_NULL;
  }
  std::string second;
  if (!f.code) textOperand(node, 1, &second, &f);
  if (!f.code) {
    // The VM's existence alone decides how the operands are read. The creating call runs no Java
    // method and yields 1; if creation fails, the next call tries it again.
    if (!B().created) {
      createFromNode(node, count, second, &f);
      if (!f.code) setNumber(out, 1);
    } else {
      callMethod(node, count, second, resultType, out, &f);
    }
  }
  if (!f.code) return 0;
  f.raise();
  // Done after raising, so out holds a defined 0 on each error path.
  setNumber(out, 0);
  return f.code;
}

bool JVMCreated() { return B().created; }
int JVMOptionCount() { return B().optionCount; }
const char *JVMOption(int i) { return i >= 0 && i < B().optionCount ? B().options[i] : ""; }
JavaMethodEntry *JVMMethodCache() { return B().cache; }
