// The sort of set members (see sort.h): the first block, filling runs,
// the Shell sort (or, in a total order, the introsort) of a run, writing
// runs to the work files, the merge passes two at a time or many at a
// time, handing out the sorted records and the release.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/exec_start.h"
#include "storage/files/file_slots.h"
#include "runtime/os/os_services.h"
#include "runtime/start/fast_paths.h"
#include "interpreter/sets/sort.h"

namespace {

constexpr int kArgName = 5;
constexpr int kTypeInt = 4, kTypeLong = 5, kTypeText = 1;
constexpr int kInputRecords = 8;    // records a merge of many runs reads at least at once per input
constexpr int kWriteBytes = 8192;   // a run is written in batches of at most this many bytes
int32_t sortCounter = 0;


void notePeak(SortState *s, int64_t bytes) {
  if (bytes > s->stats.peakMemory) s->stats.peakMemory = bytes;
}

void noteWork(SortState *s, int64_t bytes) {
  s->stats.workBytes += bytes;
  if (s->stats.workBytes > s->stats.peakWorkBytes) s->stats.peakWorkBytes = s->stats.workBytes;
}

int64_t runMemory(const SortState *s) {
  return int64_t(s->recordsPerRun) * int64_t(sizeof(uint8_t *)) + int64_t(s->chunks.size()) * s->chunkSize;
}

int16_t raiseWith(const std::string &name, int16_t rc) {
  ERRPushText(kArgName, name.c_str());
  ERRRaise(rc);
  return rc;
}

int16_t openFile(SortState *s, int i, int mode, TextChannel *c) {
  // A work file written again is removed and made anew rather than cut to
  // nothing: the file system writes a file that was cut to nothing out to
  // disk when it is closed, so each merge pass waited for its disk writes.
  if (mode == CHN_WRITE) CHNDelete(s->names[i].c_str());
  int16_t rc = CHNOpen(s->names[i].c_str(), mode, c);
  if (rc != 0) return raiseWith(s->names[i], rc);
  return 0;
}

void closeFile(TextChannel *c) {
  if (c->stream) CHNClose(c);
  *c = TextChannel{};
}

// Writes count records; 8014 (raised) when the file takes fewer bytes.
int16_t writeRecords(SortState *s, TextChannel *c, const uint8_t *bytes, int count) {
  size_t n = size_t(count) * size_t(s->recordLength);
  if (OSWriteBytes(c->stream, bytes, n) != n) {
    ERRRaise(SRT_ERR_SHORT_WRITE);
    return SRT_ERR_SHORT_WRITE;
  }
  noteWork(s, int64_t(n));
  return 0;
}

int16_t writeSeparator(SortState *s, TextChannel *c) {
  std::vector<uint8_t> separator(size_t(s->recordLength), SRT_SEPARATOR_BYTE);
  return writeRecords(s, c, separator.data(), 1);
}

// Frees the chunks after the first (the first lies in the block).
void freeChunks(SortState *s) {
  for (size_t i = 1; i < s->chunks.size(); ++i) MEMFree(s->chunks[i]);
  if (!s->chunks.empty()) s->chunks.resize(1);
}

// Fills the next run from the feed while it has members; *more turns
// false when the feed runs out. 5009 on a break.
// Whether a compared double of the record is not a number.
bool noNumber(const std::vector<int16_t> &doubles, const uint8_t *record) {
  for (int16_t at : doubles)
    if (std::isnan(BYTGetDoubleLE(record + at))) return true;
  return false;
}

int16_t fillRun(SortState *s, const SortFeed &feed, bool *more) {
  s->inRun = 0;
  size_t chunk = 0;
  int inChunk = 0;
  int perChunk = s->chunkSize / s->recordLength;
  std::vector<int16_t> doubles;  // the compared doubles while the order is total
  if (s->wide)
    for (const SortCompare &c : s->compares)
      if (c.type != kTypeText && c.type != kTypeInt && c.type != kTypeLong) doubles.push_back(c.offset);
  while (*more) {
    if (RTBreakFlag()) return SRT_ERR_BREAK;
    if (s->inRun >= s->recordsPerRun) return 0;
    if (inChunk >= perChunk) {
      ++chunk;
      inChunk = 0;
      if (chunk >= s->chunks.size()) {
        // The chunks and the pointer array stay within the sort memory.
        int64_t pointers = int64_t(s->recordsPerRun) * int64_t(sizeof(uint8_t *));
        if (s->memoryLimit || s->allocated + s->chunkSize + pointers > s->memory) {
          s->memoryLimit = true;
          return 0;
        }
        auto *c = static_cast<uint8_t *>(MEMTryAlloc(size_t(s->chunkSize)));
        if (!c) {
          s->memoryLimit = true;
          return 0;
        }
        s->chunks.push_back(c);
        s->allocated += s->chunkSize;
        notePeak(s, runMemory(s));
      }
    }
    uint8_t *record = s->chunks[chunk] + size_t(inChunk) * size_t(s->recordLength);
    std::memset(record, 0, size_t(s->recordLength));
    ++s->sequence;
    feed.build(feed.context, record);
    if (!doubles.empty() && noNumber(doubles, record)) {
      s->wide = false;
      doubles.clear();
    }
    s->pointers[s->inRun++] = record;
    ++inChunk;
    ++s->stats.records;
    *more = feed.advance(feed.context);
  }
  return 0;
}

// Shell sort of the pointer array; the break flag is tested once a gap.
// In a total order the introsort gives the same order in fewer steps.
int16_t sortRun(SortState *s) {
  uint8_t **p = s->pointers;
  int n = s->inRun;
  if (s->wide) {
    if (RTBreakFlag()) return SRT_ERR_BREAK;
    std::sort(p, p + n, [s](const uint8_t *a, const uint8_t *b) { return SRTCompare(*s, a, b) < 0; });
    return 0;
  }
  for (int gap = n / 2; gap > 0; gap /= 2) {
    if (RTBreakFlag()) return SRT_ERR_BREAK;
    for (int i = gap; i < n; ++i)
      for (int j = i - gap; j >= 0 && SRTCompare(*s, p[j], p[j + gap]) > 0; j -= gap) {
        uint8_t *t = p[j];
        p[j] = p[j + gap];
        p[j + gap] = t;
      }
  }
  return 0;
}

// Writes the sorted run to file 0 or 1 (alternately), a separator ahead
// of it from the third run on.
// The records are gathered in batches of kWriteBytes; for the merge of many
// runs the run's place is noted.
int16_t writeRun(SortState *s, TextChannel *files) {
  int which = s->stats.runs % 2;
  if (s->stats.runs >= 2) {
    if (int16_t rc = writeSeparator(s, &files[which])) return rc;
    s->fileBytes[which] += s->recordLength;
  }
  if (s->wide) s->spans.push_back(SortSpan{which, s->fileBytes[which], s->inRun});
  uint8_t batch[kWriteBytes];
  const int perBatch = kWriteBytes / s->recordLength;
  int inBatch = 0;
  for (int i = 0; i < s->inRun; ++i) {
    if (perBatch < 2) {
      if (int16_t rc = writeRecords(s, &files[which], s->pointers[i], 1)) return rc;
      continue;
    }
    std::memcpy(batch + size_t(inBatch) * size_t(s->recordLength), s->pointers[i], size_t(s->recordLength));
    if (++inBatch == perBatch || i + 1 == s->inRun) {
      if (int16_t rc = writeRecords(s, &files[which], batch, inBatch)) return rc;
      inBatch = 0;
    }
  }
  s->fileBytes[which] += int64_t(s->inRun) * s->recordLength;
  ++s->stats.runs;
  ++s->stats.runsOnFile[which];
  return 0;
}

// An input of a merge: its half of the buffer and its position.
struct MergeInput {
  TextChannel *file = nullptr;
  uint8_t *buffer = nullptr;
  int capacity = 0, filled = 0, at = 0;
  bool exhausted = false;  // the file has no record left
  bool runEnded = false;   // the current run has no record left
  const uint8_t *record = nullptr;
};

// The next record of the input's current run (null when the run ends).
const uint8_t *readNext(SortState *s, MergeInput *in) {
  if (in->runEnded) return nullptr;
  if (in->at >= in->filled) {
    in->filled = int(OSReadBytes(in->file->stream, in->buffer, size_t(in->capacity) * size_t(s->recordLength)) /
                     size_t(s->recordLength));
    in->at = 0;
    if (in->filled == 0) {
      in->exhausted = in->runEnded = true;
      return in->record = nullptr;
    }
  }
  const uint8_t *r = in->buffer + size_t(in->at++) * size_t(s->recordLength);
  if (XSAllBytesEqual(r, SRT_SEPARATOR_BYTE, s->recordLength)) {
    in->runEnded = true;
    return in->record = nullptr;
  }
  return in->record = r;
}

// Merges the next run of each input into one output run.
int16_t mergeRuns(SortState *s, MergeInput *a, MergeInput *b, TextChannel *out) {
  a->runEnded = a->exhausted;
  b->runEnded = b->exhausted;
  readNext(s, a);
  readNext(s, b);
  while (a->record || b->record) {
    if (RTBreakFlag()) return SRT_ERR_BREAK;
    MergeInput *from = !b->record || (a->record && SRTCompare(*s, a->record, b->record) <= 0) ? a : b;
    if (int16_t rc = writeRecords(s, out, from->record, 1)) return rc;
    readNext(s, from);
  }
  return 0;
}

void closePassFiles(TextChannel *files) {
  for (int i = 0; i < SRT_FILES; ++i) closeFile(&files[i]);
}

// The files of a merge pass: 0 and 1 read, 2 and 3 written anew (all
// closed again after an error).
int16_t openPassFiles(SortState *s, TextChannel *files) {
  for (int i = 0; i < SRT_FILES; ++i)
    if (int16_t rc = openFile(s, i, i < 2 ? CHN_READ : CHN_WRITE, &files[i])) {
      closePassFiles(files);
      return rc;
    }
  return 0;
}

int16_t mergePass(SortState *s, int *written) {
  TextChannel files[SRT_FILES];
  auto closeAll = [&] { closePassFiles(files); };
  if (int16_t rc = openPassFiles(s, files)) return rc;
  int half = s->bufferSize / s->recordLength / 2;
  MergeInput in[2];
  for (int i = 0; i < 2; ++i) {
    in[i].file = &files[i];
    in[i].buffer = s->buffer + size_t(i) * size_t(half) * size_t(s->recordLength);
    in[i].capacity = half;
  }
  int64_t before = s->stats.workBytes;
  *written = 0;
  int16_t rc = 0;
  while (rc == 0 && !(in[0].exhausted && in[1].exhausted)) {
    TextChannel *out = &files[2 + *written % 2];
    if (*written >= 2) rc = writeSeparator(s, out);
    if (rc == 0) rc = mergeRuns(s, &in[0], &in[1], out);
    ++*written;
    // A run ends at its separator; an input at its end has no runs left.
    for (MergeInput &i : in)
      if (!i.exhausted) i.runEnded = false;
  }
  closeAll();
  if (rc != 0) return rc;
  for (int i = 0; i < 2; ++i) std::swap(s->names[i], s->names[i + 2]);
  s->stats.workBytes -= before;  // the spent inputs are emptied by the next pass
  ++s->stats.mergePasses;
  return 0;
}

// The merge buffer: the allocated sort memory, at most 10000 bytes, in
// whole records (at least two); the first block serves when it is the
// only chunk.
int16_t mergeBuffer(SortState *s) {
  int64_t size = s->allocated < int64_t(SRT_MERGE_BYTES) ? s->allocated : int64_t(SRT_MERGE_BYTES);
  int perRecord = s->recordLength;
  if (size < 2 * perRecord) size = 2 * perRecord;
  size -= size % perRecord;
  if ((size / perRecord) % 2) size -= perRecord;
  if (s->chunks.size() == 1 && size <= s->chunkSize) {
    s->buffer = s->chunks[0];
    s->bufferSize = int(size);
    return 0;
  }
  freeChunks(s);
  while (size >= 2 * perRecord) {
    s->buffer = static_cast<uint8_t *>(MEMTryAlloc(size_t(size)));
    if (s->buffer) {
      s->bufferSize = int(size);
      notePeak(s, runMemory(s) + size);
      return 0;
    }
    size -= SRT_MIN_BLOCK;
    size -= size % perRecord;
  }
  ERRRaise(SRT_ERR_NO_MEMORY);
  return SRT_ERR_NO_MEMORY;
}

// The merge of many runs. An input's record on top of the heap is the
// least of the records its inputs stand on.
const uint8_t *inputRecord(const SortState *s, int i) {
  const SortInput &in = s->inputs[size_t(i)];
  return in.buffer + size_t(in.at) * size_t(s->recordLength);
}

// Reads the next records of the input's run into its buffer; false when
// none is left (a file shorter than its runs ends the run).
bool refill(SortState *s, SortInput *in, TextChannel *files) {
  int want = in->span.count < in->capacity ? int(in->span.count) : in->capacity;
  in->at = in->filled = 0;
  if (want <= 0) return false;
  size_t bytes = OSReadBytesAt(files[in->span.file].stream, in->span.offset, in->buffer,
                               size_t(want) * size_t(s->recordLength));
  int got = int(bytes / size_t(s->recordLength));
  in->span.offset += int64_t(got) * s->recordLength;
  in->span.count = got < want ? 0 : in->span.count - got;
  in->filled = got;
  return got > 0;
}

void heapOrder(SortState *s, bool push) {
  auto later = [s](int a, int b) { return SRTCompare(*s, inputRecord(s, a), inputRecord(s, b)) > 0; };
  if (push) std::push_heap(s->heap.begin(), s->heap.end(), later);
  else std::pop_heap(s->heap.begin(), s->heap.end(), later);
}

// Starts the merge of runs [first, last), the merge buffer shared alike.
void startMerge(SortState *s, size_t first, size_t last, TextChannel *files) {
  const int k = int(last - first);
  const int per = s->bufferSize / s->recordLength / k;
  s->inputs.assign(size_t(k), SortInput{});
  s->heap.clear();
  for (int j = 0; j < k; ++j) {
    SortInput &in = s->inputs[size_t(j)];
    in.span = s->spans[first + size_t(j)];
    in.buffer = s->buffer + size_t(j) * size_t(per) * size_t(s->recordLength);
    in.capacity = per;
    if (refill(s, &in, files)) {
      s->heap.push_back(j);
      heapOrder(s, true);
    }
  }
}

const uint8_t *mergeTop(const SortState *s) { return s->heap.empty() ? nullptr : inputRecord(s, s->heap.front()); }

// Passes the top record: its input moves on to its next record.
// Moves the input on top of the heap down to its place: its record changed.
void siftTop(SortState *s) {
  std::vector<int> &h = s->heap;
  const size_t n = h.size();
  const int top = h[0];
  size_t at = 0;
  for (size_t child = 1; child < n; child = 2 * at + 1) {
    if (child + 1 < n && SRTCompare(*s, inputRecord(s, h[child + 1]), inputRecord(s, h[child])) < 0) ++child;
    if (SRTCompare(*s, inputRecord(s, h[child]), inputRecord(s, top)) >= 0) break;
    h[at] = h[child];
    at = child;
  }
  h[at] = top;
}

void mergeAdvance(SortState *s, TextChannel *files) {
  SortInput &in = s->inputs[size_t(s->heap.front())];
  if (++in.at < in.filled || refill(s, &in, files)) {
    siftTop(s);
  } else {
    heapOrder(s, false);  // compares only the inputs that stay
    s->heap.pop_back();
  }
}

// The fewest inputs per merge that need no more merges than the most the
// buffer allows (each input at least kInputRecords records, or two
// inputs), so that each input's part of the buffer is as large as it can be.
int fanIn(const SortState *s) {
  const int records = s->bufferSize / s->recordLength;
  int most = records / kInputRecords;
  if (most < 2) most = 2;
  const double runs = double(s->spans.size());
  int merges = 1;
  for (double reach = most; reach < runs; reach *= most) ++merges;
  int k = 2;
  while (k < most && std::pow(double(k), merges) < runs) ++k;
  return k;
}

// One pass of merges of k runs of files 0 and 1 each into files 2 and 3 in
// turn (a separator ahead of the third run of a file on); the new runs take
// the names of files 0 and 1.
int16_t widePass(SortState *s, int k) {
  TextChannel files[SRT_FILES];
  auto closeAll = [&] { closePassFiles(files); };
  if (int16_t rc = openPassFiles(s, files)) return rc;
  const int64_t before = s->stats.workBytes;
  std::vector<SortSpan> out;
  int64_t outBytes[2] = {};
  int16_t rc = 0;
  for (size_t first = 0; rc == 0 && first < s->spans.size(); first += size_t(k)) {
    const int which = int(out.size() % 2);
    TextChannel *to = &files[2 + which];
    if (out.size() >= 2) {
      rc = writeSeparator(s, to);
      outBytes[which] += s->recordLength;
    }
    SortSpan span{which, outBytes[which], 0};
    startMerge(s, first, std::min(first + size_t(k), s->spans.size()), files);
    for (const uint8_t *r; rc == 0 && (r = mergeTop(s)) != nullptr; mergeAdvance(s, files)) {
      if (RTBreakFlag()) rc = SRT_ERR_BREAK;
      else rc = writeRecords(s, to, r, 1);
      ++span.count;
    }
    outBytes[which] += int64_t(span.count) * s->recordLength;
    out.push_back(span);
  }
  closeAll();
  s->inputs.clear();
  s->heap.clear();
  if (rc != 0) return rc;
  for (int i = 0; i < 2; ++i) std::swap(s->names[i], s->names[i + 2]);
  s->spans = std::move(out);
  s->stats.workBytes -= before;
  ++s->stats.mergePasses;
  return 0;
}

// Merges the runs until a merge of them all fits, which SRTNext reads.
int16_t wideMerge(SortState *s) {
  for (int k = fanIn(s); int(s->spans.size()) > k; k = fanIn(s))
    if (int16_t rc = widePass(s, k)) return rc;
  for (int i = 2; i < SRT_FILES; ++i) CHNDelete(s->names[i].c_str());
  for (int i = 0; i < 2; ++i)
    if (int16_t rc = openFile(s, i, CHN_READ, &s->runFiles[i])) return rc;
  startMerge(s, 0, s->spans.size(), s->runFiles);
  s->current = nullptr;
  s->merging = true;
  ++s->stats.mergePasses;
  return 0;
}

void makeNames(SortState *s) {
  if (s->namesMade) return;
  for (int i = 0; i < SRT_FILES; ++i) s->names[i] = SRTWorkFileName(i, s->sortNumber);
  s->namesMade = true;
}

int16_t fileMode(SortState *s, const SortFeed &feed, bool more) {
  for (int i = 0; i < SRT_FILES; ++i) XFCloseLRU();
  TextChannel files[2];
  auto closeBoth = [&] {
    closeFile(&files[0]);
    closeFile(&files[1]);
  };
  for (int i = 0; i < 2; ++i)
    if (int16_t rc = openFile(s, i, CHN_WRITE, &files[i])) {
      closeBoth();
      return rc;
    }
  for (;;) {
    int16_t rc = sortRun(s);
    if (rc == 0) rc = writeRun(s, files);
    if (rc == 0 && !more) break;
    if (rc == 0) rc = fillRun(s, feed, &more);
    if (rc != 0) {
      closeBoth();
      return rc;
    }
  }
  closeBoth();
  if (int16_t rc = mergeBuffer(s)) return rc;
  if (s->wide) return wideMerge(s);
  for (int written = 2; written > 1;)
    if (int16_t rc = mergePass(s, &written)) return rc;
  for (int i = 1; i < SRT_FILES; ++i) CHNDelete(s->names[i].c_str());
  if (int16_t rc = openFile(s, 0, CHN_READ, &s->result)) return rc;
  s->onFile = true;
  s->bufferRecords = s->bufferPosition = 0;
  return 0;
}

}  // namespace

