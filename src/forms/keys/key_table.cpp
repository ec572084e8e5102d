// FMScrollKind, FMKeyCategory and FMBuildKeyTable (see key_table.h).
#include "forms/keys/key_table.h"

#include <string>
#include <vector>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "forms/cache/form_buffer.h"
#include "forms/fields/field_table.h"
#include "forms/windows/window_input.h"
#include "forms/windows/window_statements.h"
#include "runtime/terminal/key_names.h"
#include "runtime/values/bytes.h"

namespace {

struct KindRow {
  int key, kind;
};
// Action keys without a row here get the fallback that the caller passes to FMScrollKind.
constexpr KindRow kKinds[] = {
    {WMK_LEFT, 2},      {WMK_RIGHT, 3},     {WMK_UP, 4},        {WMK_DOWN, 5},     {WMK_PAGEUP, 6},
    {WMK_PAGEDOWN, 7},  {WMK_HOME, 8},      {WMK_END, 9},       {WMK_JUMPLEFT, 10}, {WMK_JUMPRIGHT, 11},
    {WMK_JUMPUP, 12},   {WMK_JUMPDOWN, 13},
};
// Bounds the walk, so that a chain linked back into itself still ends.
constexpr int kChainGuard = 4096;

// The action key of a pair's operand: a key name, or an expression giving
// the code (or a name).
int actionKey(TreePoolHandle operand) {
  // The name is tried first, and a row at or past the name count means that it was not found. The
  // operand is then evaluated a second time, as a number.
  const std::string text = WMEvalText(operand);
  const int row = KEYLookupName(KEYProgramView(), text.c_str(), text.size());
  if (row < KEYNameCount(KEYProgramView())) return KEYNames(KEYProgramView())[row].code;
  return WMEvalShort(operand);
}

}  // namespace

int FMScrollKind(int actionKey, int fallback) {
  for (const KindRow &r : kKinds)
    if (r.key == actionKey) return r.kind;
  return fallback;
}

// The first matching pair decides, so when a key is listed twice the one written earlier wins.
int FMKeyCategory(int key) {
  const FormRuntimeState *s = FMLive();
  if (!s) return FM_SCROLL_FIRST;
  for (int i = 0; i < s->keyTable.count; ++i)
    if (s->keyTable.pairs[i].key == key) return s->keyTable.pairs[i].kind;
  return FM_SCROLL_FIRST;
}

int16_t FMBuildKeyTable(TreePoolHandle statement) {
  FormRuntimeState *s = FMLive();
  if (!s) return 0;
  // The chain holds the newest pair first: the pairs are taken back into
  // the order written.
  std::vector<TreePoolHandle> items;
  TreePoolHandle at = TreePoolHandle(NDWord(statement, KeyEndNode::kChain));
  while (at != TR_NULL_HANDLE && int(items.size()) < kChainGuard) {
    items.push_back(at);
    at = TreePoolHandle(NDWord(at, KeyItemNode::kPrevious));
  }
  FormKeyTable &t = s->keyTable;
  // The new statement replaces the old table instead of adding to it.
  t.count = 0;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    // Tested before the pair is evaluated: the 101st operand is never run, and the 100 pairs
    // already stored stay in use.
    if (t.count == FM_KEY_TABLE_SIZE) return FM_ERR_KEY_TABLE;
    const int16_t key = int16_t(NDWord(*it, KeyItemNode::kKey));
    const int action = actionKey(TreePoolHandle(NDWord(*it, KeyItemNode::kOperand)));
    // The table stores the scroll kind, not the action key: a pair whose action is UP is kept as
    // kind 4, and an action with no scroll kind as kind 1.
    t.pairs[t.count++] = FormKeyPair{int16_t(FMScrollKind(action, FM_SCROLL_FIRST)), key};
  }
  return 0;
}
