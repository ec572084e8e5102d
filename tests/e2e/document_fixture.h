// Fixture of the end-to-end tests that run statements through the real
// vakdbagent on a database made by the real vakinit: Documents and other
// objects entered by the dictionary's fixture writer before the agent
// starts (the Documents' sources in the database folder), commands with or
// without host variables, the command's output lines as the client
// receives them in output blocks, and the text of the last message.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "storage/files/buffer_cache.h"
#include "storage/files/db_header.h"
#include "dictionary_writer.h"
#include "storage/files/dir_list.h"
#include "runtime/start/options.h"
#include "storage/records/record_cipher.h"
#include "runtime/memory/stmt_context.h"
#include "vakinit_fixture.h"

class DocumentAgentTest : public VakinitTest {
 protected:
  using Program = std::pair<std::string, std::vector<std::string>>;

  void SetUp() override {
    InitRun init = runDefault();
    ASSERT_EQ(init.status, 0) << init.out << init.err;
    writeFile(db_ + "/config.vak", "banner no\n");
  }

  // Writes each program as <name>.vak in the database folder and enters a
  // Document of that name (path "\"<name>.vak") in the root directory;
  // "missing" entries get a Document but no source file.
  void documents(const std::vector<Program> &programs, const std::vector<std::string> &missing = {}) {
    for (const Program &p : programs) {
      std::string text;
      for (const std::string &line : p.second) text += line + "\n";
      writeFile(db_ + "/" + p.first + ".vak", text);
    }
    std::vector<std::string> names = missing;
    for (const Program &p : programs) names.push_back(p.first);
    writeDictionary([&](DictObject *root) {
      for (const std::string &n : names) {
        std::string path = "\"" + n + ".vak";
        ASSERT_EQ(DWDocument(n.c_str(), path.c_str(), root), 0) << n;
      }
    });
  }

  // Opens the database's dictionary as the agent would, lets fill enter
  // objects through the fixture writer in the root directory, and writes
  // everything through before the agent starts.
  void writeDictionary(const std::function<void(DictObject *root)> &fill) {
    ScopedChdir cd(db_);
    ScopedEnv vak("VAK", home_.c_str());
    CNFResetForTests();
    CNFReadConfigFile(root_.write("writer.cfg", "work path " + root_.path() + "\nerror trace no\n").c_str(), 1);
    std::string key = keyField(TempDir::read(dbFile("vak0099")));
    XFSetSessionKey(reinterpret_cast<const uint8_t *>(key.data()));
    RCCipherInit((key + std::string(1, '\0')).c_str());
    ASSERT_EQ(BIOInitWith(BIOSettings{}), 0);
    ARReadDirs();
    TRCurrentContext()->user = 0;
    TRCurrentContext()->group = 0;
    DIRSetCompilingDisabled(0);
    ASSERT_EQ(DIRStartup(20, 60, 2), 0);
    fill(DIRRootObject());
    ASSERT_EQ(DWFinish(), 0);
    DIRShutdown();
    BIOTerm();
    ARClearDirs();
    CNFResetForTests();
  }

  // writeDictionary for a make that enters its objects in DIRRootObject().
  template <class Make>
  void enter(Make make) {
    writeDictionary([&](DictObject *) { make(); });
  }

  // A host variable of a request: direction, host type, length, decimals,
  // and for an input its value bytes in wire form.
  struct HostVar {
    int16_t hostType = 1;
    int16_t length = 0;
    std::string wire;
    bool indicators = true;
  };

  // An execute request (opcode 26, 24, ...) with its text and host variables.
  static bool send(ProtoClient &c, const std::string &text, int16_t opcode = 26,
                   const std::vector<HostVar> &inputs = {}, const std::vector<HostVar> &outputs = {}) {
    ProtoWriter w;
    w.i32(1).i32(int32_t(text.size())).bytes(text).i16(int16_t(inputs.size()));
    if (opcode == 24 || opcode == 25) w.i16(int16_t(outputs.size()));
    for (const HostVar &v : inputs) {
      w.i16(1).i16(v.indicators ? 1 : 0).i16(v.hostType).i16(v.length).i16(0);
      if (v.indicators) w.i16(0);
      w.bytes(v.wire);
    }
    for (const HostVar &v : outputs) w.i16(2).i16(v.indicators ? 1 : 0).i16(v.hostType).i16(v.length).i16(0);
    return c.sendRequest(opcode, w.data());
  }

  // What a command gave: its output lines (as sent, without trailing
  // blanks) and the code of its final reply.
  struct Outcome {
    std::vector<std::string> lines;
    int code = -1;
    std::vector<uint8_t> last;  // the final reply's bytes
  };
  // Reads output blocks (answering each with 51) until the status reply.
  static Outcome outcome(ProtoClient &c) {
    Outcome o;
    for (;;) {
      std::vector<uint8_t> body;
      if (!c.readReply(&body)) return o;
      ProtoReader r(body);
      int16_t first = r.i16();
      int16_t second = r.i16();
      if (body.size() >= 8 && second == 1 && (first == 0 || first == 9276)) {
        r.i16();
        int16_t lines = r.i16();
        bool ok = lines > 0;
        for (int i = 0; i < lines && r.ok(); ++i) {
          r.i16();  // the full length; the text comes without its trailing blanks
          o.lines.push_back(r.str());
        }
        ok = ok && r.ok() && r.remaining() == 0;
        if (ok) {
          if (!c.sendMessage(ProtoWriter().i16(51).data())) return o;
          continue;
        }
        o.lines.clear();
      }
      o.code = first;
      o.last = body;
      return o;
    }
  }
  // The text of the last message (opcode 15), without its terminating NUL.
  static std::string lastErrorText(ProtoClient &c) {
    EXPECT_TRUE(c.sendRequest(15));
    std::vector<uint8_t> body;
    EXPECT_TRUE(c.readReply(&body));
    ProtoReader r(body);
    r.i16();
    r.i16();
    std::string text = r.str();
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  // A command that does not compile: answered with its code and row count 0,
  // and the text of its message.
  static void expectRefused(ProtoClient &c, const std::string &text, int code, const std::string &message) {
    Outcome o = run(c, text);
    EXPECT_EQ(o.code, code) << text;
    ASSERT_EQ(o.last.size(), 8u) << text;
    EXPECT_EQ(std::vector<uint8_t>(o.last.begin() + 4, o.last.end()), (std::vector<uint8_t>{0, 0, 0, 0})) << text;
    EXPECT_EQ(lastErrorText(c), message) << text;
  }
  // The lines and code of one command.
  static Outcome run(ProtoClient &c, const std::string &text) {
    EXPECT_TRUE(send(c, text));
    return outcome(c);
  }
  // The lines of a listing: an empty line, the heading, an empty line, then
  // the rows.
  static std::vector<std::string> withHeading(const std::string &heading, std::vector<std::string> rows) {
    std::vector<std::string> lines = {"", heading, ""};
    lines.insert(lines.end(), rows.begin(), rows.end());
    return lines;
  }
  // n blanks and then the text: a value right-aligned in width.
  static std::string right(const std::string &text, size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
  }
};
