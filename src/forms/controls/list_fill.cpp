// Lists of list and combo controls: the fill statements (FORM SET LIST
// name FROM set, FORM SET LIST name LIST value), which run their value list
// through the executor and hand its lines to the controls of the field, and
// the questions about a field's list.
//
// The value-list statement the executor runs (built here from the fill
// node): 0 code | 2 next (511) | 4 the set's statement chain (511 none) |
// 167 only: 6 int16 result | 8 the index expression | then the value
// expression | the record-limit expression. Its result is a chain of text
// nodes: 0 next (511 ends) | 2 the text, zero-terminated.
#include <cstring>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/controls/field_controls.h"
#include "forms/statements/executor_statement.h"
#include "runtime/values/bytes.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"

namespace {

constexpr int kWord = 2;
constexpr int kListNode = 14, kListNodeIndexed = 16;
constexpr int kTextNodeText = 2;
constexpr int kTextRoom = 4096;  // longest text line taken from a list

bool takesList(const FieldInstance *f) {
  const int k = f && f->definition ? f->definition->controlKind : -1;
  return (k == CTL_KIND_LIST || k == CTL_KIND_COMBO) && f->attributes.controlWindow;
}

// The number of a field: its definition's variable (the bound object id).
bool numbered(const FieldInstance *f, int number) {
  return f->definition && f->definition->variable == number;
}

std::vector<std::string> linesOf(TreePoolHandle head) {
  std::vector<std::string> lines;
  for (TreePoolHandle at = head; at != TR_NULL_HANDLE;) {
    const uint8_t *p = NDFetch(at, kTextNodeText + 1);
    if (!p) break;
    const char *text = reinterpret_cast<const char *>(p + kTextNodeText);
    lines.emplace_back(text, strnlen(text, kTextRoom));
    at = BYTGetU16LE(p);
  }
  return lines;
}

}  // namespace

FieldInstance *CTLListField(int number) {
  FormRuntimeState *s = FMLive();
  if (!s) return nullptr;
  for (int i = 0; i < s->nextInstance; ++i)
    if (FieldInstance *f = s->table[size_t(i)]; f && numbered(f, number) && takesList(f)) return f;
  return nullptr;
}

int16_t CTLFillList(int number, const std::vector<std::string> &items, int from) {
  FormRuntimeState *s = FMLive();
  bool any = false;
  for (int i = 0; s && i < s->nextInstance; ++i) {
    FieldInstance *f = s->table[size_t(i)];
    if (!f || !numbered(f, number)) continue;
    if (!takesList(f)) return CTL_ERR_NOT_LIST;
    any = true;
    WND *w = static_cast<WND *>(f->attributes.controlWindow);
    if (from < 0) {
      SendMessage(w, LB_RESET, 0, 0);
      f->ctl.itemCount = 0;
    }
    int added = 0;
    for (const std::string &item : items) {
      SendMessage(w, LB_ADDSTRING, 0, reinterpret_cast<long>(item.c_str()));
      ++added;
    }
    f->ctl.itemCount = (from < 0 ? 0 : f->ctl.itemCount) + added;
    f->ctl.flags |= CTL_FLAG_FILLED_FROM_SET;
    CTLPutValue(f);
    SendMessage(w, WM_PAINT, 0, 0);  // the new items show at once
  }
  return any ? int16_t(0) : int16_t(CTL_ERR_NOT_LIST);
}

bool CTLIsListFill(int number, int mode) {
  FieldInstance *f = CTLListField(number);
  if (!f) return false;
  const int k = f->definition->controlKind;
  const bool fromSet = f->ctl.flags & CTL_FLAG_FILLED_FROM_SET;
  const bool combo = k == CTL_KIND_COMBO || f->definition->control.style == 2;
  if (mode == 1) return (k == CTL_KIND_LIST && !fromSet) || k == CTL_KIND_COMBO;
  return k == CTL_KIND_LIST && fromSet && !combo;
}

int16_t FMFillListControl(int16_t code, TreePoolHandle statement) {
  const uint8_t *p = NDFetch(statement, ListFillNode::kSize);
  if (!p) return 0;
  const int number = int(BYTGetU32LE(p + ListFillNode::kObject));
  // Only the controls of a framed window hold lists.
  if (!FMWindowFramed(FMOutputWindow())) return 0;
  FormBuffer *b = FMTables().live;
  if (!b || !b->open) return FM_ERR_OUTSIDE;
  FieldInstance *f = nullptr;
  FormRuntimeState *s = FMLive();
  for (int i = 0; s && i < s->nextInstance && !f; ++i)
    if (s->table[size_t(i)] && numbered(s->table[size_t(i)], number)) f = s->table[size_t(i)];
  if (!f) return FM_ERR_OUTSIDE;
  if (!takesList(f)) return CTL_ERR_NOT_LIST;
  const bool indexed = code == XS_LIST_FILL_2;
  uint8_t node[kListNodeIndexed] = {};
  BYTPut16LE(node, uint16_t(code));
  BYTPut16LE(node + kWord, TR_NULL_HANDLE);
  BYTPut16LE(node + 2 * kWord, BYTGetU16LE(p + ListFillNode::kSet));
  int at = 3 * kWord;
  if (indexed) {
    BYTPut16LE(node + at + kWord, BYTGetU16LE(p + ListFillNode::kSubscript));
    at += 2 * kWord;
  }
  BYTPut16LE(node + at, BYTGetU16LE(p + ListFillNode::kValue));
  BYTPut16LE(node + at + kWord, BYTGetU16LE(p + ListFillNode::kCount));
  FMSaveFront();
  const TreePoolHandle run = TRAllocCopy(node, indexed ? kListNodeIndexed : kListNode);
  TreePoolHandle head = TR_NULL_HANDLE;
  int16_t rc = run == TR_NULL_HANDLE ? int16_t(EC_FORMS_NO_MEMORY) : FMRunExecutorStatement(run, true, &head);
  int from = -1;
  if (rc == 0 && indexed)
    if (const uint8_t *q = NDFetch(run, kListNodeIndexed)) from = BYTGet16LE(q + 3 * kWord) > 0 ? BYTGet16LE(q + 3 * kWord) - 1 : -1;
  if (rc == 0) rc = CTLFillList(number, linesOf(head), from);
  FMRestoreFront();
  return rc;
}
