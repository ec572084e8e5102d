// Frames of the compiled-procedure run time and opening a code file (see
// run_time.h): the file is read whole, its magic and then every entry
// checked, before the frame's first instruction runs; the checked bytes of
// the same file, unchanged, serve the next calls (code_cache.h).
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <new>

#include "runtime/values/bytes.h"
#include "compiler/codefile/code_file.h"
#include "interpreter/compiled/code_cache.h"
#include "interpreter/compiled/run_time.h"
#include "compiler/compiler_switches.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "runtime/start/options.h"
#include "runtime/os/os_services.h"

namespace {

constexpr int kArgMagic = 4, kArgPath = 5, kSlotPath = 100, kSlotName = 101;
constexpr int kHeaderBytes = CF_FIRST_ENTRY_BLOCK + 4;
// The largest code file read: F and L are 16-bit numbers.
constexpr int64_t kMaxCodeBytes = int64_t(2 * 32768) * CF_BLOCK_SIZE;
constexpr char kEndProgram[] = "vadere";

// The whole file and what it was read from (*st), or the code of the failure.
int16_t readWhole(const std::string &path, std::vector<uint8_t> *bytes, struct stat *st) {
  int fd = FIOOpen(path.c_str(), O_RDONLY);
  if (fd < 0) return OSErrnoToCode();
  int16_t rc = 0;
  if (fstat(fd, st) != 0) rc = OSErrnoToCode();
  else if (st->st_size < kHeaderBytes || st->st_size > kMaxCodeBytes) rc = EC_CODE_FILE_DAMAGED;
  if (rc == 0) {
    bytes->resize(size_t(st->st_size));
    ssize_t got = FIOReadAt(fd, bytes->data(), bytes->size(), 0);
    if (got != ssize_t(bytes->size())) rc = got < 0 ? OSErrnoToCode() : int16_t(EC_CODE_FILE_DAMAGED);
  }
  FIOClose(fd);
  return rc;
}

RTFrame *pushFrame(RTFrame *previous, const CallMessage &message) {
  RTRunState &st = RTState();
  RTFrame *f = new (std::nothrow) RTFrame;
  if (!f) return nullptr;
  f->previous = previous;
  f->name = message.name;
  // Echo lines and statements take effect only with the runtime trace.
  f->passEchoLines = message.echoLines;
  f->passEchoStatements = message.echoStatements;
  f->passUseCompiled = message.useCompiled;
  f->passTraceCalls = message.traceCalls;
  f->echoLines = st.runtimeTrace ? message.echoLines : 0;
  f->echoStatements = st.runtimeTrace ? message.echoStatements : 0;
  f->useCompiled = message.useCompiled;
  f->traceCalls = message.traceCalls;
  st.frame = f;
  ++st.depth;
  return f;
}

}  // namespace

RTRunState &RTState() {
  static RTRunState state;
  return state;
}

int16_t RTInitCompiled(const char *, int) {
  while (RTState().frame) RTPopFrame();
  RTRunState &st = RTState();
  st = RTRunState{};
  RTForgetCode();
  const char *trace = CNFValue(OPT_RUNTIME_TRACE);
  st.runtimeTrace = trace && (trace[0] == 'Y' || trace[0] == 'y');
  return 0;
}

int16_t RTCheckPendingTransfer() {
  if (!RTState().frame) return 0;
  while (RTState().frame) RTPopFrame();
  ERRRaise(RT_ERR_FRAME_LEFT_OPEN);
  return RT_ERR_FRAME_LEFT_OPEN;
}

void RTPopFrame() {
  RTRunState &st = RTState();
  RTFrame *f = st.frame;
  if (!f) return;
  st.frame = f->previous;
  // A transfer frame left the depth when it transferred.
  if (!f->transfer && st.depth > 0) --st.depth;
  delete f;
}

int16_t RTCheckCodeMagic(int32_t magic) {
  if (magic != CF_MAGIC_PLAIN && magic != CF_MAGIC_SERVER) {
    ERRPushInt32(kArgMagic, magic);
    return RT_ERR_BAD_MAGIC;
  }
  if (magic == CF_MAGIC_SERVER && CMPSwitches().serverModeInterpret == 1) return RT_ERR_OTHER_MODE;
  return 0;
}

int16_t RTOpenCodeBytes(RTFrame *previous, const CallMessage &message, const std::string &path,
                        std::vector<uint8_t> bytes, bool check) {
  RTRunState &st = RTState();
  st.result = CM_UNUSABLE;
  RTFrame *f = pushFrame(previous, message);
  if (!f) return RT_ERR_NO_RUN_MEMORY;
  f->path = path;
  ERRPushText(kSlotPath, path.c_str());
  ERRPushText(kSlotName, f->name.c_str());
  ERRPushText(kArgPath, path.c_str());
  if (bytes.size() < size_t(kHeaderBytes)) return EC_CODE_FILE_DAMAGED;
  int16_t rc = RTCheckCodeMagic(int32_t(BYTGet32LE(bytes.data() + CF_MAGIC)));
  if (rc == RT_ERR_OTHER_MODE) st.result = CM_WRONG_MODE;
  if (rc) return rc;
  CodeFileView view;
  if (check) {
    if (RTCheckCodeFile(bytes.data(), bytes.size(), &view) != 0) return EC_CODE_FILE_DAMAGED;
  } else {
    view.magic = int32_t(BYTGet32LE(bytes.data() + CF_MAGIC));
    view.last = int32_t(BYTGet32LE(bytes.data() + CF_LAST_BLOCK));
    view.entries = int32_t(BYTGet32LE(bytes.data() + CF_ENTRY_COUNT));
    view.first = int32_t(BYTGet32LE(bytes.data() + CF_FIRST_ENTRY_BLOCK));
  }
  f->code = std::move(bytes);
  f->view = view;
  f->open = true;
  f->block = view.first;
  f->index = 0;
  if (st.pendingIndex >= 0) {
    f->block = st.pendingBlock;
    f->index = st.pendingIndex;
    st.pendingBlock = st.pendingIndex = -1;
  }
  return 0;
}

int16_t RTOpenCodeFile(RTFrame *previous, const CallMessage &message) {
  RTRunState &st = RTState();
  std::string path;
  int16_t rc = CGCodeFileName(message.fileNumber, message.path.c_str(), message.directory, &path);
  std::vector<uint8_t> bytes;
  if (rc == 0 && RTKeptCode(path, &bytes)) return RTOpenCodeBytes(previous, message, path, std::move(bytes), false);
  struct stat file {};
  if (rc == 0) rc = readWhole(path, &bytes, &file);
  if (rc == 0) {
    rc = RTOpenCodeBytes(previous, message, path, std::move(bytes), true);
    if (rc == 0) RTKeepCode(path, file, st.frame->code);
    return rc;
  }
  // The frame is made all the same: its path goes into the messages.
  std::vector<uint8_t> none;
  RTOpenCodeBytes(previous, message, path, none, false);
  st.result = CM_UNUSABLE;
  if (st.depth == 1 && strcasecmp(message.name.c_str(), kEndProgram) == 0) return RT_ERR_NO_END_PROGRAM;
  return rc;
}
