// The query planner: the order of retrieval of a set description's items
// and the retrieval step of each.
//
// OPTChooseOrder distributes the WHERE condition over the items (each
// item's own predicate), links items joined by a predicate (SQL-style
// statements; relationships through their stored join condition), and
// searches the orders depth-first from every item, at most three branches
// a level, for the cheapest: per step rows = selectivity × record count
// (1 when the selectivity is 0), the row product times the step's weight
// added to the cost. OPTStrategy emits one retrieval step per item: a scan
// (code 26, with a 48-byte key-range record when an index predicate is
// chosen) for an entity set, a relationship of kind 7, a form, a menu and
// an in-core entity set; a stored-set scan (code 28) with its layout
// signature for a stored set; a document step (code 29); and fills the set
// header's arrays for the item's slots from their structure records. With
// the trace on, the order and each item's access go to the session's
// output channel.
//
// JoinLink record, 24 bytes (made in pairs, one each way): 0 i16 the other
// item | 2 i16 next link of this item | 4 i16 join predicate (511) | 6 i16
// reverse link | 8 i16 index predicate entering the other item (511) |
// 10 i16 visited mark | 12 not set | 16 f32 selectivity of entering the
// other item (1.0) | 20 i16 index field (-1 none, -2 not usable) | 22 not
// set
#pragma once
#include <cstdint>
#include <vector>

#include "compiler/builders/condition_tree.h"
#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

struct SetSpecContext;
struct ValueDescriptor;

constexpr const char *OPT_CONFIG_FILE = "config.str";

enum : int16_t {
  OPT_ERR_OUTER_ORDER = 1098,
  OPT_ERR_OUTER_TWICE = 1099,
  OPT_ERR_NO_ORDER = 7003,
  OPT_ERR_FIRST_RELATIONSHIP = 7011,
};

// The session's cost factors (config.str: five reals, then three integers).
struct OptimizerFactors {
  SelectivityFactors selectivity;
  float emptyCount = 1000.0f;         // record count of an item counting 0
  float emptySetSelectivity = 0.02f;  // a stored set without members
  int plainWeight = 1;                // an unrestricted item
  int setWeight = 2;                  // a stored set; base of a restricted item
  int restrictedExtra = 1;            // added for a restricted item
};
OptimizerFactors &OPTFactors();
// The factors of a config.str text: the leading values that read, the
// rest defaults.
void OPTParseFactors(const char *text, OptimizerFactors *out);
// The compiler's start: the defaults, then config.str of the current
// directory when it exists. Always 0; nothing is reported.
int16_t OPTStartup();

// The trace of the chosen order (a session setting, off at start).
bool &OPTTrace();

// The order of retrieval of the context's items: *steps, items[i] the set
// item record of step i, links[i] the JoinLink used to reach it (511). An
// error is raised and items[0] set to 511. *predicate keeps the part of
// the condition no step takes.
int16_t OPTChooseOrder(TreePoolHandle *predicate, TreePoolHandle firstItem, SetSpecContext *contexts,
                       int contextIndex, int *steps, TreePoolHandle *items, TreePoolHandle *links,
                       TreePoolHandle prescribed);
// Emits the retrieval step of one item into the chain of the set
// evaluation; 0 or an error code (raised).
int16_t OPTStrategy(TreePoolHandle item, TreePoolHandle link, TreePoolHandle setEval, SetSpecContext *contexts,
                    int contextIndex);
// The best cost of the last order chosen.
double OPTLastCost();
// A Role (kind 12) stands for the object it belongs to; any other object is
// itself. Null with *code set when the role's object is missing.
DictObject *OPTResolveRole(DictObject *object, int16_t *code);
// Relationship joins: for each relationship item (kinds 6 and 7) of the
// context whose list begins with firstItem, its roles are mapped to the
// context's sets and its stored join condition loaded (GSRelationshipJoin);
// the next OPTChooseOrder of that context distributes each condition over
// the sets it connects with the pairs flag (their join links) and ANDs what
// is left into the WHERE condition. The pending conditions are cleared
// first; an error is raised. The first item unchanged.
TreePoolHandle OPTMarkRelationships(TreePoolHandle firstItem, SetSpecContext *contexts);
// Whether a relationship with data may join only some of its roles' sets
// (off: 7002).
bool &OPTPartialJoin();

// Outer-join bookkeeping of one statement.
void OPTResetOuterJoins();
// Enters the pair (ignored when the table of 20 is full).
void OPTNoteOuterJoin(TreePoolHandle item, int32_t ownerId);
// The item whose owner is the preserved owner of the statement, or 511.
TreePoolHandle OPTOuterJoinItem();
// Notes the owner of a field-reference node at a nesting level (1099 when
// the owner is preserved a second time); the field's id, 0 for another
// node.
int32_t OPTNoteOuterField(TreePoolHandle node, int level, bool preserved);
// The owner object id of a field-reference node's field; 0 for another
// node.
int32_t OPTOuterFieldOwner(TreePoolHandle node);
// The owners of the outer-join comparisons, highest nesting level first
// (1098 raised when an owner stands unpreserved before preserved).
int16_t OPTCheckOuterOrder(std::vector<int32_t> *owners);

// The LIKE comparison node over a constant pattern (a fixed or varying
// text). Without wildcard the node becomes an equality and the pattern is
// unescaped in place; else the pattern is re-pointed to its unescaped
// prefix before the first wildcard (a fixed text), *range gets a range
// node {210, LIKE's operand, the prefix, 511} and *prefixOnly is cleared
// unless the wildcard is a '%' ending the pattern. 0, or 5002 (raised).
int16_t OPTLikePrefix(ValueDescriptor *pattern, TreePoolHandle like, TreePoolHandle *range, bool *prefixOnly);
