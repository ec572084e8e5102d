// XSWritePage (see page_output.h).
#include "interpreter/page_output.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/output_settings.h"
#include "interpreter/sets/set_eval.h"
#include "runtime/io/text_channel.h"

namespace {

// Writes one page to the output channel: the chained text lines, each repeated as its node says,
// then empty lines up to the page length. One counter runs through both parts, so long content is
// cut at the page end: repeats of 3 and 2 on a page of 4 give three lines and one, with no filler.
enum : int {
  kLength = 4,
  kLines = 6,
  kNodeBytes = 8,
  kText = 0,
  kRepeat = 2,
  kNext = 4,
  kLineBytes = 6
};

// The page length: 66 without an expression, else its value (66 when
// negative, 0 when null).
int32_t pageLength(TreePoolHandle expression) {
  if (expression == TR_NULL_HANDLE)
    return XS_PAGE_LENGTH;
  ValueDescriptor bound{};
  EVBindNode(expression, &bound, 0, nullptr, nullptr, 0);
  // The value comes back through the record limit these two calls share, so nothing may set that
  // limit between them.
  XSSetRecordLimit(expression, XS_PAGE_LENGTH);
  return XSRecordLimit();
}

// The text of a pool handle, NUL-terminated within its room.
const char *textOf(TreePoolHandle handle) {
  int room = NDRoom(handle);
  const uint8_t *p = room > 0 ? NDPeek(handle, room) : nullptr;
  // Without a zero byte inside the node's room the text is refused, as writing it would read past
  // the node.
  if (!p || !std::memchr(p, 0, size_t(room)))
    return nullptr;
  return reinterpret_cast<const char *>(p);
}

} // namespace

int16_t XSWritePage(TreePoolHandle node, TreePoolHandle *) {
  const uint8_t *p = NDFetch(node, kNodeBytes);
  if (!p)
    return XS_GROUP1;
  TreePoolHandle line = BYTGet16LE(p + kLines);
  int32_t length = pageLength(BYTGet16LE(p + kLength));
  TextChannel &channel = RTOutputChannel();
  int32_t written = 0;
  while (line != TR_NULL_HANDLE && written < length) {
    const uint8_t *l = NDFetch(line, kLineBytes);
    if (!l)
      return XS_GROUP1;
    int16_t repeat = int16_t(BYTGet16LE(l + kRepeat));
    TreePoolHandle next = BYTGet16LE(l + kNext);
    const char *text = textOf(BYTGet16LE(l + kText));
    // A missing text or a repeat of 0 or less adds nothing to written, so filler takes the place
    // of those lines.
    for (int i = 0; text && i < repeat && written < length; ++i, ++written)
      if (CHNWriteLineEnd(&channel, text) != 0)
        return XS_GROUP1;
    line = next;
  }
  for (; written < length; ++written)
    if (CHNWriteLineEnd(&channel, "") != 0)
      return XS_GROUP1;
  CHNFlush(&channel);
  return XS_GROUP1;
}

