// What the set-evaluation files share: a view of a prepared run over the
// tree-pool bytes of its root, header and member buffer (layouts in
// set_eval.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "storage/records/record_store.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_table.h"

enum : int {
  XS_ROOT_STATE = 4,
  XS_ROOT_REQUESTED = 6,
  XS_ROOT_MEMBERS = 14,
  XS_ROOT_READ = 20,
  XS_ROOT_TOP = 22,
  XS_ROOT_STACK = 24,
  XS_NODE_STATE = 4,
  XS_NODE_REQUESTED = 6,
  XS_MB_COUNT = 0,
  XS_MB_FILES = 2,
  XS_MB_OPENED = 4,
  XS_MB_RECORDS = 6,
  XS_MB_ITEMS = 8,
  XS_MB_MODES = 10,
  XS_MB_LAYOUT = 12,
  XS_MB_SIZE = 16,
  XS_SETSCAN_ENTRY = 20,
  XS_SETSCAN_BLOCK = 24,
  XS_SETSCAN_OFFSET = 28,
  XS_SETSCAN_INDEX = 32,
};

// The bytes of a handle, null for 511, 0 and places that hold no node
// (inlined: a set run asks at every member).
inline uint8_t *XSBytes(TreePoolHandle handle, int size) {
  if (handle == TR_NULL_HANDLE || handle == 0) return nullptr;
  return NDPeek(handle, size);
}

// What a run reads per member, resolved once when it is prepared and kept
// in the statement region (member-buffer word 12): per item the header's
// values and its record buffer, and the places of the run's arrays. The
// buffers it points at stay where they are for the run's life.
struct SetItemLayout {
  uint8_t *record;       // the record buffer
  int32_t bufferLength;  // its length
  int16_t file, directory, length, room;
  TreePoolHandle list;   // field list, 0 or 511 none
  uint8_t server;
};
struct SetLayout {
  TreePoolHandle root;   // the root it belongs to
  int16_t n;
  uint8_t *members;      // the member buffer it hangs from
  SetSpecHeader header;
  uint8_t *requested, *read, *stack, *opened, *records, *items, *modes;
  ESFILE *files;
  SetItemLayout item[XS_MAX_ITEMS];
  // Server items (server_rows.h): the address buffer of each, as wide as
  // its key group (511 for a local item); the statement that reads it by
  // key and the access node whose chain holds that statement; per access
  // node (at its first item) the rows left of its batch of key rows and
  // its largest batch. serverOpen: the run's statements are prepared.
  TreePoolHandle keyBuffer[XS_MAX_ITEMS];
  int16_t keyWidth[XS_MAX_ITEMS];
  TreePoolHandle itemStatement[XS_MAX_ITEMS];
  TreePoolHandle itemNode[XS_MAX_ITEMS];
  int32_t countdown[XS_MAX_ITEMS];
  int32_t batch[XS_MAX_ITEMS];
  bool anyServer;
  bool serverOpen;
  SetLayout() {
    for (int i = 0; i < XS_MAX_ITEMS; ++i) {
      keyBuffer[i] = itemStatement[i] = itemNode[i] = TR_NULL_HANDLE;
      keyWidth[i] = 0;
      countdown[i] = batch[i] = 0;
    }
    anyServer = serverOpen = false;
  }
};

struct SetView {
  TreePoolHandle rootHandle = TR_NULL_HANDLE;
  uint8_t *root = nullptr;
  SetSpecHeader header;
  int n = 0;
  uint8_t *requested = nullptr;
  uint8_t *read = nullptr;
  uint8_t *stack = nullptr;
  uint8_t *members = nullptr;
  ESFILE *files = nullptr;
  uint8_t *opened = nullptr;
  uint8_t *records = nullptr;
  uint8_t *items = nullptr;
  uint8_t *modes = nullptr;
  const SetItemLayout *layout = nullptr;
  SetLayout *run = nullptr;

  // False when the root is not a prepared code-21 node.
  bool load(TreePoolHandle root);
  int16_t word(TreePoolHandle array, int i) const;
  int16_t fileNumber(int i) const { return at(i).file; }
  int16_t directory(int i) const { return at(i).directory; }
  int16_t recordLength(int i) const { return at(i).length; }
  int16_t recordRoom(int i) const { return at(i).room; }
  TreePoolHandle fieldList(int i) const { return at(i).list; }
  uint8_t server(int i) const { return at(i).server; }
  uint8_t *item(int i) const { return items + XS_ITEM_BYTES * i; }
  uint8_t *record(int i) const { return at(i).record; }
  int bufferLength(int i) const { return at(i).bufferLength; }
  uint8_t state() const { return root[XS_ROOT_STATE]; }
  void setState(uint8_t s) const { root[XS_ROOT_STATE] = s; }
  int16_t top() const;
  void setTop(int16_t t) const;
  TreePoolHandle stackAt(int i) const;
  void push(TreePoolHandle node) const;

 private:
  // Item i's layout; an item out of range reads as none.
  const SetItemLayout &at(int i) const;
};

// A zeroed record buffer of the system heap for one longer than a page of
// the statement region (null when refused); it is freed by the first
// XSFreeEndedRecordBuffers after the end of the statement that took it.
uint8_t *XSHeapRecordBuffer(int length);
void XSFreeEndedRecordBuffers();
// The heap buffers not yet freed.
size_t XSHeapRecordBufferCount();
// A null item: header state 2, block -2, slot 0, its record buffer of
// bytes 3 (blanks for a document), marked read.
void XSMakeNull(const SetView &v, int item);
// Reads item i's record by its address into its buffer (2005 and the
// rest returned).
int16_t XSReadByAddress(const SetView &v, int item);
// The truth of a bound condition (511: true).
bool XSConditionHolds(TreePoolHandle condition);
// The join end of an access node (Part of the scan nodes): started tells
// whether this call (re)started it; first and count its items.
void XSJoinEnd(TreePoolHandle own, uint8_t *node, const SetView &v, bool started, int first, int count);
// Binds an expression against the run's record buffers with marks; *type
// (when given) gets the bound value's static type.
void XSBindWithMarks(TreePoolHandle expression, const SetView &v, uint8_t *marks, ValueDescriptor *type = nullptr);
// The set context of a root (from its first access node).
int XSContextOf(const SetView &v);
