// The interface every benchmarked engine implements: one method per phase,
// each doing all its operations and reporting what it found, so that the
// runner can time it and check it against the model. A failure is thrown
// as BenchFailure with a readable text.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "workload.h"

struct BenchFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The two durability modes.
enum class Durability { NoSync, Durable };

struct EngineSettings {
  std::string folder;       // the folder of the engine's files
  bool fresh = true;        // make a new database; false: open the one in the folder
  Durability durability = Durability::NoSync;
  int cacheBlocks = 512;    // cache size in 1024-byte blocks (pages)
  bool recordPath = false;  // ours: records through the record packer and cipher, file enciphered
  int users = 16;           // processes that may open the database at once
  bool shared = false;      // other processes change the database meanwhile
  bool lockTrace = false;   // ours: "lock trace" yes (vlocktrc.N in the folder)
  int readonlyLocks = 0;    // ours: "maximum readonly locks" (0: not set)
  bool verifyBuffers = false;  // ours: "verify buffers" yes
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual std::string name() const = 0;
  // The engine's settings in this mode, for the output.
  virtual std::string describe(Durability) const = 0;
  // Creates the database (records, the key index, the name index) or opens
  // the one in the folder.
  virtual void open(const EngineSettings &settings) = 0;
  virtual void close() = 0;

  // Inserts in transactions of batch records; the count stored.
  virtual WLResult insert(const std::vector<WLRecord> &records, size_t batch) = 0;
  // Finds each key through the key index and reads its record.
  virtual WLResult lookup(const std::vector<int32_t> &keys) = 0;
  // Reads the records with keys low..high in key order through the key
  // index; a key out of order makes the count -1.
  virtual WLResult range(int32_t low, int32_t high) = 0;
  // Reads every record in storage order.
  virtual WLResult scan() = 0;
  // Finds each record by its key and stores the new contents, in
  // transactions of WL_BATCH; the count rewritten.
  virtual WLResult rewrite(const std::vector<WLRecord> &records) = 0;
  // Finds each record by its key and deletes it with its index entries, in
  // transactions of WL_BATCH; the count deleted.
  virtual WLResult remove(const std::vector<int32_t> &keys) = 0;
  // Every entry of the key index (WLKeyHash) and of the name index
  // (WLNameHash with the key of the record it points at).
  virtual WLResult keyIndex() = 0;
  virtual WLResult nameIndex() = 0;

  // Bytes of the database file as it stands.
  virtual int64_t fileBytes() = 0;
  // Transactions run again or waits retried because another process held
  // what they needed (our 2010, SQLite's busy handler calls).
  virtual int64_t retries() const { return 0; }
  // Whether the engine has the record path (packer and cipher) variant.
  virtual bool hasRecordPath() const { return false; }
};

Engine *VakEngine();
// SQLite with a rollback journal, or in WAL mode.
Engine *SqliteEngine(bool wal);
Engine *LmdbEngine();
