// The code file and the work file: creating them, appending code bytes,
// filling and patching entries, and the procedure's end, which copies the
// entry table behind the code, finishes the header and puts the file in
// place of an older one (layouts in code_file.h). Both files take the
// plain block path: they are never locked or journalled.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/values/bytes.h"
#include "compiler/codefile/code_file.h"
#include "compiler/codefile/code_internal.h"
#include "compiler/compiler_switches.h"
#include "dictionary/dictionary_hooks.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/files/free_list.h"
#include "compiler/nodes/call_message.h"
#include "compiler/nodes/node_access.h"
#include "runtime/start/options.h"
#include "runtime/os/os_services.h"
#include "runtime/os/path_utils.h"

namespace {

// Builds one procedure's code file at a time, on the single state behind CGState(). CGOpenWorkFile
// has to come first; CGOpenCodeFile then starts both files, CGWriteBytes and CGEmitEntry append to
// them, CGPatchEntry fills in jumps and CGFinishCodeFile merges the two. Code bytes go straight
// into a temporary code file, while entries wait in the work file, because the place of their
// table is known only once the code has ended. When opening or finishing fails half-way,
// CGAbandonCodeFile closes what is still open.
constexpr int kRuntimePool = 1;  // the "runtime buffers" pool of code files
constexpr int kArgPath = 1, kArgFile = 2;
constexpr uint8_t kLastFlagByte = 16;

int16_t (*compileObserver)(TreePoolHandle) = nullptr;

// A new block of the file, cleared, pinned.
BIOBuffer *newBlock(XFILE *file, int32_t expected, int16_t *rc) {
  // The caller gets the block with its pin and has to mark it dirty and unpin it.
  BIOBuffer *b = BIOAlloc(file, rc, 1);
  if (!b) return nullptr;
  if (b->block != expected) {
    // The tables count on blocks following each other.
    BIOUnpin(b);
    *rc = CG_ERR_NO_ENTRY_BLOCK;
    return nullptr;
  }
  std::memset(b->data, 0, CF_BLOCK_SIZE);
  return b;
}

// The next entry block of the work file: a block the session made before is
// reused, a further one allocated.
int16_t nextEntryBlock() {
  CodeGenState &s = CGState();
  int32_t number = s.entryBlocks + 1;
  int16_t rc = 0;
  BIOBuffer *b = nullptr;
  // highWater outlives a procedure, while entryBlocks restarts at 0. If an earlier procedure made
  // 3 blocks, numbers 1 to 3 are read back and cleared, and number 4 is allocated and raises
  // highWater to 4.
  if (number > s.highWater) {
    b = newBlock(s.work, number, &rc);
    if (b) s.highWater = number;
  } else {
    b = BIORead(s.work, number, BIO_PIN, &rc);
    if (b) std::memset(b->data, 0, CF_BLOCK_SIZE);
  }
  if (!b) return rc ? rc : int16_t(CG_ERR_NO_ENTRY_BLOCK);
  BIOMarkDirty(b);
  s.entryBlocks = number;
  s.entryBlock = b;
  return 0;
}

// Does nothing when no block is held, so CGFinishCodeFile can call it and then reach it again
// through closeWork.
void releaseEntryBlock() {
  CodeGenState &s = CGState();
  if (!s.entryBlock) return;
  BIOMarkDirty(s.entryBlock);
  BIOUnpin(s.entryBlock);
  s.entryBlock = nullptr;
}

// Unused fields are stored as -1, whatever the caller passed. The context bytes are written for a
// statement entry only; a fresh slot otherwise keeps the zeros of its cleared block, and a patched
// one its former bytes.
void putEntry(uint8_t *p, int type, int kind, int32_t block, int16_t offset, int16_t count, const uint8_t *context) {
  BYTPut16LE(p + CE_TYPE, uint16_t(type));
  if (kind == CG_KIND_UNSET) {
    block = -1;
    offset = -1;
    count = -1;
  } else if (kind == CG_KIND_TARGET) {
    count = -1;
  }
  BYTPut32LE(p + CE_BLOCK, uint32_t(block));
  BYTPut16LE(p + CE_OFFSET, uint16_t(offset));
  BYTPut16LE(p + CE_COUNT, uint16_t(count));
  if (kind == CG_KIND_STATEMENT && context) std::memcpy(p + CE_CONTEXT, context, CE_CONTEXT_SIZE);
}

// The pinned entry block belongs to this file, so it is released before the file closes. workPath
// stays set, which lets the next procedure open the same work file again.
void closeWork() {
  CodeGenState &s = CGState();
  releaseEntryBlock();
  if (s.work) XFClose(s.work);
  s.work = nullptr;
}

}  // namespace

