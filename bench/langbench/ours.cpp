// Our engine of vaklangbench: a database made by the real vakinit in the
// benchmark's folder, the real vakdbagent started on a socket pair for
// each session (vakclient's session code), every phase a statement of the
// language sent as a command (opcode 26); the sets, the relationship and
// the Documents defined through the definition sets, as a client does.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sqlgateway/client/cli_library.h"
#include "bench_args.h"
#include "client_session.h"
#include "runtime/values/host_types.h"
#include "langbench.h"

namespace {

// The build folder, set by the build through a macro; the home folder to copy, vakinit and
// vakdbagent are all taken from it.
constexpr const char *kBin = VAK_LANGBENCH_BIN;
constexpr int kLookupRows = 2;         // rows a lookup asks for (one at most is there)

// A directory name: the name padded with blanks to 18 characters, then the owner VAK, so "Big"
// gets 15 blanks and the whole is 21 long. The name may not be longer than 18, as the subtraction
// is unsigned.
std::string key(const std::string &name) { return name + std::string(18 - name.size(), ' ') + "VAK"; }
// The statement that adds one field to a set's definition. The owner goes through key(), so it
// matches the UniqueEntDirName of the ADD ents before it; extra comes last and carries the index
// clause where there is one.
std::string field(int sn, const char *name, const char *owner, const char *type, int length, const char *extra = "") {
  return "ADD fields LET SN = " + std::to_string(sn) + " fieldname = \"" + name + "\" OwnerDirName = \"" + key(owner) +
         "\" virtual = \"no\" type = \"" + type + "\" length = " + std::to_string(length) + " " + extra;
}

// True for digits with at most one leading minus: "-12" passes, "-", "1.5" and an empty word do
// not. What passes is handed to std::stoll by the callers.
bool isNumber(const std::string &w) {
  size_t i = w[0] == '-' ? 1 : 0;
  if (i == w.size()) return false;
  for (; i < w.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
  return true;
}
std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// One session, main_, serves every phase but readers. prepare must come first, since it makes the
// database and starts main_, and load must come before the phases that read Big. The phases build
// a statement and send it through command(), which reports failures, or run the prepared lookup in
// lookupAll().
class OurEngine : public Engine {
 public:
  explicit OurEngine(std::string folder) : folder_(std::move(folder)) {}
  ~OurEngine() override { CSClose(main_); }
  const char *name() const override { return "ours"; }

  bool prepare(const BenchData &d) override {
    namespace fs = std::filesystem;
    std::error_code e;
    // Makes folder_ as well, which must exist before vakinit's output file is opened in it.
    fs::create_directories(folder_ + "/db", e);
    // The copy is made and VAK set in this process's environment before vakinit and the agents
    // start, so that they inherit it.
    fs::copy(std::string(kBin) + "/vakhome", folder_ + "/home", fs::copy_options::recursive, e);
    if (e) return complain("cannot copy the home folder: " + e.message());
    ::setenv("VAK", (folder_ + "/home").c_str(), 1);
    if (!vakinit()) return false;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the agent starts.
    std::ofstream(folder_ + "/config.vak") << "database path " << folder_ << "/db\nbanner no\n";
    {
      // The block ends the life of both streams, so the Documents are complete on disk before a
      // statement reads them. Blanks can part the five values because t and p hold letters only.
      std::ofstream doc(folder_ + "/db/bigdoc.txt");
      for (const BigRow &r : d.rows) doc << r.k << ' ' << r.g << ' ' << r.v << ' ' << r.t << ' ' << r.p << '\n';
      std::ofstream grp(folder_ + "/db/grpdoc.txt");
      // Even codes only: 1000 groups give 0, 2 .. 998, so 500 records, and the join reaches only
      // the Big records whose g is even.
      for (int32_t c = 0; c < d.groups; c += 2) grp << c << " group\n";
    }
    if (!start(main_)) return false;
    // The order matters: a set's entry and fields come before its CREATE, the relationship after
    // both sets, and Grp is loaded once its Document exists. Big stays empty here, because its
    // load is a timed phase.
    const std::vector<std::string> setup = {
        "ADD ents LET UniqueEntDirName = \"" + key("Big") + "\" EstCount = " + std::to_string(d.rows.size()),
        field(1, "k", "Big", "longint", 0, "IndexKind = \"unique\""),
        field(2, "g", "Big", "int", 0, "IndexKind = \"yes\""),
        field(3, "v", "Big", "int", 0),
        field(4, "t", "Big", "char", 20),
        field(5, "p", "Big", "char", 60),
        "CREATE ENTITYSET Big IN VAK",
        "ADD ents LET UniqueEntDirName = \"" + key("Grp") + "\" EstCount = " + std::to_string(d.groups / 2 + 1),
        field(1, "code", "Grp", "int", 0, "IndexKind = \"unique\""),
        field(2, "title", "Grp", "char", 10),
        "CREATE ENTITYSET Grp IN VAK",
        "ADD rels LET UniqueRelDirName = \"" + key("GrpBig") + "\" RelText = \"Grp.code = Big.g\"",
        "CREATE RELATIONSHIP GrpBig IN VAK",
        "ADD docs LET UniqueDocDirName = \"" + key("BigDoc") + "\" DocPath = '\"bigdoc.txt'",
        "CREATE DOCUMENT BigDoc IN VAK",
        "ADD docs LET UniqueDocDirName = \"" + key("GrpDoc") + "\" DocPath = '\"grpdoc.txt'",
        "CREATE DOCUMENT GrpDoc IN VAK",
        "ADD Grp FROM GrpDoc",
        "ENDTRANSACTION",
    };
    // Stops at the first failure, which command() has already reported.
    for (const std::string &s : setup)
      if (command(main_, s).code != 0) return false;
    return true;
  }

  // The count is that of the ADD, not of the ENDTRANSACTION. The commit is part of the timed call,
  // and is sent only when the ADD gave code 0.
  Answer load(const BenchData &) override {
    Answer a;
    CommandResult r = command(main_, "ADD Big FROM BigDoc");
    a.count = r.rows;
    a.ok = r.code == 0 && command(main_, "ENDTRANSACTION").code == 0;
    return a;
  }
  Answer scanCount(const BenchData &d) override { return counted("FIND Big WHERE v >= " + std::to_string(d.scanAbove)); }
  // The group checksums are added, so the order in which an engine returns its groups does not
  // change the answer.
  Answer groupBy(const BenchData &) override {
    return listed("SELECT g, COUNT(*), SUM(v) FROM Big GROUP BY g", 3, [](const std::vector<std::string> &w, Answer &a) {
      ++a.count;
      a.sum += BenchGroupSum(std::stoll(w[0]), std::stoll(w[1]), std::stoll(w[2]));
    });
  }
  // Here each line is folded into the running sum, so the same records in another order give
  // another checksum. w[0] is k and w[2] is v; t only takes part in the sort.
  Answer sortedList(const BenchData &) override {
    return listed("LIST ALL Big ORDER BY t, k FORMAT k t v", 3, [](const std::vector<std::string> &w, Answer &a) {
      ++a.count;
      a.sum = BenchMix(BenchMix(a.sum, std::stoll(w[0])), std::stoll(w[2]));
    });
  }
  Answer join(const BenchData &) override { return counted("FIND Grp GrpBig Big"); }
  Answer lookupTexts(const BenchData &d) override { return lookupTextsOf(main_, d.lookups); }
  Answer lookups(const BenchData &d) override { return lookupAll(main_, d.lookups); }
  // With 100,000 records changeBelow is 10,000, so the keys 0 .. 9,999 change.
  Answer change(const BenchData &d) override {
    return committed("CHANGE ALL Big WHERE k < " + std::to_string(d.changeBelow) + " LET v = v + 1");
  }
  // With 100,000 records deleteFrom is 90,000, so 10,000 records go. The readers phase runs after
  // this and finds nothing for those keys.
  Answer remove(const BenchData &d) override {
    return committed("DELETE ALL Big WHERE k >= " + std::to_string(d.deleteFrom));
  }
  // Each thread has a session and an agent of its own and leaves main_ alone; starting them is
  // part of the time. A session that does not start returns the default Answer, whose ok is false,
  // and that makes the whole phase fail.
  Answer readers(const BenchData &d) override {
    return BenchRunReaders([&](int i) {
      ClientSession s;
      Answer a;
      if (start(s)) a = lookupAll(s, d.readerKeys[size_t(i)]);
      CSClose(s);
      return a;
    });
  }

 private:
  // Returns false so that a caller can report and fail in one return statement.
  static bool complain(const std::string &why) {
    std::fprintf(stderr, "vaklangbench: ours: %s\n", why.c_str());
    return false;
  }
  bool vakinit() {
    if (!BenchRunVakinit(kBin, folder_, "langbench-key")) return complain("vakinit failed");
    return true;
  }
  bool start(ClientSession &s) {
    std::string reason;
    if (CSStartAgent(s, std::string(kBin) + "/vakdbagent", folder_, &reason)) return true;
    return complain(reason);
  }
  // Sends one statement and hands its output lines to line. Both kinds of failure, not sent and a
  // code other than 0, are reported here, so callers need not print.
  template <class Line>
  CommandResult command(ClientSession &s, const std::string &text, Line line) {
    CommandResult r = CSCommand(s, text, line);
    if (!r.sent) complain(text + ": " + r.reason);
    else if (r.code != 0) complain(text + ": code " + std::to_string(r.code) + " " + CSMessageText(s));
    // A command that was not sent has no code of its own; -1 lets callers test code alone.
    if (!r.sent) r.code = -1;
    return r;
  }
  CommandResult command(ClientSession &s, const std::string &text) {
    return command(s, text, [](const std::string &) {});
  }
  // For statements whose answer is a record count; sum stays 0, as it does in the peers' counting
  // phases.
  Answer counted(const std::string &text) {
    Answer a;
    CommandResult r = command(main_, text);
    a.ok = r.code == 0;
    a.count = r.rows;
    return a;
  }
  // Keeps the count of the statement itself; ENDTRANSACTION only decides whether ok stays true.
  Answer committed(const std::string &text) {
    Answer a = counted(text);
    a.ok = a.ok && command(main_, "ENDTRANSACTION").code == 0;
    return a;
  }
  // The lines of all-number words, as many as the statement's columns.
  template <class Take>
  Answer listed(const std::string &text, size_t columns, Take take) {
    Answer a;
    CommandResult r = command(main_, text, [&](const std::string &line) {
      std::vector<std::string> w = words(line);
      // Drops lines that are not data: "k t v" has three words but no number first. Only the first
      // and last words are tested, since the middle one may be letters, as t is in the sorted
      // list. The size is compared first, so the indexes are in range.
      if (w.size() == columns && isNumber(w[0]) && isNumber(w[columns - 1])) take(w, a);
    });
    a.ok = r.code == 0;
    return a;
  }
  Answer lookupTextsOf(ClientSession &s, const std::vector<int32_t> &keys) {
    Answer a;
    for (int32_t k : keys) {
      // The key is part of the text, so each lookup is a new statement. A key with no record must
      // still give code 0 here, because any other code ends the phase with ok false.
      CommandResult r = command(s, "LIST Big WHERE k = " + std::to_string(k) + " FORMAT v", [&](const std::string &line) {
        std::vector<std::string> w = words(line);
        if (w.size() == 1 && isNumber(w[0])) ++a.count, a.sum += uint64_t(std::stoll(w[0]));
      });
      if (r.code != 0) return a;
    }
    a.ok = true;
    return a;
  }
  // One statement prepared with the key as its input host variable and v
  // as its output; each key re-opens it (opcodes 6 to 8).
  Answer lookupAll(ClientSession &s, const std::vector<int32_t> &keys) {
    Answer a;
    // The statement is given the addresses of these variables, so they must outlive it. v and
    // vNull need as many entries as the rows asked for in CLIExecute.
    int32_t key = 0, v[kLookupRows] = {};
    int16_t vNull[kLookupRows] = {};
    CLIStatement *st = CLINewStatement(s.connection, "SELECT v FROM Big WHERE k = !1", nullptr, 0);
    if (!st || CLINewHostVariable(st, nullptr, &key, CLI_INPUT, HOST_INT32, 4, 0) != 0 ||
        CLINewHostVariable(st, vNull, v, CLI_OUTPUT, HOST_INT32, 4, 0) != 0) {
      complain("the prepared lookup could not be made");
      if (st) CLIFreeStatement(st);
      return a;
    }
    bool first = true;
    for (int32_t k : keys) {
      // Setting the bound variable is all that changes between two runs of the statement.
      key = k;
      // The cursor of the key before must be closed before the statement is opened again; at the
      // first key there is none.
      if (!first) CLICloseCursor(st);
      first = false;
      int16_t rc = CLIExecute(st, kLookupRows);
      // A missing key is an expected result, as some lookups lie past the last key. rc is then not
      // 0, so the loop below adds nothing and the next key follows.
      if (rc != 0 && s.connection->statusCode != -CLI_NOT_FOUND) {
        complain("the prepared lookup gave code " + std::to_string(s.connection->statusCode));
        CLICloseStatement(st);
        return a;
      }
      for (int i = 0; rc == 0 && i < CLIRowCount(st); ++i) ++a.count, a.sum += uint64_t(v[i]);
    }
    // The phase counts as run only when closing the statement succeeds too.
    a.ok = CLICloseStatement(st) == 0;
    return a;
  }

  std::string folder_;
  ClientSession main_;
};

}  // namespace

// The caller owns the engine; the folder need not exist yet, as prepare makes it.
Engine *NewOurEngine(const std::string &folder) { return new OurEngine(folder); }
