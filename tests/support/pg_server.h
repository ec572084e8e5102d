// A PostgreSQL 15 server of a test's own: initdb and pg_ctl of
// /usr/lib/postgresql/15/bin on a data folder in a temporary folder,
// listening on 127.0.0.1 on a free port with its socket folder inside the
// temporary folder, TCP logins by password (scram). Run as the user
// "postgres" when the test runs as root. Stopped (pg_ctl stop -m fast) and
// removed when the object goes. The machine's own cluster is never used.
#pragma once
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

class PgServer {
 public:
  PgServer();  // ok() tells whether it runs
  ~PgServer();
  PgServer(const PgServer &) = delete;
  PgServer &operator=(const PgServer &) = delete;

  bool ok() const { return running_; }
  int port() const { return port_; }
  const std::string &error() const { return error_; }
  // A login role with the password and a database it owns (names of
  // letters, digits and underscores).
  bool createUserAndDatabase(const std::string &user, const std::string &password, const std::string &database);
  // Runs one SQL text as the superuser over the socket folder; its rows
  // unaligned ("|" between fields, one line a row), or "" with error().
  std::string query(const std::string &sql, const std::string &database = "postgres");
  // The same, started and left running (its output to the server's folder),
  // for a session that must wait while the test goes on.
  ChildProcess startQuery(const std::string &sql, const std::string &database = "postgres");
  // What the server has written to its log so far.
  std::string log() const;

 private:
  // Runs the program of the server's bin folder (as "postgres" when root);
  // its standard output, and the exit status in *status.
  std::string run(const std::vector<std::string> &args, int *status);

  TempDir dir_;
  std::string data_, sockets_;
  int port_ = 0;
  bool running_ = false;
  std::string error_;
};
