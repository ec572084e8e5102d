// Key names and key lists of the form statements: the agent's view of the
// key-name table, the key flags a key list marks, the key list nodes, the
// scroll key chains and the scroll names (see form_builders.h).
#include <cctype>
#include <cstring>
#include <string>

#include "compiler/builders/form_builders.h"
#include "compiler/builders/form_internal.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/errors/errors.h"
#include "runtime/os/string_utils.h"
#include "runtime/terminal/key_names.h"
#include "runtime/values/bytes.h"

namespace {

// The key flags of the key list being read (persistent region; both
// fronts are reset before each statement, so every list makes its own).
TreePoolHandle keyFlags = TR_NULL_HANDLE;

// Null before the first CMPKeyFlagsNew and after one that failed. markCode then drops its mark and
// CMPKeyNode counts no keys, so both must test the pointer.
uint8_t *flags() { return keyFlags != TR_NULL_HANDLE ? NDPeek(keyFlags, CMP_KEY_CODES) : nullptr; }

// Null for a negative position or one past the view's last row. Callers take null to mean an
// unlisted name and turn to KEYUnknownName.
const KeyNameRow *agentRow(int position) {
  if (position < 0 || position >= KEYNameCount(KEY_VIEW_AGENT)) return nullptr;
  return &KEYNames(KEY_VIEW_AGENT)[position];
}

// The name at a position, or the last unlisted one.
const char *nameAt(int position) {
  const KeyNameRow *r = agentRow(position);
  return r ? r->name : KEYUnknownName();
}

void markCode(int code) {
  uint8_t *f = flags();
  // A code outside 0-601 has no byte in the block and is dropped. Marking sets a 1 instead of
  // counting, so a key named twice still appears once in the list.
  if (f != nullptr && code >= 0 && code < CMP_KEY_CODES) f[code] = 1;
}

}  // namespace

int16_t CMPKeyFlagsNew() {
  TreePool *pool = TRCurrentPool();
  keyFlags = TRAlloc(2, CMP_KEY_CODES, &pool->front2);
  return keyFlags == TR_NULL_HANDLE ? ERRLastErrorRaised() : 0;
}

// 38 and 52 give node codes, not collecting kinds: CMPKeyNode writes them unchanged as the code of
// the state node it builds.
int CMPKeyKind(int keywordCode, const char *text) {
  switch (keywordCode) {
    case 16: return CMP_KEYS_16;
    case 36: return CMP_KEYS_TRANSMIT;
    case 38: return XS_KEY_LIST;
    case 52: return XS_CURSOR_ONE;
    case 80: return CMP_KEYS_SCROLL;
    default:
      CMPFormRaise(CMP_ERR_KEY_LIST_WORD, text ? text : std::to_string(keywordCode).c_str());
      return 0;
  }
}

// Any result that is not a row of the view is folded into CMP_KEY_UNLISTED. The name itself is
// then found only through KEYUnknownName, which keeps just the last one, so use the position
// before looking up another name.
int CMPKeyLookup(const char *name) {
  int n = KEYLookupName(KEY_VIEW_AGENT, name ? name : "", name ? std::strlen(name) : 0);
  return n < KEYNameCount(KEY_VIEW_AGENT) ? n : CMP_KEY_UNLISTED;
}

void CMPMarkKey(int kind, int position) {
  if (kind != CMP_KEYS_TRANSMIT && kind != CMP_KEYS_16) return;
  if (const KeyNameRow *r = agentRow(position)) return markCode(r->code);
  // An unlisted name stands for its characters: "AB" marks codes 65 and 66. Without the unsigned
  // cast a byte above 127 could turn negative, and markCode would drop it.
  for (const char *c = KEYUnknownName(); c && *c; ++c) markCode(static_cast<unsigned char>(*c));
}

// On an error keyCode is left as it was, so the caller must test the result before reading it.
int16_t CMPCursorKey(int position, int *keyCode) {
  const KeyNameRow *r = agentRow(position);
  if (r == nullptr || !r->cursorMovement) {
    CMPFormRaise(CMP_ERR_KEY_NAME, nameAt(position));
    return CMP_ERR_KEY_NAME;
  }
  *keyCode = r->code;
  return 0;
}

