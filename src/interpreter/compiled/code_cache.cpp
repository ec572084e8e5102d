// RTKeptCode, RTKeepCode and RTForgetCode (see code_cache.h).
#include "interpreter/compiled/code_cache.h"

namespace {

// Keeps a few code files in a fixed table for the whole process. A lookup compares the file now at
// the path with the stored key and hands out a copy of the bytes. Lookups that succeed and stores
// both take the next clock value, and the lowest value marks the place to reuse.
constexpr int kKeptFiles = 4;
// Larger files run long enough for their read not to count.
constexpr size_t kMaxKeptBytes = size_t(256) * 1024;

struct FileKey {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {}, changed {};
};

struct KeptCode {
  std::string path;  // empty: a free place
  FileKey key;
  uint64_t used = 0;
  std::vector<uint8_t> bytes;
};

struct CodeCache {
  KeptCode files[kKeptFiles];
  uint64_t clock = 0;
};

CodeCache &cache() {
  static CodeCache c;
  return c;
}

FileKey keyOf(const struct stat &st) {
  FileKey k;
  k.device = st.st_dev;
  k.inode = st.st_ino;
  k.size = st.st_size;
  k.modified = st.st_mtim;
  k.changed = st.st_ctim;
  return k;
}

bool sameTime(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const FileKey &a, const FileKey &b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && sameTime(a.modified, b.modified) &&
         sameTime(a.changed, b.changed);
}

KeptCode *find(const std::string &path) {
  for (KeptCode &k : cache().files)
    if (!k.path.empty() && k.path == path) return &k;
  return nullptr;
}

}  // namespace

bool RTKeptCode(const std::string &path, std::vector<uint8_t> *bytes) {
  KeptCode *k = find(path);
  if (!k) return false;
  struct stat st {};
  // A missing or changed file also empties its place, so the old bytes do not hold room.
  if (::stat(path.c_str(), &st) != 0 || !sameFile(k->key, keyOf(st))) {
    *k = KeptCode();
    return false;
  }
  k->used = ++cache().clock;
  *bytes = k->bytes;
  return true;
}

void RTKeepCode(const std::string &path, const struct stat &st, const std::vector<uint8_t> &bytes) {
  if (bytes.size() > kMaxKeptBytes || path.empty()) return;
  KeptCode *k = find(path);
  if (!k) {
    // Free places have used 0 and filled ones at least 1, so free ones go first: of 5, 0, 3 and 4
    // the second is taken.
    k = &cache().files[0];
    for (KeptCode &c : cache().files)
      if (c.used < k->used) k = &c;
  }
  k->path = path;
  // The key comes from the caller's st, not a new stat: if the path was replaced since the read,
  // the next lookup finds a mismatch.
  k->key = keyOf(st);
  k->used = ++cache().clock;
  k->bytes = bytes;
}

void RTForgetCode() { cache() = CodeCache(); }
