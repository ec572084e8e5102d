// Names of file transfers: a name from the client resolved through the
// file-name prefixes (or the folder of the directory it names) and held
// inside the folder it was resolved into; the files the system keeps itself
// are never transferred.
#pragma once
#include <cstdint>
#include <string>

// Results of resolving a transfer name.
enum TransferVerdict : int {
  TP_OK = 0,
  TP_REFUSED = 1,    // may not be transferred (9277)
  TP_NOT_FOUND = 2,  // the folder does not exist or the name does not fit (9270)
};

struct TransferName {
  std::string path;    // the resolved path, as it is opened and announced
  std::string folder;  // the real path of the folder it was resolved into
  std::string rest;    // the client's part below that folder ('/' separated)
};

// Resolves the client's name (length bytes, cut at a NUL; bytes after a NUL
// make the name refused) for directory d. The name's own part may hold no
// ".." component and no absolute path, and its parent folder (symbolic
// links resolved) must lie inside the folder; the prefix '#' and the
// directories of the installation home (the built-in ones) are refused.
TransferVerdict VSVResolveTransferName(const uint8_t *bytes, int16_t length, int16_t d, TransferName *out);

// True for a name the system keeps itself: a file (database files,
// configuration, lock, journal, log and trace files, work files) or a
// folder whose contents are its own (compiled procedures, ".ws" folders).
// Every component of the relative path below the folder is checked.
bool VSVIsSystemFile(const std::string &relative);
// True for a name of a file the agent loads as code or configuration (the
// JDBC module, dialect files, the alias file, the profile programs), which
// is never uploaded. Every component of the relative path is checked.
bool VSVIsLoadedFile(const std::string &relative);

// Whether path (a file the transfer opens) lies in `folder` or a folder
// inside it, real paths compared: TP_OK, TP_REFUSED outside, TP_NOT_FOUND
// when the path's folder does not exist.
TransferVerdict VSVCheckParent(const std::string &path, const std::string &folder);
