// Field references: the 40-byte reference node of a field of a set of a
// set context (kind 2, kind 3 for a document's field), filled from the
// field's descriptor and its owner's structure record; a variable object
// standing in a set context becomes a variable node of kind 9 over a
// set-slot node.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

// The server column code of a document's fields.
constexpr int16_t CMP_DOCUMENT_COLUMN = 63;

// The reference of the field (or variable) object in slot context × 20 +
// position; 511 after the error was raised.
TreePoolHandle CMPFieldRefNode(DictObject *field, int context, int position);
// Fills the node at handle from the field's descriptor record (84 bytes);
// 0 or the code raised.
int16_t CMPFillFieldNode(TreePoolHandle node, DictObject *field, const uint8_t *descriptor, int context,
                         int position);
// The server column code, its two attribute bytes and the owner's access
// word of a field that is not a document's; 0 or the code raised.
int16_t CMPFieldServerInfo(DictObject *field, const uint8_t *descriptor, int16_t *column, uint8_t *attr1,
                           uint8_t *attr2, int16_t *access);
// Dictionary field types 1 to 10 as value types; 0 for other codes.
uint8_t CMPFieldTypeToValueType(int fieldType);