int32_t SRTNextSortNumber() { return ++sortCounter; }

std::string SRTWorkFileName(int i, int32_t sortNumber) {
  char base[32];
  std::snprintf(base, sizeof base, "%s%d%02ld", kXSSortFilePrefix, i, long(sortNumber));
  char name[XS_WORK_NAME_ROOM];
  XSWorkFileName(base, name);
  return name;
}

int XSAllBytesEqual(const uint8_t *buffer, uint8_t byte, int length) {
  for (int i = 0; i < length; ++i)
    if (buffer[i] != byte) return 0;
  return 1;
}

int SRTCompare(const SortState &s, const uint8_t *a, const uint8_t *b) {
  for (const SortCompare &c : s.compares) {
    const uint8_t *x = a + c.offset, *y = b + c.offset;
    int order = 0;
    switch (c.type) {
      case kTypeText:
        order = std::memcmp(x, y, size_t(c.size));
        break;
      case kTypeInt: {
        int16_t u = int16_t(BYTGet16LE(x)), v = int16_t(BYTGet16LE(y));
        order = (u > v) - (u < v);
        break;
      }
      case kTypeLong: {
        int32_t u = int32_t(BYTGet32LE(x)), v = int32_t(BYTGet32LE(y));
        order = (u > v) - (u < v);
        break;
      }
      default: {
        double u = BYTGetDoubleLE(x), v = BYTGetDoubleLE(y);
        order = (u > v) - (u < v);
      }
    }
    if (order) return order;
  }
  return 0;
}

