// vakclient: sends statements to an agent and prints what comes back.
// Reaches the agent through the server daemon, or starts vakdbagent itself
// on a socket pair (--agent FOLDER). Exit status: 0 when every statement
// succeeded, 1 when one failed or was broken off by Ctrl-C, 2 when no
// session could be had or the connection broke.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "client_break.h"
#include "client_login.h"
#include "client_session.h"
#include "statement_reader.h"

namespace {

enum Exit { kExitOk = 0, kExitFailed = 1, kExitConnection = 2 };

void usage(FILE *to) {
  std::fputs(
      "usage: vakclient [--host HOST] [--port PORT] [--database NAME] [--echo]\n"
      "                 [--agent FOLDER [--agent-program PROGRAM]]\n"
      "                 [--login USER | --login-file LOGINFILE] [-c TEXT]... [FILE]\n"
      "Sends each statement to an agent as a command and prints its output lines.\n"
      "Statements come from -c (each TEXT one statement), else from FILE, else from\n"
      "standard input: one per line, a line ending in \\ continued on the next.\n"
      "  --host HOST       the machine of the server daemon (default 127.0.0.1)\n"
      "  --port PORT       its port (default: \"Port number\" of zivaroro.cfg)\n"
      "  --database NAME   the database name sent when connecting\n"
      "  --agent FOLDER    start vakdbagent in FOLDER instead of using the daemon\n"
      "  --agent-program P the agent program to start (default: the vakdbagent\n"
      "                    beside vakclient, else from PATH)\n"
      "  --echo            print each statement, led by \"> \", before its output\n"
      "  --login USER      log in as USER first, the password read from the\n"
      "                    terminal without echo\n"
      "  --login-file LOGINFILE  log in first with the user name and the password\n"
      "                    of the first two lines of LOGINFILE (a password in\n"
      "                    -c TEXT shows in the process list to every user)\n"
      "After a failed statement its message goes to standard error, and so do the\n"
      "messages of statements that failed inside a Document the statement ran.\n"
      "Ctrl-C breaks the running statement off; the session goes on with the next\n"
      "statement from standard input, and ends after it with -c or FILE.\n"
      "Exit status:\n"
      "0 every statement succeeded, 1 one failed or was broken off, 2 no connection.\n",
      to);
}

// The vakdbagent in this program's folder, else the bare name for PATH.
std::string defaultAgent() {
  char self[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string path(self, size_t(n));
    std::string beside = path.substr(0, path.rfind('/') + 1) + "vakdbagent";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "vakdbagent";
}

struct Options {
  std::string host = "127.0.0.1", port, database, agentFolder, agentProgram, file, loginUser, loginFile;
  std::vector<std::string> commands;
  bool useAgent = false, echo = false;
};

// Parses the switches; false (after the message) on a bad one.
bool parse(int argc, char **argv, Options &o, bool *help) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string *to) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vakclient: %s needs a value\n", a.c_str());
        return false;
      }
      *to = argv[++i];
      return true;
    };
    if (a == "--help") {
      *help = true;
      return true;
    }
    if (a == "--host") {
      if (!value(&o.host)) return false;
    } else if (a == "--port") {
      if (!value(&o.port)) return false;
    } else if (a == "--database") {
      if (!value(&o.database)) return false;
    } else if (a == "--agent") {
      if (!value(&o.agentFolder)) return false;
      o.useAgent = true;
    } else if (a == "--agent-program") {
      if (!value(&o.agentProgram)) return false;
    } else if (a == "-c") {
      std::string text;
      if (!value(&text)) return false;
      o.commands.push_back(text);
    } else if (a == "--login") {
      if (!value(&o.loginUser)) return false;
    } else if (a == "--login-file") {
      if (!value(&o.loginFile)) return false;
    } else if (a == "--echo") {
      o.echo = true;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "vakclient: unknown switch %s\n", a.c_str());
      return false;
    } else if (o.file.empty()) {
      o.file = a;
    } else {
      std::fprintf(stderr, "vakclient: more than one statement file\n");
      return false;
    }
  }
  return true;
}

// The LOGIN statement of --login or --login-file into *statement (empty
// when neither was given); false after the message.
bool loginStatement(const Options &o, std::string *statement) {
  statement->clear();
  if (o.loginUser.empty() && o.loginFile.empty()) return true;
  std::string user = o.loginUser, password, reason;
  bool ok = o.loginFile.empty() ? CLReadPassword(user, &password, &reason)
                                : CLReadLoginFile(o.loginFile, &user, &password, &reason);
  ok = ok && CLLoginStatement(user, password, statement, &reason);
  std::fill(password.begin(), password.end(), '\0');
  if (!ok) std::fprintf(stderr, "vakclient: %s\n", reason.c_str());
  return ok;
}

