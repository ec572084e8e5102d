// The document items of a set run: their channels, the document scan
// (code 29) and the reading of a line again by its address (see
// document_scan.h).
#include "interpreter/sets/document_scan.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "runtime/memory/allocator.h"
#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/pointer_table.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/set_option.h"
#include "interpreter/os_command.h"

namespace {

constexpr int kArgName = 5;
constexpr uint8_t kLocalServer = 1;
constexpr int kItemsPerContext = 20;
constexpr const char *kConsoleName = "$console";

char *(*consoleReader)(char *buffer, int room) = nullptr;

// Pairs a run with the pointer table index it was registered under. The list owns the run: ending
// the statement drops the table entry, and XSFreeEndedDocuments later deletes the object.
struct RunEntry {
  PtrIndex entry;
  DocumentRun *run;
};

// Never destroyed: runs still listed at the process's end go with it.
std::vector<RunEntry> &runs() {
  static auto *list = new std::vector<RunEntry>;
  return *list;
}

// Closes the channel of a run (CHNClose raises its own 1011).
void closeRun(DocumentRun *run) {
  // The flag falls before the channel is closed, so a second call does nothing. A console run has
  // no channel to close.
  if (!run->open) return;
  run->open = false;
  if (!run->console) CHNClose(&run->channel);
}

bool isDocument(int16_t file) {
  return file == SetSpecHeader::kDocumentNotCompiled || file == SetSpecHeader::kDocumentCompiled;
}

// The descriptor of item i (511 none).
TreePoolHandle descriptorOf(const SetView &v, int item) {
  // The guard bounds the walk at XS_MAX_ITEMS links, so a chain that loops back on itself still
  // ends.
  int guard = 0;
  for (TreePoolHandle h = TreePoolHandle(BYTGet16LE(v.root + SetEvalNode::kDocPaths));
       h != TR_NULL_HANDLE && guard < XS_MAX_ITEMS; ++guard) {
    const uint8_t *d = XSBytes(h, DocPathRecord::kSize);
    if (!d) break;
    if (int16_t(BYTGet16LE(d + DocPathRecord::kItem)) == item) return h;
    h = TreePoolHandle(BYTGet16LE(d + DocPathRecord::kNext));
  }
  return TR_NULL_HANDLE;
}

// Reads one piece of a line: at most room characters.
char *readPiece(DocumentRun *run, char *buffer, int room) {
  if (run->console) {
    if (!consoleReader) return nullptr;
    char *got = consoleReader(buffer, room + 1);
    if (!got) return nullptr;
    // The console reader may leave the line end in the buffer, so it is taken off here: "ab\r\n"
    // has n = 4, loses the newline (3), then the carriage return (2), leaving "ab".
    size_t n = std::strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = 0;
    if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = 0;
    return buffer;
  }
  return CHNReadLine(&run->channel, buffer, room + 1);
}

// True when the last piece read from a file ended with its line end (or
// the file): the line was read whole.
bool lineEnded(const DocumentRun *run, size_t n) {
  // For the console and channel kinds below CHN_FILE each piece counts as a whole line, so
  // XSDocReadLine skips nothing after it.
  if (run->console || run->channel.kind < CHN_FILE) return true;
  return size_t(run->channel.lastLength) > n || (run->channel.stream && std::feof(run->channel.stream));
}

int16_t endBoth(uint8_t *node, const SetView &v) {
  node[XS_NODE_STATE] = XS_NODE_ENDED;
  v.setState(XS_NODE_ENDED);
  return 2;
}

}  // namespace

void XSSetConsoleLineReader(char *(*reader)(char *buffer, int room)) { consoleReader = reader; }

// Compacts the list in place. A run stays while its index still yields that same pointer;
// otherwise it is closed, then deleted. With A, B, C listed and B released, A goes to place 0, C
// to place 1, and the list shrinks to 2.
void XSFreeEndedDocuments() {
  std::vector<RunEntry> &list = runs();
  size_t kept = 0;
  for (const RunEntry &r : list) {
    if (PTGet(r.entry) == r.run) {
      list[kept++] = r;
      continue;
    }
    closeRun(r.run);
    delete r.run;
  }
  list.resize(kept);
}

size_t XSDocumentRunCount() { return runs().size(); }