int32_t SRTSessionMemory() {
  int32_t m = XSExecution().sortMemory;
  return m > 0 ? m : SRT_DEFAULT_MEMORY;
}

int16_t SRTStart(SortState *s) {
  s->sequence = 0;
  s->memoryLimit = false;
  s->allocated = 0;
  s->chunks.clear();
  s->endState = 0;
  s->inMemory = s->onFile = false;
  s->stats = SortStats{};
  s->wide = s->totalOrder && RTFastPaths();
  s->merging = false;
  s->spans.clear();
  s->fileBytes[0] = s->fileBytes[1] = 0;
  if (s->memory <= 0) s->memory = SRTSessionMemory();
  int length = s->recordLength;
  if (length < 1) length = s->recordLength = 1;
  s->chunkSize = length * (SRT_CHUNK_BYTES / length);
  if (s->chunkSize < length) s->chunkSize = length;
  int byChunk = s->chunkSize / length, byMemory = s->memory / (length + SRT_POINTER_BYTES);
  s->recordsPerRun = byChunk > byMemory ? byChunk : byMemory;
  for (int64_t size = int64_t(s->recordsPerRun) * int64_t(sizeof(uint8_t *)) + s->chunkSize;;) {
    s->block = static_cast<uint8_t *>(MEMTryAlloc(size_t(size)));
    if (s->block) break;
    size -= SRT_MIN_BLOCK;
    if (size < SRT_MIN_BLOCK) break;
    s->memoryLimit = true;
    s->recordsPerRun = int(size / (length + int(sizeof(uint8_t *))));
    s->chunkSize = s->recordsPerRun * length;
  }
  if (!s->block || s->recordsPerRun < 2) {
    MEMFree(s->block);
    s->block = nullptr;
    ERRRaise(SRT_ERR_NO_MEMORY);
    return SRT_ERR_NO_MEMORY;
  }
  s->pointers = reinterpret_cast<uint8_t **>(s->block);
  s->chunks.push_back(s->block + size_t(s->recordsPerRun) * sizeof(uint8_t *));
  s->allocated = s->chunkSize;
  notePeak(s, runMemory(s));
  makeNames(s);
  return 0;
}

