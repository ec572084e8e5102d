// The in-process Java bridge of "$java": the agent loads the Java VM library
// named by LD_LIBRARY_PATH, creates one VM for the session on the first call
// and then calls static methods of Java classes with text and number
// arguments and a text or number result.
//
// The node (expression node kind 266): {266, operand count, result area
// handle, operand handles...}. Operands: 1 the result sample (its type fixes
// the result's), 2 the class path (first call) or the class name with "/"
// between package parts, 3 to 12 the VM options (first call) or 3 the method
// name and 4 onwards its parameters (at most 19).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

struct ValueDescriptor;

enum : int {
  JVM_NODE_KIND = 266,
  JVM_MAX_OPTIONS = 10,       // user options of the creating call
  JVM_MAX_PARAMETERS = 19,
  JVM_TEXT_MAX = 256,         // class path, class name, method name, an option
  JVM_LOCAL_CAPACITY = 128,   // local references reserved at creation
  JVM_VERSION = 0x10006,      // JNI 1.6
};

// Errors of the bridge.
enum : int16_t {
  JVM_ERR_CREATE = 5129,
  JVM_ERR_OPERANDS = 5131,
  JVM_ERR_RESULT_AREA = 5132,
  JVM_ERR_PARAMETERS = 5133,
  JVM_ERR_NO_VALUE = 5134,
  JVM_ERR_OBJECT = 5135,
  JVM_ERR_CLASS = 5137,
  JVM_ERR_METHOD = 5138,
  JVM_ERR_EXCEPTION = 5139,
  JVM_ERR_TYPE = 5140,
};

// The option that keeps the VM from touching the process's signal handling;
// it follows the user options.
#define JVM_REDUCED_SIGNALS "-Xrs"
#define JVM_CLASS_PATH_OPTION "-Djava.class.path=%s"

// An entry of the method cache.
struct JavaMethodEntry {
  char className[JVM_TEXT_MAX + 1];
  char methodName[JVM_TEXT_MAX + 1];
  char signature[JVM_TEXT_MAX + 1];
  void *classRef;  // jclass
  void *methodId;  // jmethodID
  JavaMethodEntry *next;
};

// Creates the VM with the class path and the user options (at most ten,
// each cut to 256 characters): 1 when the VM exists, 0 on failure (a
// failing JNI_CreateJavaVM pushes the class-path option as argument 5 and
// its result as argument 6).
int JVMCreate(const char *classPath, const char *const *options, int count);
// The entry of the list for the class reference and method id, or null.
JavaMethodEntry *JVMFindMethod(JavaMethodEntry *list, void *classRef, void *methodId);
// Runs the "$java" node into out (its data the node's result area); the
// errors are raised and out then holds 0. Result 0 or the code raised.
int16_t JVMCallStatic(TreePoolHandle node, ValueDescriptor *out);

// Whether the VM has been created, and the option list it was created with
// (the class-path option first, then the user options, then "-Xrs").
bool JVMCreated();
int JVMOptionCount();
const char *JVMOption(int i);
// The head of the method cache (the entry of System.gc once the VM exists).
JavaMethodEntry *JVMMethodCache();
