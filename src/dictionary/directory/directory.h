// The directory manager: the session's directory table from start-up to
// shutdown, opening, closing, creating and dropping directories, writing a
// directory's header with the dictionary's system record, and the list of
// open directories.
//
// Table entry 0 is the session directory "_$session$_" (its descriptor
// records in a database file of its own in the work path, removed at the
// end), entry 1 the read-only _RIZUvavices when it could be opened, then the
// root "VAK" (database file 1 of directory 1), then user directories.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "dictionary/directory/dir_layout.h"

// Opens the dictionary for a session with room for the given numbers of
// directory entries and descriptor slots per directory; mode 2 is read-write.
int16_t DIRStartup(int directories, int descriptors, int mode);
// Closes every directory's files and removes the session directory's file.
int16_t DIRShutdown();
// Whether the dictionary is open (between DIRStartup and DIRShutdown).
bool DIRIsOpen();

// Opens the directory of an object: file number 1 the root, -1 _RIZUvavices,
// otherwise the number from the object's descriptor. Access 1 read, 2 update.
int16_t DIROpen(DictObject *object, int fileNumber, int access);
// Closes the directory whose own object (or link) is given; 3005 for the
// session directory, _RIZUvavices and the root.
int16_t DIRClose(DictObject *object);
// Creates a directory under a parent: name (NUL-terminated; length with the
// NUL), its number (0: the allocated file number), link flag (a directory
// entered by number only, no file), requested file number (0 none), file
// disposition (1 new only, 3 keep an existing file). *object and *slot get
// the new kind-2 object and its descriptor slot.
int16_t DIRCreate(const char *name, int length, DictObject *parent, int directoryNumber, int link,
                  DictObject **object, DescriptorSlot **slot, int requestedFile, int disposition);
// Writes a new directory's records into its database file (created, sub-files
// empty): the header h, then, when fileList, one empty List record starting
// the id list of used user file numbers in the descriptor, then the
// descriptor d and the directory's own index entry own (its descriptor
// address is the descriptor's). 0 or the first error code.
int16_t DIRWriteDirectoryFile(const char *file, const DirHeader &h, const DirDescriptor &d, DictObject own,
                              bool fileList);
// Drops the directory of its own object (disposition 3: also when it still
// holds objects).
int16_t DIRDropDirectory(DictObject *own, DescriptorSlot *slot, int disposition);
// Writes the header of the object's directory, and the system record when
// that is not the root.
int16_t DIRWriteHeader(DictObject *object);
// Re-reads the system record from disk.
int16_t DIRReadSystemRecord();
// ";" then "name(R);" or "name(U);" for every entry from the last to entry
// 0; *length gets the length. The text belongs to the caller (delete[]).
char *DIROpenList(int *length);

// The dictionary's create switch: a copy of the multi-user-create flag.
void DIRSetCreateSwitch(uint8_t value);
uint8_t DIRCreateSwitch();
// The compiling-disabled byte as the dictionary sees it (DIRStartup takes it
// from the option "multiuser create": disabled unless it is yes).
void DIRSetCompilingDisabled(uint8_t value);
uint8_t DIRCompilingDisabled();
// The multi-user-create flag as the dictionary sees it: while it is set the
// dictionary lock is taken, the cache refreshed from the change log and
// changes are logged. The change-log switch: changes are logged only while
// it is on; while the flag is set it stays on (other agents would read
// stale addresses), so turning it off is refused then (false).
void DIRSetMultiUserCreate(uint8_t value);
uint8_t DIRMultiUserCreate();
bool DIRSetChangeLog(bool on);
bool DIRChangeLogOn();
// The three settings from the option "multiuser create" (yes: flag, create
// switch and change log set, compiling enabled), as the session runner
// gives them before DIRStartup.
void DIRApplyMultiUserCreate(bool yes);
// The session's own and the root directory's objects.
DictObject *DIRSessionObject();
DictObject *DIRRootObject();