TreePoolHandle CMPKeyNode(int kind, int selection, int character, const char *text) {
  TreePoolHandle h;
  if (kind == CMP_KEYS_TRANSMIT || kind == CMP_KEYS_16 || kind == CMP_KEYS_SCROLL) {
    const uint8_t *f = flags();
    int count = 0;
    for (int c = 0; f && c < CMP_KEY_CODES; ++c) count += f[c] != 0;
    TreePoolHandle list = TR_NULL_HANDLE;
    // The count comes first because the list is allocated at its exact size, two bytes a code.
    // With nothing marked no list is made, and the node carries count 0 and the null handle.
    if (count > 0) {
      list = TRAllocCopy(nullptr, 2 * count);
      uint8_t *l = list != TR_NULL_HANDLE ? NDPeek(list, 2 * count) : nullptr;
      if (l == nullptr) return CMPFormRaise(CMP_ERR_KEY_NAME, text);
      int i = 0;
      // Walking the flags puts the codes in ascending order, whatever order the keys were named
      // in: marks on 65 and then 13 give the list 13, 65.
      for (int c = 0; c < CMP_KEY_CODES; ++c)
        if (f[c]) BYTPut16LE(l + 2 * i++, uint16_t(c));
    }
    uint8_t *p = CMPNewFormNode(KeyListNode::kSize, XS_FORM_KEYS, &h);
    if (p == nullptr) return TR_NULL_HANDLE;
    BYTPut16LE(p + KeyListNode::kCount, uint16_t(count));
    // The selection is kept as a 16-bit word, so -1 (remove) is stored as 0xFFFF.
    BYTPut16LE(p + KeyListNode::kOperand, uint16_t(selection));
    BYTPut16LE(p + KeyListNode::kList, list);
    p[KeyListNode::kKind] = uint8_t(kind);
    return h;
  }
  int state = 0;
  if (kind == XS_KEY_LIST) {
    state = CMPQuoteState(character);
  } else if (kind == XS_CURSOR_ONE) {
    state = character == ' ' ? 2 : character == '%' ? 1 : 0;
  }
  // State 0 means the character has no meaning for this kind; a kind that is neither 113 nor 114
  // also ends here.
  if (state == 0) return CMPFormRaise(CMP_ERR_KEY_NAME, text ? text : std::string(1, char(character)).c_str());
  uint8_t *p = CMPNewFormNode(KeyStateNode::kSize, int16_t(kind), &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  BYTPut16LE(p + KeyStateNode::kState, uint16_t(state));
  BYTPut16LE(p + KeyStateNode::kState2, uint16_t(state));
  return h;
}

TreePoolHandle CMPKeyNumber(TreePoolHandle constant, const char *text) {
  double value = 0;
  if (!CMPNumericConstant(constant, &value)) return CMPFormRaise(CMP_ERR_KEY_NOT_NUMBER, text);
  return CMPKeyNode(XS_CURSOR_ONE, 0, int(value), text);
}

namespace {

TreePoolHandle keyItem(TreePoolHandle previous, TreePoolHandle operand, int code) {
  TreePoolHandle h;
  uint8_t *p = CMPNewFormNode(KeyItemNode::kSize, XS_SCROLL_KEYS, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  BYTPut16LE(p + KeyItemNode::kPrevious, previous);
  BYTPut16LE(p + KeyItemNode::kOperand, operand);
  BYTPut16LE(p + KeyItemNode::kKey, uint16_t(code));
  return h;
}

}  // namespace

// Each new item points back to the one before, so the returned handle is the newest. An unlisted
// "AB" gives an item for 65, then one for 66 leading to it, and the handle of 66. An empty
// unlisted name gives the null handle with no error raised.
TreePoolHandle CMPKeyItems(TreePoolHandle operand, int position) {
  if (const KeyNameRow *r = agentRow(position)) return keyItem(TR_NULL_HANDLE, operand, r->code);
  TreePoolHandle last = TR_NULL_HANDLE;
  for (const char *c = KEYUnknownName(); c && *c; ++c) {
    last = keyItem(last, operand, static_cast<unsigned char>(*c));
    if (last == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  }
  return last;
}

// With b = 4, 3 and a = 2, 1 (newest first) the result reads 4, 3, 2, 1. The two must be separate
// chains: joining a chain to itself would close it into a circle.
TreePoolHandle CMPJoinChains(TreePoolHandle a, TreePoolHandle b) {
  if (b == TR_NULL_HANDLE) return a;
  if (a == TR_NULL_HANDLE) return b;
  // b's oldest item leads on to a's newest.
  TreePoolHandle h = b;
  // The bound ends the walk even when the links run in a circle.
  for (int guard = 0; guard < 4096; ++guard) {
    TreePoolHandle previous = TreePoolHandle(NDWord(h, KeyItemNode::kPrevious));
    if (previous == TR_NULL_HANDLE) break;
    h = previous;
  }
  uint8_t *p = NDFetch(h, KeyItemNode::kSize);
  if (p == nullptr) return TR_NULL_HANDLE;
  BYTPut16LE(p + KeyItemNode::kPrevious, a);
  return b;
}

// The closing node has the same code as the items it closes, XS_SCROLL_KEYS, so the code alone
// does not tell the two layouts apart.
TreePoolHandle CMPKeyEnd(TreePoolHandle chain) {
  TreePoolHandle h;
  uint8_t *p = CMPNewFormNode(KeyEndNode::kSize, XS_SCROLL_KEYS, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  BYTPut16LE(p + KeyEndNode::kChain, chain);
  return h;
}

TreePoolHandle CMPKeyAction(TreePoolHandle operand, int key) {
  int code = key;
  // The sign decides what key means: from 0 up it is a table position and is replaced by that
  // row's key code, below 0 it is already the value to store.
  if (key >= 0 && CMPCursorKey(key, &code) != 0) return TR_NULL_HANDLE;
  TreePoolHandle h;
  uint8_t *p = CMPNewFormNode(KeyActionNode::kSize, XS_FORM_SCROLL, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  BYTPut16LE(p + KeyActionNode::kKey, uint16_t(code));
  p[KeyActionNode::kSix] = 6;
  BYTPut16LE(p + KeyActionNode::kOperand, operand);
  return h;
}

namespace {

struct ScrollName {
  const char *name;
  int kind;
};
// The kinds run from 18 to 26, which leaves 0 free as CMPScrollKey's sign of an unknown name.
constexpr ScrollName kScrollNames[] = {{"JUMPRIGHT", 20}, {"JUMPLEFT", 21}, {"JUMPDOWN", 19},
                                       {"JUMPUP", 18},    {"PAGERIGHT", 24}, {"PAGELEFT", 25},
                                       {"PAGEDOWN", 23},  {"PAGEUP", 22},    {"HOME", 26}};

}  // namespace

int CMPScrollKey(const char *name) {
  for (const ScrollName &s : kScrollNames)
    if (name && UTCompareNoCaseZ(name, s.name) == 1) return s.kind;
  CMPFormRaise(CMP_ERR_WINDOW_WORD, name ? name : "");
  return 0;
}