bool XSDocPrepare(const SetView &v) {
  int guard = 0;
  for (TreePoolHandle h = TreePoolHandle(BYTGet16LE(v.root + SetEvalNode::kDocPaths));
       h != TR_NULL_HANDLE && guard < XS_MAX_ITEMS; ++guard) {
    uint8_t *p = XSBytes(h, DocPathRecord::kSize);
    DocPathRecord d;
    if (!p || !DocPathRecord::decode(p, NDRoom(h), d)) return NDReportBad(h), false;
    // A failed allocation gives a null run and thus PT_NONE, so running out of memory, a refused
    // registration and a failed push_back share one exit below.
    auto *run = new (std::nothrow) DocumentRun;
    PtrIndex entry = run ? PTRegister(run, PT_SCOPE_STATEMENT, PT_KIND_CHANNEL, "document") : PT_NONE;
    if (entry != PT_NONE) {
      try {
        runs().push_back({entry, run});
      } catch (const std::bad_alloc &) {
        // The entry is released before the run is deleted, so that the table never holds a pointer
        // to freed memory. Runs made for earlier descriptors stay registered and listed.
        PTRelease(entry);
        entry = PT_NONE;
      }
    }
    if (entry == PT_NONE) {
      delete run;
      ERRRaise(EC_NO_MEMORY);
      return false;
    }
    run->item = d.item;
    run->name = d.path;
    run->console = strcasecmp(d.path.c_str(), kConsoleName) == 0;
    // The descriptor keeps the table index, not the pointer; XSDocRunOf turns it back into the run
    // and checks the entry's kind.
    BYTPut32LE(p + DocPathRecord::kChannel, entry);
    h = d.next;
  }
  return true;
}

DocumentRun *XSDocRunOf(const SetView &v, int item) {
  TreePoolHandle h = descriptorOf(v, item);
  const uint8_t *d = XSBytes(h, DocPathRecord::kSize);
  if (!d) return nullptr;
  return static_cast<DocumentRun *>(PTGetKind(PtrIndex(BYTGet32LE(d + DocPathRecord::kChannel)), PT_KIND_CHANNEL));
}

// Closes the channels only: the runs stay listed and registered. A later rewind of such a run gets
// EC_NO_SUCH_FILE, while a plain open may start it again.
void XSDocClose(const SetView &v) {
  for (int i = 0; i < v.n; ++i)
    if (isDocument(v.fileNumber(i)))
      if (DocumentRun *run = XSDocRunOf(v, i)) closeRun(run);
}

int16_t XSDocOpen(DocumentRun *run, int room, bool rewind) {
  if (rewind) {
    if (!run->open) return EC_NO_SUCH_FILE;
    // The console cannot go back, so a rewind succeeds without effect and reading continues with
    // its next line.
    if (run->console) return 0;
    int16_t rc = CHNSeek(&run->channel, 0);
    if (rc) ERRPushText(kArgName, run->name.c_str());
    return rc;
  }
  try {
    // Sized before open is set, so an open run has room for the line and its NUL. XSDocReadLine
    // checks the same room + 2: for room 80, 82 bytes.
    run->line.assign(size_t(room) + 2, 0);
  } catch (const std::bad_alloc &) {
    return EC_NO_MEMORY;
  }
  if (run->console) {
    run->open = true;
    return 0;
  }
  if (!run->name.empty() && run->name[0] == '|') {
    // Reading from a command waits for the shell-command check of the
    // session.
    ERRPushText(kArgName, run->name.c_str());
    return XS_ERR_SHELL_COMMAND;
  }
  int16_t rc = CHNOpen(run->name.c_str(), CHN_READ, &run->channel);
  if (rc) {
    ERRPushText(kArgName, run->name.c_str());
    return rc;
  }
  run->open = true;
  return 0;
}

uint8_t *XSDocReadLine(DocumentRun *run, uint8_t *buffer, int room, int16_t file) {
  if (!run->open || room < 1 || run->line.size() < size_t(room) + 2) return nullptr;
  char *line = run->line.data();
  if (!readPiece(run, line, room)) return nullptr;
  // Taken before the rest of a long line is skipped, because those reads use the same channel. The
  // scan stores this value as the item's address, and XSDocReadAgain seeks to it.
  run->linePosition = run->console ? 0 : CHNPosition(&run->channel);
  size_t n = std::strlen(line);
  if (n >= size_t(room) && !lineEnded(run, n)) {
    // The rest of a longer line: one line of the file stays one record.
    char rest[512];
    // With room 80, a line of 1300 characters leaves 1220, read in pieces of at most 511
    // characters (511, 511, 198) and dropped.
    for (;;) {
      if (!readPiece(run, rest, int(sizeof rest) - 1)) break;
      if (lineEnded(run, std::strlen(rest))) break;
    }
  }
  // The error is raised but does not stop the read: the line is still delivered, cut to the room.
  // A line of exactly room characters raises it too.
  if (n >= size_t(room) && file == SetSpecHeader::kDocumentNotCompiled) {
    ERRPushText(kArgName, run->name.c_str());
    ERRRaise(XS_ERR_LINE_CUT);
  }
  if (n > size_t(room)) n = size_t(room);
  std::memcpy(buffer, line, n);
  std::memset(buffer + n, ' ', size_t(room) - n);
  // The record is already all blanks here; only the text and length handed out by XSDocLine need
  // the blank.
  if (n == 0) {
    // An empty line holds one blank.
    line[0] = ' ';
    line[1] = 0;
    n = 1;
  }
  run->lineLength = int32_t(n);
  return buffer;
}