CodeGenState &CGState() {
  static CodeGenState state;
  return state;
}

void CGSetCompileObserver(int16_t (*observer)(TreePoolHandle)) { compileObserver = observer; }
int16_t (*CGCompileObserver())(TreePoolHandle) { return compileObserver; }

const char *CGWorkFilePath() { return CGState().workPath.c_str(); }
// While a code file is open this is the temporary name, not the final one. The pointer refers to
// the state's string and is good only until that string changes.
const char *CGCodeFilePath() { return CGState().code ? CGState().tempPath.c_str() : ""; }
void CGNoteServerStatement() { ++CGState().serverStatements; }

// The stack depth is set on each call, but the file is created only when no path is recorded;
// later calls keep the existing file and its highWater.
int16_t CGOpenWorkFile(int depth) {
  CodeGenState &s = CGState();
  s.procedureOpen = false;
  RTSStackSetSize(depth);
  if (!s.workPath.empty()) return 0;
  s.highWater = 0;
  char name[32];
  // The process number keeps sessions that share a work folder from using the same file.
  std::snprintf(name, sizeof name, "%s.%ld", kCGWorkFileBase, long(getpid()));
  char path[AR_NAME_SIZE];
  CHNJoinPath(path, sizeof path, CNFValue(OPT_WORK_PATH), name);
  int16_t rc = XFCreate(path);
  if (rc) return rc;
  s.workPath = path;
  return 0;
}

int16_t CGDeleteWorkFile() {
  CodeGenState &s = CGState();
  closeWork();
  if (s.workPath.empty()) return 0;
  // With the hook unset the file counts as not broken. A broken one is left on disk, yet its path
  // is forgotten either way, so the next CGOpenWorkFile creates a file anew.
  bool broken = DDHooks().setFileBroken && DDHooks().setFileBroken();
  int16_t rc = broken ? int16_t(0) : XFDelete(s.workPath.c_str());
  s.workPath.clear();
  s.highWater = 0;
  return rc;
}

// *path is assigned only on success; a null source is passed on as an empty name.
int16_t CGCodeFileName(int fileNumber, const char *source, int directory, std::string *path) {
  char buffer[AR_NAME_SIZE];
  int16_t rc = ARWorkFolderPath(buffer, fileNumber, source ? source : "", directory);
  if (rc) return rc;
  // A flag byte of the database file's name is no part of the path.
  const char *name = buffer;
  if (uint8_t(name[0]) >= 1 && uint8_t(name[0]) <= kLastFlagByte) ++name;
  *path = name;
  return 0;
}

int16_t CGOpenCodeFile(TreePoolHandle start) {
  CodeGenState &s = CGState();
  CallMessage call;
  const uint8_t *p = NDPeek(start, CallMessage::kSize);
  if (!p || !CallMessage::decode(p, NDRoom(start), call)) return CG_ERR_OUTSIDE_PROCEDURE;
  std::string name;
  int16_t rc = CGCodeFileName(call.fileNumber, call.path.c_str(), call.directory, &name);
  if (rc) return rc;
  ERRPushText(kArgPath, name.c_str());
  ERRPushInt16(kArgFile, call.fileNumber);
  s.codePath = name;
  // The temporary name only adds a suffix to the final one, so both lie in the same directory and
  // the rename at the end can replace the old file in one step.
  s.tempPath = s.codePath + "." + std::to_string(long(getpid())) + ".new";
  if (s.workPath.empty()) return CG_ERR_NO_ENTRY_BLOCK;
  rc = XFCreate(s.tempPath.c_str());
  if (rc) return rc;
  s.code = XFOpen(s.tempPath.c_str(), XF_READ_WRITE, &rc, 1, kRuntimePool);
  if (!s.code) {
    std::remove(s.tempPath.c_str());
    return rc;
  }
  BIOBuffer *header = BIORead(s.code, 0, BIO_PIN, &rc);
  if (!header) return rc;
  int16_t mode = CMPSwitches().serverModeCompile;
  // The server mark is provisional: CGFinishCodeFile turns it back into the plain one when the
  // procedure produced no server statement.
  s.magic = mode == 2 || mode == 3 ? CF_MAGIC_SERVER : CF_MAGIC_PLAIN;
  BYTPut32LE(header->data + CF_MAGIC, uint32_t(s.magic));
  BYTPut32LE(header->data + CF_LAST_BLOCK, 1);
  BYTPut16LE(header->data + CF_SLOT_END, 0);
  BYTPut32LE(header->data + CF_ENTRY_COUNT, 0);
  BYTPut32LE(header->data + CF_FIRST_ENTRY_BLOCK, 0);
  BIOMarkDirty(header);
  BIOUnpin(header);
  s.codeBlock = 1;
  s.codeOffset = 0;
  s.entries = 0;
  s.entryBlocks = 0;
  s.procedureOpen = false;
  s.pendingOn = 0;
  s.pendingLocal = -1;
  // The counter runs on through the session, so this procedure's share is found by comparing with
  // its value here.
  s.serverStatementsAtOpen = s.serverStatements;
  s.work = XFOpen(s.workPath.c_str(), XF_READ_WRITE, &rc, 1, kRuntimePool);
  if (!s.work) return rc;
  // CGEmitEntry needs a pinned block from the start, so the first one is made before any entry
  // exists.
  rc = nextEntryBlock();
  if (rc == 0) rc = CGNewStacks();
  return rc;
}

