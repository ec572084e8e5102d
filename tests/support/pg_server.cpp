// PgServer (see pg_server.h).
#include "pg_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

// Runs a private PostgreSQL server by starting its command-line programs as child processes. The
// constructor prepares the folders, runs initdb and then pg_ctl start, and leaves the outcome in
// running_ and error_; the destructor stops a server that was started. run() carries the commands
// whose output and exit status are awaited, while startQuery() builds its own command line for a
// process that goes on after the call. For root both go through runuser.
extern char **environ;

namespace {

constexpr const char *kBin = "/usr/lib/postgresql/15/bin/";
constexpr const char *kServerUser = "postgres";

// Binding to port 0 makes the kernel choose an unused port, which getsockname reads back. The
// socket is closed before the number is used, so another process can take the port in between.
// Returns 0 when either call fails.
int freePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// Gives the tree to the server's user (as root only).
void chownTree(const std::string &path, uid_t uid, gid_t gid) {
  std::vector<std::string> args = {"/bin/chown", "-R", std::to_string(uid) + ":" + std::to_string(gid), path};
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

PgServer::PgServer() {
  data_ = dir_.file("data");
  sockets_ = dir_.file("sockets");
  std::string pwfile = dir_.write("pw", "admin-unused\n");
  ::mkdir(sockets_.c_str(), 0700);
  // initdb and the server refuse to run as root. The socket folder and the password file have to
  // exist by now, so that the recursive chown hands them over too.
  if (::geteuid() == 0) {
    passwd *pw = ::getpwnam(kServerUser);
    if (!pw) {
      error_ = "no user postgres";
      return;
    }
    ::chmod(dir_.path().c_str(), 0755);
    chownTree(dir_.path(), pw->pw_uid, pw->pw_gid);
  }
  int status = 0;
  // Logins over the socket folder need no password, which is what lets query() and startQuery()
  // connect as postgres without a prompt.
  run({"initdb", "-D", data_, "-U", "postgres", "--auth-local=trust", "--auth-host=scram-sha-256",
       "--pwfile=" + pwfile, "-E", "UTF8", "--locale=C"},
      &status);
  if (status != 0) {
    error_ = "initdb failed";
    return;
  }
  // Each try picks a new port, in case the last one was taken before the server could bind it.
  // With -w, pg_ctl waits up to 60 seconds for the server to come up, so status 0 means it is
  // ready for queries.
  for (int tries = 0; tries < 5 && !running_; ++tries) {
    port_ = freePort();
    std::string options = "-p " + std::to_string(port_) + " -k " + sockets_ + " -c listen_addresses=127.0.0.1";
    // The -l file also keeps the server off the pipe that run() reads: a server holding the write
    // end would keep that read from reaching end of file.
    run({"pg_ctl", "-D", data_, "-o", options, "-l", dir_.file("server.log"), "-w", "-t", "60", "start"}, &status);
    running_ = status == 0;
  }
  if (!running_) error_ = "pg_ctl start failed: " + TempDir::read(dir_.file("server.log"));
}

PgServer::~PgServer() {
  if (!running_) return;
  int status = 0;
  run({"pg_ctl", "-D", data_, "-m", "fast", "-w", "stop"}, &status);
}

std::string PgServer::run(const std::vector<std::string> &args, int *status) {
  int out[2];
  if (::pipe(out) != 0) {
    *status = -1;
    return "";
  }
  std::vector<std::string> full;
  if (::geteuid() == 0) full = {"/usr/sbin/runuser", "-u", kServerUser, "--"};
  full.push_back(std::string(kBin) + args[0]);
  full.insert(full.end(), args.begin() + 1, args.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::close(out[0]);
    ::close(out[1]);
    ::chdir(dir_.path().c_str());
    std::vector<char *> argv;
    for (std::string &a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  // Output is drained before waitpid: a child that fills the pipe blocks until someone reads, so
  // waiting first could hang both sides. The loop ends only when every copy of the write end is
  // closed, hence the parent's own close just before.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(out[0]);
  // A normal exit gives its exit code, 127 when execv failed; death by a signal gives -1, so
  // callers need only compare with 0.
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  *status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  return text;
}

// Names go into the SQL unquoted and the password between single quotes, so input that would break
// the statement, such as the name "a-b", is turned down before anything is run.
bool PgServer::createUserAndDatabase(const std::string &user, const std::string &password,
                                     const std::string &database) {
  for (const std::string &name : {user, database})
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  for (char c : password)
    if (c == '\'') return false;
  query("CREATE ROLE " + user + " LOGIN PASSWORD '" + password + "'");
  if (!error_.empty()) return false;
  // Sent as a call of its own because CREATE DATABASE cannot run inside a transaction block, and
  // psql sends the statements of one -c text as a single transaction. The role comes first since
  // it must exist to be the owner.
  query("CREATE DATABASE " + database + " OWNER " + user);
  return error_.empty();
}

std::string PgServer::query(const std::string &sql, const std::string &database) {
  error_.clear();
  int status = 0;
  std::string rows = run({"psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", sockets_, "-p",
                          std::to_string(port_), "-U", "postgres", "-d", database, "-c", sql},
                         &status);
  if (status != 0) error_ = "psql failed: " + sql;
  return rows;
}

// Does not wait and leaves error_ alone; the output goes to background.log, the same path for each
// call.
ChildProcess PgServer::startQuery(const std::string &sql, const std::string &database) {
  ChildSpec spec;
  std::vector<std::string> psql = {std::string(kBin) + "psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h",
                                   sockets_, "-p", std::to_string(port_), "-U", "postgres", "-d", database, "-c", sql};
  if (::geteuid() == 0) {
    spec.program = "/usr/sbin/runuser";
    spec.args = {"-u", kServerUser, "--"};
    spec.args.insert(spec.args.end(), psql.begin(), psql.end());
  } else {
    spec.program = psql[0];
    spec.args.assign(psql.begin() + 1, psql.end());
  }
  for (char **e = environ; *e; ++e) spec.env.push_back(*e);
  spec.cwd = dir_.path();
  spec.outputPath = dir_.file("background.log");
  return ChildProcess(spec);
}

std::string PgServer::log() const { return TempDir::read(dir_.file("server.log")); }
