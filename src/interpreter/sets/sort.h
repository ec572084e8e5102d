// The sort of set members: fixed-length sort records collected in runs in
// memory (chunks of about 6000 bytes, sorted by a Shell sort over an array
// of pointers), and, when the members do not fit one run, runs written to
// four work files and merged two at a time until one run is left. The
// records are handed out one by one afterwards.
//
// Sort work file (four per sort: "vakst0", "vakst1", "vakst2", "vakst3"
// with the sort number as "%02d", made per process in the work path by
// XSWorkFileName): runs of records of the record length, no header; every
// run after the first two of a file is preceded by a separator record of
// record-length bytes of value 255.
//
// A sort whose caller says that no two records compare equal (a sequence
// number among the compared fields) may sort in another way, since any
// correct sort then gives the same order: a run is sorted by an introsort,
// and the runs on the work files are merged many at a time (their places
// kept in memory, each read in its part of the merge buffer), the last
// merge handing its records out directly instead of writing them again. A
// compared double that is not a number makes the comparison no order at
// all, so such a sort goes the first way from that record on.
//
// Compared fields: 4 int16 and 5 int32 as signed little-endian numbers,
// 1 bytes as unsigned values (the first different byte decides), any other
// type a little-endian double. The first field that differs decides.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/io/text_channel.h"

enum : int16_t {
  SRT_ERR_BREAK = 5009,
  SRT_ERR_NO_MEMORY = 8010,
  SRT_ERR_SHORT_WRITE = 8014,
};
enum : int {
  SRT_FILES = 4,
  SRT_CHUNK_BYTES = 6000,
  SRT_MERGE_BYTES = 10000,
  SRT_MIN_BLOCK = 1000,
  SRT_POINTER_BYTES = 4,  // what one pointer of the array counts against the sort memory
  SRT_END = 2,            // the end state: no record is left
};
constexpr uint8_t SRT_SEPARATOR_BYTE = 255;
constexpr int32_t SRT_DEFAULT_MEMORY = 64000;

struct SortCompare {
  int16_t offset = 0;
  int16_t size = 0;
  uint8_t type = 1;
};

// What one sort has done, for its callers and the benchmark.
struct SortStats {
  int32_t records = 0;
  int runs = 0;              // runs written to the work files (0: in memory)
  int runsOnFile[2] = {};    // of them on work files 0 and 1
  int mergePasses = 0;
  int64_t workBytes = 0;     // bytes in the work files now
  int64_t peakWorkBytes = 0;
  int64_t peakMemory = 0;    // run memory (chunks and pointer array) and the merge buffer
};

// Where the sort takes its members from: `build` writes the sort record of
// the current member (zeroed by the sort), `advance` fetches the next one
// and tells whether there was one.
struct SortFeed {
  void *context = nullptr;
  void (*build)(void *context, uint8_t *record) = nullptr;
  bool (*advance)(void *context) = nullptr;
};

// A run on a work file: the file (0 or 1 while the runs are read), its
// first byte and its records.
struct SortSpan {
  int file = 0;
  int64_t offset = 0;
  int32_t count = 0;
};

// An input of a merge of many runs: its run, its part of the merge buffer.
struct SortInput {
  SortSpan span;
  uint8_t *buffer = nullptr;
  int capacity = 0, filled = 0, at = 0;  // in records
};

struct SortState {
  // Set by the caller before SRTStart.
  int recordLength = 0;
  std::vector<SortCompare> compares;
  bool totalOrder = false;  // no two records compare equal (see above)
  int32_t memory = 0;      // sort memory in bytes (0: the session's)
  int32_t sortNumber = 0;  // names the work files

  // Run time.
  uint8_t endState = 0;
  bool inMemory = false;
  uint8_t *current = nullptr;  // the record SRTNext stands on
  int32_t sequence = 0;        // records built so far (the kind-4 counter)
  int chunkSize = 0;
  int recordsPerRun = 0;
  int64_t allocated = 0;
  bool memoryLimit = false;
  uint8_t *block = nullptr;     // the pointer array and the first chunk
  uint8_t **pointers = nullptr;
  std::vector<uint8_t *> chunks;  // chunks[0] lies in block
  int32_t inRun = 0;            // records of the run in memory
  int32_t position = 0;         // next record of the array to hand out
  std::string names[SRT_FILES];
  bool namesMade = false;
  TextChannel result;
  bool onFile = false;
  uint8_t *buffer = nullptr;    // the merge buffer
  int bufferSize = 0;
  int bufferRecords = 0, bufferPosition = 0;
  // The merge of many runs (totalOrder, the fast paths on).
  bool wide = false;              // the runs are sorted and merged the second way
  int64_t fileBytes[2] = {};      // bytes written to work files 0 and 1
  std::vector<SortSpan> spans;    // the runs on the work files, in order
  std::vector<SortInput> inputs;  // the merge being read
  std::vector<int> heap;          // its inputs that have a record, least on top
  TextChannel runFiles[2];        // work files 0 and 1 read by the last merge
  bool merging = false;           // SRTNext hands out the last merge's records
  SortStats stats;
};

// Prepares the sort; 8010 (raised) when not even a block of 1000 bytes is
// given or fewer than two records fit a run.
int16_t SRTStart(SortState *s);
// Builds a record for the current member and every later one of the feed,
// sorts them and leaves the result in memory or on the result file. 0,
// 5009 (break, not raised), 8010, 8014 or a work file's open error (raised
// with the file name).
int16_t SRTFinish(SortState *s, const SortFeed &feed);
// The next sorted record (s->current); SRT_END when none is left, else 1.
int SRTNext(SortState *s);
// Frees the sort's memory and closes and deletes every work file.
void SRTRelease(SortState *s);
// The ordering of two records under the compared fields.
int SRTCompare(const SortState &s, const uint8_t *a, const uint8_t *b);
// The session's sort memory in bytes.
int32_t SRTSessionMemory();
// The session's running sort number.
int32_t SRTNextSortNumber();
// The work file name i of a sort number in this process.
std::string SRTWorkFileName(int i, int32_t sortNumber);

// 1 when every byte of the buffer equals the byte, else 0.
int XSAllBytesEqual(const uint8_t *buffer, uint8_t byte, int length);