int16_t CGWriteBytes(const uint8_t *bytes, int n) {
  CodeGenState &s = CGState();
  while (n > 0) {
    // Bytes may cross block ends: with 10 bytes left in the block and n = 25, 10 go here and 15
    // into the next block. Offset 0 means that the block codeBlock is not allocated yet; this
    // happens when its first byte arrives.
    int chunk = CF_BLOCK_SIZE - s.codeOffset;
    if (chunk > n) chunk = n;
    int16_t rc = 0;
    // A block the previous statement left partly filled is continued.
    BIOBuffer *b = s.codeOffset != 0 ? BIORead(s.code, s.codeBlock, BIO_PIN, &rc) : newBlock(s.code, s.codeBlock, &rc);
    if (!b) return rc ? rc : int16_t(CG_ERR_NO_ENTRY_BLOCK);
    std::memcpy(b->data + s.codeOffset, bytes, size_t(chunk));
    BIOMarkDirty(b);
    BIOUnpin(b);
    bytes += chunk;
    n -= chunk;
    s.codeOffset += chunk;
    if (s.codeOffset == CF_BLOCK_SIZE) {
      ++s.codeBlock;
      s.codeOffset = 0;
    }
  }
  return 0;
}

int16_t CGEmitEntry(int type, int kind, int32_t block, int16_t offset, int16_t count, const uint8_t *context) {
  CodeGenState &s = CGState();
  if (!s.entryBlock) return CG_ERR_NO_ENTRY_BLOCK;
  if (kind != CG_KIND_UNSET && kind != CG_KIND_STATEMENT && kind != CG_KIND_TARGET) return CG_ERR_ENTRY_KIND;
  // Entries count from 0, and the remainder gives the slot within the pinned block.
  putEntry(s.entryBlock->data + (s.entries % CF_ENTRIES_PER_BLOCK) * CF_ENTRY_SIZE, type, kind, block, offset, count,
           context);
  BIOMarkDirty(s.entryBlock);
  ++s.entries;
  // A full block is exchanged for the next at once, so the last block always has a free slot and
  // may hold no entries at all.
  if (s.entries % CF_ENTRIES_PER_BLOCK != 0) return 0;
  releaseEntryBlock();
  return nextEntryBlock();
}

int16_t CGPatchEntry(int32_t n, int32_t t) {
  CodeGenState &s = CGState();
  // Entry numbers start at 0 but work-file blocks at 1: entry CF_ENTRIES_PER_BLOCK is slot 0 of
  // block 2. The target t is split the same way.
  int32_t block = n / CF_ENTRIES_PER_BLOCK + 1;
  BIOBuffer *b = s.entryBlock && block == s.entryBlocks ? s.entryBlock : nullptr;
  int16_t rc = 0;
  // Only a block read here is unpinned again; the pin on the current entry block has to last for
  // the next CGEmitEntry.
  bool own = b == nullptr;
  if (own) b = BIORead(s.work, block, BIO_PIN, &rc);
  if (!b) return rc ? rc : int16_t(CG_ERR_NO_ENTRY_BLOCK);
  uint8_t *p = b->data + (n % CF_ENTRIES_PER_BLOCK) * CF_ENTRY_SIZE;
  putEntry(p, BYTGet16LE(p + CE_TYPE), CG_KIND_TARGET, t / CF_ENTRIES_PER_BLOCK + 1,
           int16_t(t % CF_ENTRIES_PER_BLOCK), 0, nullptr);
  BIOMarkDirty(b);
  if (own) BIOUnpin(b);
  return 0;
}

