// Host-variable fields of the client protocol: descriptors, input values,
// and the rows of a reply read column by column into the output variables
// (see cli_internal.h).
#include <climits>
#include <cstring>

#include "sqlgateway/client/cli_internal.h"

namespace {

// The bytes one row of a variable takes in the caller's data; 0 for types
// that carry no value.
int32_t slotSize(const CLIHostVariable *v) {
  switch (v->type) {
    case HOST_CHAR:
    case HOST_ALPHA: return v->length > 0 ? v->length : 0;
    case HOST_VARCHAR:
    case HOST_VARALPHA: return (v->length > 0 ? v->length : 0) + 2;
    case HOST_INT16: return 2;
    case HOST_INT32: return 4;
    case HOST_VASTINT:
    case HOST_DATE:
    case HOST_DOUBLE: return 8;
    default: return 0;
  }
}

// One value of the reply into the slot at p.
bool getValue(MessageBuffer &m, const CLIHostVariable *v, uint8_t *p) {
  switch (v->type) {
    case HOST_CHAR:
    case HOST_ALPHA: return MsgGetChar(m, slotSize(v), p);
    case HOST_VARCHAR:
    case HOST_VARALPHA: {
      int16_t n = 0;
      if (!MsgGetInt16(m, &n) || n < 0 || n > v->length) return false;
      const uint8_t *bytes = nullptr;
      if (!MsgGetpChar(m, n, &bytes)) return false;
      std::memcpy(p, &n, 2);
      std::memcpy(p + 2, bytes, size_t(n));
      return true;
    }
    case HOST_INT16: {
      int16_t x = 0;
      if (!MsgGetInt16(m, &x)) return false;
      std::memcpy(p, &x, 2);
      return true;
    }
    case HOST_INT32: {
      int32_t x = 0;
      if (!MsgGetInt32(m, &x)) return false;
      std::memcpy(p, &x, 4);
      return true;
    }
    case HOST_VASTINT:
    case HOST_DATE:
    case HOST_DOUBLE: {
      double x = 0;
      if (!MsgGetDouble(m, &x)) return false;
      std::memcpy(p, &x, 8);
      return true;
    }
    default: return true;
  }
}

}  // namespace

bool CLIPutTextOrCode(MessageBuffer &m, const CLIStatement *s) {
  if (s->text) {
    size_t n = std::strlen(s->text) + 1;
    if (n > size_t(INT32_MAX)) return false;
    return MsgPutInt32(m, int32_t(n)) && MsgPutChar(m, s->text, int32_t(n));
  }
  return MsgPutInt32(m, -s->codeSize) && MsgPutChar(m, s->code, s->codeSize);
}

bool CLIPutDescriptor(MessageBuffer &m, const CLIHostVariable *v) {
  return MsgPutInt16(m, v->direction) && MsgPutInt16(m, v->indicator ? 1 : 0) && MsgPutInt16(m, v->type) &&
         MsgPutInt16(m, v->length) && MsgPutInt16(m, v->scale);
}

bool CLIPutValue(MessageBuffer &m, CLIHostVariable *v) {
  bool null = false;
  if (v->indicator) {
    if (!MsgPutInt16(m, *v->indicator)) return false;
    null = *v->indicator == -1;
  }
  uint8_t *p = static_cast<uint8_t *>(v->data);
  if (slotSize(v) > 0 && !p) return false;
  switch (v->type) {
    case HOST_CHAR:
    case HOST_ALPHA: return MsgPutChar(m, p, slotSize(v));
    case HOST_VARCHAR:
    case HOST_VARALPHA: {
      int16_t n = 0;
      if (null) {
        std::memcpy(p, &n, 2);
      } else {
        std::memcpy(&n, p, 2);
        // Never more than the variable's slot holds.
        if (n < 0) n = 0;
        if (n > v->length) n = v->length;
      }
      return MsgPutString(m, p + 2, n);
    }
    case HOST_INT16: {
      int16_t x;
      std::memcpy(&x, p, 2);
      return MsgPutInt16(m, x);
    }
    case HOST_INT32: {
      int32_t x;
      std::memcpy(&x, p, 4);
      return MsgPutInt32(m, x);
    }
    case HOST_VASTINT:
    case HOST_DATE:
    case HOST_DOUBLE: {
      double x;
      std::memcpy(&x, p, 8);
      return MsgPutDouble(m, x);
    }
    default: return true;
  }
}

bool CLIPutInputs(MessageBuffer &m, CLIStatement *s) {
  for (CLIHostVariable *v = s->inputFirst; v; v = v->next)
    if (!CLIPutDescriptor(m, v) || !CLIPutValue(m, v)) return false;
  return true;
}

bool CLIGetRows(MessageBuffer &m, CLIStatement *s, int32_t rows) {
  for (CLIHostVariable *v = s->outputFirst; v; v = v->next) {
    if (v->indicator) {
      for (int32_t r = 0; r < rows; ++r)
        if (!MsgGetInt16(m, &v->indicator[r])) return false;
    }
    int32_t slot = slotSize(v);
    if (slot == 0) continue;
    uint8_t *p = static_cast<uint8_t *>(v->data);
    if (!p) return false;
    for (int32_t r = 0; r < rows; ++r)
      if (!getValue(m, v, p + int64_t(r) * slot)) return false;
  }
  return true;
}
