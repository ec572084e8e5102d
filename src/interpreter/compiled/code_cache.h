// The checked bytes of the code files opened last, so that a procedure
// called again and again is not read and checked again on every call. Kept
// bytes are used only while the file at their path is still the very file
// they were read from: the same device, inode and size, and the same
// modification and change times to the nanosecond. A COMPILE writes a new
// file and renames it over the old one, which gives another inode, so the
// next call reads the new file; a file removed is never served.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

// The kept bytes of path when the file there is still the one they came
// from: true with *bytes filled, else false.
bool RTKeptCode(const std::string &path, std::vector<uint8_t> *bytes);
// Keeps the checked bytes of path, read from the file that st describes;
// the one used least lately makes room. Large files are not kept.
void RTKeepCode(const std::string &path, const struct stat &st, const std::vector<uint8_t> &bytes);
// Forgets every kept file.
void RTForgetCode();
