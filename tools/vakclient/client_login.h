// The LOGIN of vakclient without the password on its command line (where
// every user of the machine sees it in the process list): the password read
// from the terminal without echo (--login USER), or the user name and the
// password read from a file (--login-file FILE: the name on the first line,
// the password on the second). The LOGIN statement built from them is sent
// first and never echoed.
#pragma once
#include <string>

// Reads the password for user from the terminal (standard input when it is
// one, else /dev/tty) with echo off. False with *reason set.
bool CLReadPassword(const std::string &user, std::string *password, std::string *reason);
// Reads the user name and the password from the first two lines of the file.
bool CLReadLoginFile(const std::string &path, std::string *user, std::string *password, std::string *reason);
// The statement LOGIN "user" "password" (no password: LOGIN "user"); false
// with *reason set when a text holds a quote, a backslash or a line end,
// which would end the statement's text early.
bool CLLoginStatement(const std::string &user, const std::string &password, std::string *statement,
                      std::string *reason);