// The node's state chooses the start: fresh opens the document, ended rewinds it, and any other
// state but skip-once reads on. Skip-once reports exhaustion without touching the file and becomes
// ended, so the call after it rewinds.
int16_t XSDocScanNext(TreePoolHandle own) {
  uint8_t *node = XSBytes(own, RetrievalStep::kDocumentSize);
  const SetView *view = node ? XSView(TreePoolHandle(BYTGet16LE(node + RetrievalStep::kSetEval))) : nullptr;
  if (!view) return 2;
  const SetView &v = *view;
  uint8_t state = node[XS_NODE_STATE];
  if (state == XS_NODE_SKIP_ONCE) {
    node[XS_NODE_STATE] = XS_NODE_ENDED;
    return 2;
  }
  // Slots are numbered through all contexts, 20 to each, so the remainder is the item within its
  // own: slot 43 gives item 3.
  int item = BYTGet16LE(node + RetrievalStep::kFirstSlot) % kItemsPerContext;
  DocumentRun *run = item < v.n ? XSDocRunOf(v, item) : nullptr;
  uint8_t *record = item < v.n ? v.record(item) : nullptr;
  if (!run || !record) return endBoth(node, v);
  int room = v.bufferLength(item);
  bool started = state == XS_NODE_FRESH || state == XS_NODE_ENDED;
  if (started) {
    v.push(own);
    int16_t rc = XSDocOpen(run, room, state == XS_NODE_ENDED);
    // A rewind of a closed document just means no more lines, so nothing is raised. The same code
    // from a first open is a real error and is raised below.
    if (rc == EC_NO_SUCH_FILE && state == XS_NODE_ENDED) {
      node[XS_NODE_STATE] = XS_NODE_ENDED;
      return 2;
    }
    if (rc) {
      ERRRaise(rc);
      return endBoth(node, v);
    }
    node[XS_NODE_STATE] = XS_NODE_RUNNING;
  }
  v.read[item] = XS_FLAG_ON;
  uint8_t *itemBytes = v.item(item);
  TreePoolHandle condition = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kPredicate));
  for (;;) {
    if (!XSDocReadLine(run, record, room, v.fileNumber(item))) {
      node[XS_NODE_STATE] = XS_NODE_ENDED;
      break;
    }
    // The address goes in before the condition is tested, so the fetch of the node's records finds
    // the item at the line just read.
    itemBytes[0] = kLocalServer;
    itemBytes[1] = XS_ITEM_PRESENT;
    BYTPut32LE(itemBytes + 4, uint32_t(run->linePosition));
    BYTPut16LE(itemBytes + 8, 0);
    if (condition == TR_NULL_HANDLE) break;
    if (int16_t rc = XSFetchNodeRecords(own, v.rootHandle)) {
      ERRPushText(kArgName, run->name.c_str());
      ERRRaise(rc);
      return endBoth(node, v);
    }
    if (XSConditionHolds(condition)) break;
    // Tested only after a line is rejected, so a matching line is still delivered, while a long
    // run of rejected lines can be interrupted.
    if (RTBreakFlag()) {
      v.setState(XS_NODE_ENDED);
      node[XS_NODE_STATE] = XS_NODE_ENDED;
      break;
    }
  }
  if ((v.root[SetEvalNode::kJoinMode] & ND_JOIN_OUTER) == 0 && v.root[SetEvalNode::kJoinMode] != ND_JOIN_NORMAL)
    XSJoinEnd(own, node, v, started, item, 1);
  // Read back from the node, since the local state still holds the value from entry.
  return node[XS_NODE_STATE];
}

int16_t XSDocReadAgain(const SetView &v, int item) {
  DocumentRun *run = XSDocRunOf(v, item);
  uint8_t *record = v.record(item);
  v.read[item] = XS_FLAG_ON;
  // An item without a file of its own keeps what its step left.
  if (!run || !record) return 0;
  if (!run->open) return EC_NO_SUCH_FILE;
  if (!run->console) {
    // This moves the same channel the scan reads from, so the position the scan left is not kept.
    int16_t rc = CHNSeek(&run->channel, int32_t(BYTGet32LE(v.item(item) + 4)));
    if (rc) {
      ERRPushText(kArgName, run->name.c_str());
      return rc;
    }
  }
  // Nothing to read at that address is no error: the record becomes all blanks and the line a
  // single blank.
  if (!XSDocReadLine(run, record, v.bufferLength(item), v.fileNumber(item))) {
    std::memset(record, ' ', size_t(v.bufferLength(item)));
    run->line[0] = ' ';
    run->line[1] = 0;
    run->lineLength = 1;
  }
  v.read[item] = XS_FLAG_ON;
  return 0;
}

bool XSDocLine(TreePoolHandle root, int item, const char **text, int *length) {
  SetView v;
  if (!v.load(root) || !isDocument(v.fileNumber(item))) return false;
  DocumentRun *run = XSDocRunOf(v, item);
  // The line buffer is empty until the first open. The text handed out points into that buffer, so
  // the next read or open of the run overwrites it; copy it to keep it.
  if (!run || run->line.empty()) return false;
  *text = run->line.data();
  *length = run->lineLength;
  return true;
}
