// RTCheckCodeFile (see code_check.h).
#include "interpreter/compiled/code_check.h"

#include "runtime/values/bytes.h"
#include "compiler/codefile/code_file.h"
#include "compiler/nodes/call_message.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/errors/errors.h"

namespace {

// Decides from the raw bytes whether a code file may be run. The header comes first, because the
// entry loop computes its addresses from the block numbers and count found there. Each entry is
// then held to the limits of its type, and the view is written only when all of them pass.
constexpr int kBlock = CF_BLOCK_SIZE;

bool isJump(int type) { return type == CE_FALSE_JUMP || type == CE_JUMP || type == CE_GOTO || type == CE_LOCAL_CALL; }
bool isStatement(int type) { return type >= CE_STATEMENT && type <= CE_LAST_TYPE && type != 17; }
bool isCall(int type) { return type == CE_CALL || type == CE_RETURN_VALUE || type == CE_TRANSFER; }

bool hasNul(const uint8_t *p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] == 0) return true;
  return false;
}

// A statement entry: its bytes inside the code area, its handle inside them
// and, for a call, a call node that decodes inside page 0's bytes.
bool statementFits(const uint8_t *file, const uint8_t *e, const CodeFileView &v, int type) {
  const int32_t block = int32_t(BYTGet32LE(e + CE_BLOCK));
  const int16_t offset = int16_t(BYTGet16LE(e + CE_OFFSET));
  const int16_t frontPage = int16_t(BYTGet16LE(e + CE_CONTEXT));
  const int16_t frontOffset = int16_t(BYTGet16LE(e + CE_CONTEXT + 2));
  const uint16_t handle = BYTGet16LE(e + CE_CONTEXT + 4);
  if (block < 1 || block >= v.first || offset < 0 || offset >= kBlock) return false;
  if (frontPage < 0 || frontPage >= TR_PAGES || frontOffset < 0 || frontOffset > TR_PAGE_SIZE) return false;
  // Page 0 begins with the StmtContext, so a front on that page cannot lie before the statement
  // area.
  if (frontPage == 0 && frontOffset < TR_STATEMENT_START) return false;
  const int64_t start = int64_t(block) * kBlock + offset;
  // Pages before the front page are stored as full segments: front page 2 with offset 100 takes
  // two segments and 100 bytes.
  const int64_t length = int64_t(frontPage) * CF_SEGMENT + frontOffset;
  if (start + length > int64_t(v.first) * kBlock) return false;
  const int page = TRHandlePage(handle), at = TRHandleOffset(handle);
  // Only the front page is cut short. With a front offset of 300, a handle on that page may start
  // at 296 at the latest, as four bytes must follow.
  const int pageBytes = page < frontPage ? int(CF_SEGMENT) : int(frontOffset);
  const int firstObject = page == 0 ? int(TR_STATEMENT_START) : int(TR_PAGE_HEADER);
  if (page > frontPage || at < firstObject || at + 4 > pageBytes) return false;
  if (!isCall(type)) return true;
  // The node address below adds only the offset within the page, which is right for page 0 alone.
  if (page != 0) return false;
  const uint8_t *node = file + start + at;
  // The size test must come first: it keeps both NUL searches inside the node's bytes.
  if (pageBytes - at < CallMessage::kSize || !hasNul(node + CallMessage::kName, CallMessage::kNameField) ||
      !hasNul(node + CallMessage::kPath, CallMessage::kPathField))
    return false;
  CallMessage call;
  return CallMessage::decode(node, pageBytes - at, call);
}

}  // namespace

int16_t RTCheckCodeFile(const uint8_t *file, size_t size, CodeFileView *view) {
  CodeFileView v;
  // At least one whole block is present from here on, so the header reads stay inside the file.
  if (!file || size < size_t(kBlock) || size % kBlock != 0) return EC_CODE_FILE_DAMAGED;
  const int64_t blocks = int64_t(size / kBlock);
  v.magic = int32_t(BYTGet32LE(file + CF_MAGIC));
  v.last = int32_t(BYTGet32LE(file + CF_LAST_BLOCK));
  const int16_t slotEnd = int16_t(BYTGet16LE(file + CF_SLOT_END));
  v.entries = int32_t(BYTGet32LE(file + CF_ENTRY_COUNT));
  v.first = int32_t(BYTGet32LE(file + CF_FIRST_ENTRY_BLOCK));
  if (v.magic != CF_MAGIC_PLAIN && v.magic != CF_MAGIC_SERVER) return EC_CODE_FILE_DAMAGED;
  if (v.first < 1 || v.first > v.last || v.last >= blocks || v.entries < 0) return EC_CODE_FILE_DAMAGED;
  // A full last block is followed by an empty one: with 32 entries to a block, 63 entries need two
  // blocks and 64 need three.
  if (int64_t(v.entries) / CF_ENTRIES_PER_BLOCK + 1 != int64_t(v.last) - v.first + 1) return EC_CODE_FILE_DAMAGED;
  if (slotEnd != (v.entries % CF_ENTRIES_PER_BLOCK) * CF_ENTRY_SIZE) return EC_CODE_FILE_DAMAGED;
  for (int32_t n = 0; n < v.entries; ++n) {
    // With 32 entries to a block and the first entry block 5, entry 70 lies in block 7, slot 6.
    const uint8_t *e = file + (int64_t(v.first) + n / CF_ENTRIES_PER_BLOCK) * kBlock + (n % CF_ENTRIES_PER_BLOCK) * CF_ENTRY_SIZE;
    const int16_t type = int16_t(BYTGet16LE(e + CE_TYPE));
    if (type < CE_LANDING || type > CE_LAST_TYPE) return EC_CODE_FILE_DAMAGED;
    if (isJump(type)) {
      const int32_t block = int32_t(BYTGet32LE(e + CE_BLOCK));
      const int16_t slot = int16_t(BYTGet16LE(e + CE_OFFSET));
      if (block < v.first || block > v.last || slot < 0 || slot >= CF_ENTRIES_PER_BLOCK) return EC_CODE_FILE_DAMAGED;
      // The last block may be partly filled, so a valid block and slot are not enough: with 70
      // entries from block 5, block 7 slot 5 is the last target and slot 6 is refused.
      if ((int64_t(block) - v.first) * CF_ENTRIES_PER_BLOCK + slot >= v.entries) return EC_CODE_FILE_DAMAGED;
    } else if (isStatement(type) && !statementFits(file, e, v, type)) {
      return EC_CODE_FILE_DAMAGED;
    }
  }
  if (view) *view = v;
  return 0;
}
