// Writing the block statistics file "vakstats".
#include "storage/files/file_stats.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "storage/files/file_slots.h"
#include "runtime/os/os_services.h"

// Writes text lines to a statistics file whose path STATStart sets. While statsPath is empty,
// before that call or when no work path can be formed, the writes do nothing. Each write opens and
// closes the file, so no descriptor is held between lines. XFCloseSlot adds a file's line before
// it clears the slot, while the counters are still there.
static std::string statsPath;

// Only STATStart passes O_CREAT, so later lines are dropped if the file is gone. Failures are not
// reported, so statistics cannot make a file close fail.
static void appendText(const char *text, int flags) {
  if (statsPath.empty()) return;
  int fd = open(statsPath.c_str(), flags | O_WRONLY | O_CLOEXEC, 0660);
  if (fd < 0) return;
  size_t len = std::char_traits<char>::length(text);
  ssize_t done = write(fd, text, len);
  (void)done;
  close(fd);
}

long STATHitRate(long logicalReads, long physicalReads) {
  if (logicalReads == 0) return 0;
  // The division drops the fraction of the miss share, so 3 logical and 1 physical reads give 100
  // - 33 = 67.
  return 100 - physicalReads * 100 / logicalReads;
}

void STATStart(int buffers, int runtimeBuffers) {
  char name[4096];
  // Cleared first, so that a failure below does not leave an earlier path in use.
  statsPath.clear();
  if (!OSWorkPathName("vakstats", name, sizeof name)) return;
  statsPath = name;
  char text[200];
  std::snprintf(text, sizeof text,
                "VAKSTATS: Buffers %3d, Runtime Buffers %3d.\n FSize PhysRd LogRd  Hit  PhysWr FileName\n",
                buffers, runtimeBuffers);
  appendText(text, O_CREAT | O_TRUNC);
}

void STATFileLine(const XFILE *file) {
  std::string line(file->sysname.size() + 64, '\0');
  int n = std::snprintf(line.data(), line.size(), "%6ld %6ld %6ld %3ld%% %6ld %s\n", long(file->FileTop),
                        long(file->physicalReads), long(file->logicalReads),
                        STATHitRate(file->logicalReads, file->physicalReads), long(file->physicalWrites),
                        file->sysname.c_str());
  if (n > 0) {
    // snprintf returns the length it needed, which may exceed the buffer; the terminator is left
    // out.
    line.resize(size_t(n) < line.size() ? size_t(n) : line.size() - 1);
    appendText(line.c_str(), O_APPEND);
  }
}

void STATSummary(int32_t logicalReads, int32_t physicalReads) {
  if (logicalReads <= 0) return;
  char text[100];
  std::snprintf(text, sizeof text, "LogRds %6ld, PhysRds %6ld, Hit Rate %3ld.\n", long(logicalReads),
                long(physicalReads), STATHitRate(logicalReads, physicalReads));
  appendText(text, O_APPEND);
}
