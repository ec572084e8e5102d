// Calls of the directory manager and the object cache into later parts of
// the dictionary (coherence and change log, definition records of forms and
// windows, program dependencies, the definition compiler's session state)
// and into higher layers (set execution, the statement parser, the SQL
// gateway's server table). Each hook has a do-nothing or no-gateway
// default; the code that provides the service fills it in. Every such call
// of the dictionary core is listed here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/memory/tree_pool.h"

struct DictObject;
struct DescriptorSlot;

struct DictionaryHooks {
  // Coherence: take the exclusive dictionary lock and bring the cache up to
  // date (0 or an error code). Unset: the plain lock (MUDictLock 1).
  int16_t (*lockExclusive)(DictObject *object) = nullptr;
  // Coherence: whether the change-log switch is on, and logging one change
  // of an object (change kind 5 renamed away, 6 renamed to). Unset: off.
  bool (*changeLogOn)() = nullptr;
  int16_t (*logChange)(DictObject *object, DictObject *directory, int changeKind) = nullptr;
  // Set execution: release the run-time value of a variable that another
  // agent erased or renamed (the release statement over its id).
  void (*releaseVariable)(int32_t id) = nullptr;
  // Statement parser: run a generated command text as the next statement
  // (reset the statement, read its first token, parse it); the parser's
  // result. Unset: 4001.
  int (*parseCommand)(const char *text) = nullptr;
  // Definition compiler: store a compiled expression (a tree-pool handle)
  // node by node into the open record list of a descriptor slot (0 or the
  // code raised). Unset: 4001.
  int16_t (*storeExpression)(DescriptorSlot *slot, uint16_t expression) = nullptr;
  // Forms run time: runs a form statement node (the release of a cached
  // form, display or menu definition, code 105); 0 or an error code.
  // Unset: nothing is cached.
  int16_t (*runFormStatement)(TreePoolHandle statement) = nullptr;
  // Window run time: whether the language's output window is framed (the
  // header nodes of loaded forms take row and column 1 then). Unset: no.
  bool (*outputFramed)() = nullptr;
  // Program dependencies: start the record of an object afresh (mode 2 for
  // a new directory), note a used id, and end the recording.
  int16_t (*depBeginProgram)(int32_t id, int mode) = nullptr;
  void (*depNoteId)(int32_t id) = nullptr;
  int16_t (*depFlush)() = nullptr;
  // Definition compiler: whether the one-shot system override is set; the
  // check that reads it also clears it.
  bool (*takeSystemOverride)() = nullptr;
  // Set execution: whether the session directory's file was broken by a set
  // operation (it is then kept at shutdown).
  bool (*setFileBroken)() = nullptr;
  // Statement parser: report a failed lookup of a directory object as a
  // syntax error of the statement (gives the code to return).
  int16_t (*directoryError)(int16_t code) = nullptr;
  // SQL gateway: resolve the server alias of a set definition to a server
  // number (0 or 7901, *number 1 by default), and whether a server number is
  // the agent-to-agent server (an unknown number raises 7901). Unset: no
  // gateway (see DDFindServerAlias and DDIsAgentServer).
  int16_t (*findServerAlias)(int optional, const char *alias, char *serverName, uint8_t *number) = nullptr;
  int (*isAgentServer)(int number) = nullptr;
  // SQL gateway: a new entity set on a server was created; warning 7902
  // when none of its fields can serve as its key. Unset: nothing.
  void (*checkServerKey)(DictObject *set) = nullptr;
  // Set execution: runs a definition query (a compiled set description,
  // a tree-pool handle) to its end; each member as the record image of
  // each of its items (a missing member of a COMPLETE set comes as bytes
  // of 3). 0 or the code raised. Unset: 4001.
  int16_t (*definitionRows)(uint16_t setEval, std::vector<std::vector<std::string>> *rows) = nullptr;
};

DictionaryHooks &DDHooks();

// The gateway's alias lookup through the hook; without a gateway no alias is
// known: *number 1 and 7901.
int16_t DDFindServerAlias(int optional, const char *alias, char *serverName, uint8_t *number);
// The gateway's agent-server test through the hook; without a gateway no
// server is known: 7901 raised and 0.
int DDIsAgentServer(int number);