// Sends the LOGIN first (never echoed); false when it failed, after its
// message (*status 1, or 2 for a broken connection).
bool logIn(ClientSession &session, std::string &statement, int *status) {
  if (statement.empty()) return true;
  CommandResult r = CSCommand(session, statement, [](const std::string &line) { std::cout << line << '\n'; });
  std::fill(statement.begin(), statement.end(), '\0');
  std::cout.flush();
  if (!r.sent) {
    std::fprintf(stderr, "vakclient: %s\n", r.reason.c_str());
    *status = kExitConnection;
    return false;
  }
  if (r.code == 0) return true;
  std::string text = CSMessageText(session);
  std::fprintf(stderr, "error %d: %s\n", r.code, text.empty() ? "the login was refused" : text.c_str());
  *status = kExitFailed;
  return false;
}

// Says that a statement was broken off (exit status 1); true when the run
// ends here: the statements came from -c or a file.
bool brokenOff(bool script, int *status) {
  std::fputs("vakclient: the statement was broken off\n", stderr);
  *status = kExitFailed;
  return script;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  bool help = false;
  if (!parse(argc, argv, o, &help)) {
    usage(stderr);
    return kExitConnection;
  }
  if (help) {
    usage(stdout);
    return kExitOk;
  }
  std::ifstream file;
  std::istringstream commands;
  std::istream *in = &std::cin;
  if (!o.commands.empty()) {
    std::string all;
    for (const std::string &c : o.commands) {
      // A -c text is one statement: its line ends join its lines.
      std::string one;
      for (char ch : c) one += ch == '\n' ? std::string("\\\n") : std::string(1, ch);
      all += one + "\n";
    }
    commands.str(all);
    in = &commands;
  } else if (!o.file.empty()) {
    file.open(o.file);
    if (!file) {
      std::fprintf(stderr, "vakclient: cannot read %s: %s\n", o.file.c_str(), std::strerror(errno));
      return kExitConnection;
    }
    in = &file;
  }

  if (!o.loginUser.empty() && !o.loginFile.empty()) {
    std::fprintf(stderr, "vakclient: --login and --login-file exclude each other\n");
    return kExitConnection;
  }
  std::string login;
  if (!loginStatement(o, &login)) return kExitConnection;

  ClientSession session;
  std::string reason;
  bool open = o.useAgent ? CSStartAgent(session, o.agentProgram.empty() ? defaultAgent() : o.agentProgram,
                                        o.agentFolder, &reason)
                         : CSConnectDaemon(session, o.host, o.port, o.database, &reason);
  if (!open) {
    std::fprintf(stderr, "vakclient: %s\n", reason.c_str());
    return kExitConnection;
  }

  int loginStatus = kExitOk;
  if (!logIn(session, login, &loginStatus)) {
    CSClose(session);
    return loginStatus;
  }
  CBInstall();
  // From -c or a file, a statement broken off by Ctrl-C ends the run.
  const bool script = in != &std::cin;
  int status = kExitOk;
  std::string statement;
  while (SRNextStatement(*in, &statement)) {
    if (o.echo) std::cout << "> " << statement << std::endl;
    CommandResult r = CSCommand(session, statement, [](const std::string &line) { std::cout << line << '\n'; });
    std::cout.flush();
    if (!r.sent) {
      std::fprintf(stderr, "vakclient: %s\n", r.reason.c_str());
      CSClose(session);
      return kExitConnection;
    }
    if (r.broken && brokenOff(script, &status)) break;
    // The reply is the outcome of the command's last statement; the
    // messages read after it also tell of statements that failed before
    // it (a Document run by name), one a line, the last one the reply's.
    std::string text = CSMessageText(session);
    if (text.find_first_not_of(' ') == std::string::npos) text.clear();
    if (r.code == 0 && text.empty()) continue;
    std::vector<std::string> messages;
    for (size_t at = 0; at <= text.size() && !text.empty();) {
      size_t end = std::min(text.find('\n', at), text.size());
      messages.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    if (r.code != 0 && messages.empty()) messages.push_back("code " + std::to_string(r.code));
    const size_t earlier = messages.size() - (r.code != 0 ? 1 : 0);
    for (size_t i = 0; i < earlier; ++i) std::fprintf(stderr, "error: %s\n", messages[i].c_str());
    bool failed = earlier > 0 || (r.code != 0 && r.statusClass == 0);
    if (r.code != 0)
      std::fprintf(stderr, "%s %d: %s\n", r.statusClass == 0 ? "error" : "warning", r.code, messages.back().c_str());
    if (failed) status = kExitFailed;
  }
  CSClose(session);
  return status;
}
