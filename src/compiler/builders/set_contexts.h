// Set descriptions while a statement is compiled: the stack of set contexts
// (20 contexts of 20 table entries each), the set item records, role
// bindings and aliases, and the building of a set evaluation (code 21) with
// its set header and retrieval chain. A field's slot index is its context
// number times 20 plus the table position of its set.
//
// The tables and records live in the persistent region of the tree pool;
// DictObjects in them are pointer-table indices of statement scope.
//
// Table entry, 16 bytes (20 per context):
//   0 i16 set item record | 2 u8 KEEP mark | 3 u8 join kind (3 inner, 0 an
//   item noted for an outer join) | 4 u32 object as named | 8 u32 resolved
//   object | 12 i16 join condition (511) | 14 not set
// Alias entry, 28 bytes (20 per context):
//   0 name (at most 18 characters and a NUL) | 20 i16 name length |
//   22 i16 position of the aliased item | 24 i32 object id (-1 unset)
// Set item record, 32 bytes:
//   0 u32 object as named | 4 u32 resolved object | 8 i16 condition (511,
//   or a role's join condition) | 10 i16 first table entry | 12 i16 number
//   of table entries | 14, 16 i16 words of the server analysis (0) |
//   18 i16 role bindings (511) | 20 i16 next item of the list (511) |
//   22 to 31 not set
// Role binding, 12 bytes: 0 i16 next (511) | 2 u32 role's name object |
//   6 u32 set's name object | 10 not set
#pragma once
#include <cstdint>
#include <vector>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

enum : int {
  GS_MAX_CONTEXTS = 20,
  GS_MAX_ITEMS = 20,
  GS_MAX_ALIASES = 20,
  GS_SLOTS_PER_CONTEXT = 20,
  GS_ALIAS_NAME_MAX = 18,
  GS_ENTRY_SIZE = 16,
  GS_ALIAS_SIZE = 28,
  GS_ITEM_SIZE = 32,
  GS_BINDING_SIZE = 12,
};

// Join kinds of a table entry.
enum : uint8_t { GS_JOIN_OUTER_NOTED = 0, GS_JOIN_INNER = 3 };

// GSAddSet modes: the current set taken without being named, a set named.
enum : int { GS_ADD_CURRENT = 1, GS_ADD_NAMED = 2 };

enum : int16_t {
  GS_ERR_LATER_SET = 4498,
  GS_ERR_ROLE_TWICE = 7001,
  GS_ERR_ROLE_UNMATCHED = 7002,
  GS_ERR_ROLE_GONE = 7022,
  GS_ERR_NO_ROLES = 7042,
  GS_ERR_TOO_MANY_SETS = 7006,
  GS_ERR_MEMBER_MISSING = 7007,
  GS_ERR_SET_NOT_FOUND = 7014,
  GS_ERR_ROLE_BINDING = 7020,
  GS_ERR_ALIAS_TWICE = 7030,
  GS_ERR_ALIAS_ON_SET = 7031,
  GS_ERR_NOT_A_SET_ITEM = 7787,
  GS_ERR_NOT_ROLE_OBJECT = 7879,
};

struct SetTableEntry {
  TreePoolHandle item = TR_NULL_HANDLE;
  uint8_t keep = 0;
  uint8_t joinKind = GS_JOIN_INNER;
  DictObject *named = nullptr;
  DictObject *resolved = nullptr;
  TreePoolHandle joinCondition = TR_NULL_HANDLE;
};

struct SetAlias {
  char name[GS_ALIAS_NAME_MAX + 1] = {};
  int16_t length = 0;
  int16_t position = 0;
  int32_t objectId = -1;
};

struct SetItemRecord {
  DictObject *named = nullptr;
  DictObject *resolved = nullptr;
  TreePoolHandle condition = TR_NULL_HANDLE;
  int16_t firstEntry = 0;
  int16_t entryCount = 0;
  int16_t server1 = 0, server2 = 0;
  TreePoolHandle bindings = TR_NULL_HANDLE;
  TreePoolHandle next = TR_NULL_HANDLE;
};

// One set context.
struct SetSpecContext {
  TreePoolHandle items = TR_NULL_HANDLE;    // the item table
  int16_t lastItem = -1;                    // index of the last table entry
  TreePoolHandle selection = TR_NULL_HANDLE;
  TreePoolHandle aliases = TR_NULL_HANDLE;  // the alias table
  int16_t lastAlias = -1;
  int16_t aggregate = 0;
  int16_t outerJoins = 1;                   // negative: outer joins forbidden
  TreePoolHandle firstItem = TR_NULL_HANDLE;  // set item records in list order
  TreePoolHandle lastRecord = TR_NULL_HANDLE;
  TreePoolHandle firstStep = TR_NULL_HANDLE;  // the planner's first retrieval step
  TreePoolHandle lastStep = TR_NULL_HANDLE;
  int16_t server = 1;                         // server slot: 1 this database
  bool distinct = false;                      // SELECT DISTINCT, not grouped
  // A grouping over server sets: the GROUP BY keys (SortKey chain, 511
  // for aggregates over one group), the output columns (OutputColumn
  // chain; 511 when not grouped) and the group condition (511 none) that a
  // server statement may compute.
  TreePoolHandle grouping = TR_NULL_HANDLE;
  TreePoolHandle groupedColumns = TR_NULL_HANDLE;
  TreePoolHandle groupCondition = TR_NULL_HANDLE;
};