int16_t SRTFinish(SortState *s, const SortFeed &feed) {
  if (!s->block) return SRT_ERR_NO_MEMORY;
  bool more = true;
  int16_t rc = fillRun(s, feed, &more);
  if (rc == 0 && !more) {
    rc = sortRun(s);
    s->inMemory = true;
    s->position = 0;
  } else if (rc == 0) {
    rc = fileMode(s, feed, more);
  }
  return rc;
}

int SRTNext(SortState *s) {
  if (s->endState == SRT_END) return SRT_END;
  if (s->merging) {
    if (s->current) mergeAdvance(s, s->runFiles);
    s->current = const_cast<uint8_t *>(mergeTop(s));
    if (!s->current) return s->endState = SRT_END;
    return 1;
  }
  if (s->inMemory) {
    if (s->position >= s->inRun) return s->endState = SRT_END;
    s->current = s->pointers[s->position++];
    return 1;
  }
  if (!s->onFile || !s->result.stream) return s->endState = SRT_END;
  if (s->bufferPosition >= s->bufferRecords) {
    s->bufferRecords = int(OSReadBytes(s->result.stream, s->buffer, size_t(s->bufferSize)) / size_t(s->recordLength));
    s->bufferPosition = 0;
    if (s->bufferRecords == 0) return s->endState = SRT_END;
  }
  s->current = s->buffer + size_t(s->bufferPosition++) * size_t(s->recordLength);
  return 1;
}

void SRTRelease(SortState *s) {
  closeFile(&s->result);
  for (TextChannel &c : s->runFiles) closeFile(&c);
  s->merging = false;
  s->inputs.clear();
  s->heap.clear();
  s->spans.clear();
  if (s->namesMade)
    for (const std::string &name : s->names) std::remove(name.c_str());
  if (s->buffer && (s->chunks.empty() || s->buffer != s->chunks[0])) MEMFree(s->buffer);
  s->buffer = nullptr;
  freeChunks(s);
  s->chunks.clear();
  MEMFree(s->block);
  s->block = nullptr;
  s->pointers = nullptr;
  s->current = nullptr;
  s->inMemory = s->onFile = false;
  s->endState = SRT_END;
}