int32_t CGFinishCodeFile(bool *raised) {
  CodeGenState &s = CGState();
  int16_t rc = CGFreeStacks(raised);
  releaseEntryBlock();
  if (rc) return -rc;
  // At offset 0 codeBlock has not been allocated, so the table starts there; otherwise it starts
  // behind the partly filled block. Code ending in block 3 at offset 100 gives first = 4 and shift
  // = 3.
  const int32_t first = s.codeOffset != 0 ? s.codeBlock + 1 : s.codeBlock;
  // The table's last block may be at most 32767: from first = 32760, 8 entry blocks fit and 9 do
  // not.
  if (first + s.entryBlocks - 1 > INT16_MAX) return -CG_ERR_CODE_TOO_BIG;
  const int32_t shift = first - 1;
  for (int32_t i = 1; i <= s.entryBlocks && rc == 0; ++i) {
    BIOBuffer *from = BIORead(s.work, i, BIO_PIN, &rc);
    if (!from) break;
    BIOBuffer *to = newBlock(s.code, first + i - 1, &rc);
    if (!to) {
      BIOUnpin(from);
      break;
    }
    std::memcpy(to->data, from->data, CF_BLOCK_SIZE);
    BIOUnpin(from);
    // The last block holds just the remainder, which is 0 when the entries exactly filled the
    // blocks before it.
    int used = i < s.entryBlocks ? CF_ENTRIES_PER_BLOCK : s.entries % CF_ENTRIES_PER_BLOCK;
    for (int e = 0; e < used; ++e) {
      uint8_t *p = to->data + e * CF_ENTRY_SIZE;
      // Entries in this type range name a block of the entry table by its work-file number and
      // move with the table: with shift 3, block 2 becomes 5. Other types keep their block number.
      int16_t type = int16_t(BYTGet16LE(p + CE_TYPE));
      if (type >= CE_LANDING && type <= CE_LOCAL_CALL)
        BYTPut32LE(p + CE_BLOCK, uint32_t(int32_t(BYTGet32LE(p + CE_BLOCK)) + shift));
    }
    BIOMarkDirty(to);
    BIOUnpin(to);
  }
  if (rc) return -rc;
  BIOBuffer *header = BIORead(s.code, 0, BIO_PIN, &rc);
  if (!header) return -rc;
  uint8_t *h = header->data;
  BYTPut32LE(h + CF_LAST_BLOCK, uint32_t(first + s.entryBlocks - 1));
  BYTPut16LE(h + CF_SLOT_END, uint16_t((s.entries % CF_ENTRIES_PER_BLOCK) * CF_ENTRY_SIZE));
  BYTPut32LE(h + CF_ENTRY_COUNT, BYTGet32LE(h + CF_ENTRY_COUNT) + uint32_t(s.entries));
  BYTPut32LE(h + CF_FIRST_ENTRY_BLOCK, uint32_t(first));
  if (s.magic == CF_MAGIC_SERVER && s.serverStatements == s.serverStatementsAtOpen)
    BYTPut32LE(h + CF_MAGIC, CF_MAGIC_PLAIN);
  BIOMarkDirty(header);
  BIOUnpin(header);
  // The file is complete on disk before it replaces the old one.
  rc = XFFlush(s.code);
  if (rc == 0) rc = XFSync(s.code, true);
  XFClose(s.code);
  // From here CGAbandonCodeFile no longer sees a code file, so a later failure removes the
  // temporary file in this function.
  s.code = nullptr;
  XFCloseByName(s.tempPath.c_str());
  closeWork();
  if (rc == 0) {
    XFCloseByName(s.codePath.c_str());
    if (std::rename(s.tempPath.c_str(), s.codePath.c_str()) != 0) {
      rc = OSErrnoToCode();
      ERRPushText(ERR_SLOT_SUBJECT, s.codePath.c_str());
    }
  }
  // If the flush, sync or rename failed, only the temporary file goes and the older code file
  // stays in place.
  if (rc) {
    std::remove(s.tempPath.c_str());
    return -rc;
  }
  // Code blocks start at 1, so a success is always positive and cannot be mistaken for a negated
  // error code.
  return first;
}

// Leaves the work file on disk with its path and highWater, ready for the next procedure.
void CGAbandonCodeFile() {
  CodeGenState &s = CGState();
  for (BoundedStack *&stack : s.stacks) RTSStackFree(&stack, 0, 0);
  closeWork();
  if (s.code) {
    XFClose(s.code);
    s.code = nullptr;
    XFCloseByName(s.tempPath.c_str());
    std::remove(s.tempPath.c_str());
  }
  s.procedureOpen = false;
}

// Tests the code file as well, since CGOpenCodeFile can fail with the file open and procedureOpen
// still false.
void CGAbandonProcedure() {
  if (CGState().procedureOpen || CGState().code) CGAbandonCodeFile();
}
