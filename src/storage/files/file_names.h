// Database file naming: the system name of database file n of directory d
// (area list, directory list, flag byte, "vak" and four digits), the ".ws"
// work folders of directory files, and the small path utilities that go with
// them (base name, absolute path, creating a folder, changing into the
// database path).
#pragma once
#include <cstddef>
#include <cstdint>

// Room of a system-name buffer.
enum : int { AR_NAME_SIZE = 300 };

// The system name of database file n of directory d; 0, or 1802 when n is 0
// and d is no directory of 10000 or more of the directory list (the buffer is
// then empty). A name that would not fit the buffer raises 1804 and leaves it
// empty.
int16_t ARDbFileName(char *buffer, int n, int d, size_t size = AR_NAME_SIZE);
// ARDbFileName followed by ".ws".
int16_t ARWorkFolderName(char *buffer, int n, int d, size_t size = AR_NAME_SIZE);
// The name of a file inside a ".ws" folder: the folder of file n of
// directory d (of the directory's main file for d >= 10000 that names a
// directory), '/', and the base name of name (a leading ')' skipped).
int16_t ARWorkFolderPath(char *buffer, int n, const char *name, int d, size_t size = AR_NAME_SIZE);
// The part of path after its last '/', ':' or '\' (buffer of size bytes).
void ARBaseName(const char *path, char *buffer, size_t size = AR_NAME_SIZE);
// The absolute path of a folder (the working directory for an empty path);
// nonzero on success, 0 when the folder cannot be entered. The process's
// working directory is not changed.
int ARAbsolutePath(const char *path, char *buffer, size_t size);
// Creates one folder level (mode 0770); 0 (also when it is already a folder),
// or the system error code.
int16_t ARMakeDir(const char *path);
// Changes into the database path (one trailing '/' or '\' removed); an empty
// path does nothing. 0, or -1 after the message on standard error.
int ARChdirDbPath(const char *path);
