// Long byte strings as chunk chains in the tree pool (see sql_chunks.h).
#include "sqlgateway/sql_chunks.h"

#include <algorithm>

#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"
#include "sqlgateway/sql_text.h"

namespace {

// Stores a byte string as a chain of links in the tree pool, each holding the handle of one chunk
// and of the next link. Chunks are full except perhaps the last, and the chain does not record the
// length, so SQLReadChunks must be given it to split the bytes the same way. Handles become
// pointers only through this helper, which gives null when the page has too little room.
uint8_t *at(TreePoolHandle h, int room) {
  if (TRPageRoom(h) < room) return nullptr;
  return static_cast<uint8_t *>(TRHandleToPtr(h));
}

}  // namespace

TreePoolHandle SQLStoreChunks(const void *bytes, int32_t length) {
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  TreePoolHandle first = TR_NULL_HANDLE, previous = TR_NULL_HANDLE;
  for (int32_t done = 0; done < length;) {
    int32_t n = std::min<int32_t>(SQL_CHUNK_BYTES, length - done);
    TreePoolHandle chunk = TRAllocCopy(p + done, n);
    if (chunk == TR_NULL_HANDLE) return TR_NULL_HANDLE;
    TreePoolHandle link = TRAllocCopy(nullptr, SQL_LINK_SIZE);
    if (link == TR_NULL_HANDLE) return TR_NULL_HANDLE;
    uint8_t *l = at(link, SQL_LINK_SIZE);
    BYTPut16LE(l + SQL_LINK_CHUNK, chunk);
    BYTPut16LE(l + SQL_LINK_NEXT, TR_NULL_HANDLE);
    // The first link has no predecessor and becomes the head; later ones are hooked into the link
    // before them.
    if (previous == TR_NULL_HANDLE)
      first = link;
    else
      BYTPut16LE(at(previous, SQL_LINK_SIZE) + SQL_LINK_NEXT, link);
    previous = link;
    done += n;
  }
  // A length of 0 gives the null handle without any allocation.
  return first;
}

bool SQLReadChunks(TreePoolHandle first, int32_t length, std::string *out) {
  out->clear();
  TreePoolHandle link = first;
  while (int32_t(out->size()) < length) {
    const uint8_t *l = at(link, SQL_LINK_SIZE);
    // A chain that ends before the length is reached fails here; *out then holds the part read so
    // far.
    if (l == nullptr) return false;
    int32_t n = std::min<int32_t>(SQL_CHUNK_BYTES, length - int32_t(out->size()));
    const uint8_t *chunk = at(BYTGetU16LE(l + SQL_LINK_CHUNK), n);
    if (chunk == nullptr) return false;
    out->append(reinterpret_cast<const char *>(chunk), size_t(n));
    link = BYTGetU16LE(l + SQL_LINK_NEXT);
  }
  return true;
}

int16_t SQLStoreText(TreePoolHandle *text, int16_t *length) {
  std::string joined = SQLJoinText();
  // The collected text is cleared before the checks, so it is gone even when storing fails.
  SQLResetText();
  if (joined.size() > size_t(SQL_TEXT_MAX)) return EC_GATEWAY_NO_MEMORY;
  // The terminating NUL is stored too, though *length leaves it out. Even an empty text therefore
  // makes one chunk, and a null handle can only mean failure.
  TreePoolHandle h = SQLStoreChunks(joined.c_str(), int32_t(joined.size()) + 1);
  if (h == TR_NULL_HANDLE) return EC_GATEWAY_NO_MEMORY;
  *text = h;
  *length = int16_t(joined.size());
  return 0;
}