// The per-statement state of the set builder.
struct SetSpecState {
  SetSpecContext contexts[GS_MAX_CONTEXTS];
  int depth = -1;
  TreePoolHandle statementHandles[64];
  uint8_t statementFlags[GS_MAX_CONTEXTS] = {};
  uint8_t setFlags = 0;          // member flags of the statement's stored sets
  int16_t defaultServer = 0;     // "$DefaultSet"'s server number
  bool serverStatement = false;  // a stored set of a server was named
  bool localProcessing = false;  // the statement runs here
  bool serverDocument = false;   // a document of a server was named
  TreePoolHandle pendingNames = TR_NULL_HANDLE;  // the statement's listed stored sets (name_lists.h)
};
SetSpecState &GSSetSpecs();

// The set context of a number (0 to depth), or null.
SetSpecContext *GSContext(int number);
// The number of a context of the stack.
int GSContextNumber(const SetSpecContext *context);

// Table entries, aliases, item records and role bindings.
bool GSGetEntry(const SetSpecContext *context, int position, SetTableEntry &out);
void GSPutEntry(SetSpecContext *context, int position, const SetTableEntry &entry);
bool GSGetAlias(const SetSpecContext *context, int index, SetAlias &out);
bool GSGetItem(TreePoolHandle item, SetItemRecord &out);
void GSPutItem(TreePoolHandle item, const SetItemRecord &record);
// A role binding record {next 511, role, set}; 511 when the pool is full.
TreePoolHandle GSRoleBinding(DictObject *role, DictObject *set);
// Puts a binding in front of a chain; reads one binding.
TreePoolHandle GSChainBinding(TreePoolHandle binding, TreePoolHandle chain);
bool GSGetBinding(TreePoolHandle binding, DictObject **role, DictObject **set, TreePoolHandle *next);

// Opens a context (7029 at the twenty-first; null then); closes the
// innermost (the one now innermost, or null).
SetSpecContext *GSSetSpecPush();
SetSpecContext *GSSetSpecPop();
// The start of a statement: no context, the per-statement tables cleared.
void GSResetSetSpecs();

// Adds a named set to the context (see set_add.cpp); the set item record's
// handle, or 511 after the error was raised.
TreePoolHandle GSAddSet(DictObject *object, TreePoolHandle bindings, SetSpecContext *context, int mode);
// The sets of a definition being compiled (a generated "! create$$"
// command): adds the object to the context's table entries (set item 511)
// unless an entry holds it already (from the second entry on when the first
// is a role); after the first, only an entity set, form, document,
// relationship of kind 7, menu or in-core entity set (7787), and the role's
// own object when the first is a role (7879). Its position, or -1 after the
// error was raised.
int CMPAddSetItem(DictObject *object, SetSpecContext *context);

// Adds an alias for the set item (7030 twice, 7031 on a stored set); 0 or
// the code raised.
int16_t GSAddAlias(SetSpecContext *context, const char *name, int length, TreePoolHandle item);
// The alias entry by name (ignoring case) or, with a null name, by object
// id (-1 any); its index, or -1.
int GSFindAlias(const SetSpecContext *context, const char *name, int length, int32_t objectId);

// The head shared by the set statements of codes 21 to 25 and 36: at 0 the
// code, at 2 the second word, at 8 an int32 0, at 12 the header and at 16
// its address (0).
void GSStatementHead(uint8_t *node, int16_t code, TreePoolHandle second, TreePoolHandle header);
// Plans the context: the set evaluation (code 21) over its retrieval
// chain, or 511 after the error was raised.
TreePoolHandle GSBuildSetSpec(TreePoolHandle setList, TreePoolHandle condition, SetSpecContext *context,
                              TreePoolHandle outerItem, int joinMode);
// Appends a filter statement (code 27) for the condition to the chain
// being built; its handle, or 511.
TreePoolHandle GSFilterNode(TreePoolHandle setEval, TreePoolHandle condition);
// The join of one relationship item (kind 6 or 7) of the context: its roles
// (the ids of its list at 28, a role bound by the item's role bindings
// replaced by the bound set) matched to the context's table entries in
// order, and its stored join condition loaded over the matched positions.
// *condition is 511 when the relationship joins nothing (no role matched
// and it has data, or it is the context's only item, or some matched with
// partial joins allowed, or it stores no condition); positions gets the
// positions of the sets it connects. 0 or the
// code raised: 7042 no roles, 7022 a role gone, 7020 a binding to another
// set, 7001 a role matched twice, 7002 roles left unmatched.
int16_t GSRelationshipJoin(SetSpecContext *context, DictObject *relationship, TreePoolHandle item, int position,
                           bool partial, TreePoolHandle *condition, std::vector<int16_t> *positions);

// 1 when the condition refers to a field of a set that a step after
// lastStep retrieves (the set's and the field's names are then error
// argument 2 as "set.field"); 0 otherwise. stepOfSlot gives, per slot of
// the context, the step that retrieves it (-1 none).
int GSCheckStepRefs(TreePoolHandle condition, int lastStep, int stepCount, const int8_t *stepOfSlot, int context);
