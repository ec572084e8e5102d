// The error service's process-wide state, shared by its source files
// (arguments, raising, lookup, display). Not for use outside the service.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/errors/errors.h"

struct ErrCacheEntry {
  char letter = 'L';   // "H" kept in preference, any other letter normal
  int16_t code = -1;   // -1 free
  std::string line;    // the whole message line, at most 256 characters
  uint32_t stamp = 0;  // use stamp; the lowest is replaced first
};

enum { ERR_CACHE_SIZE = 10, ERR_INDEX_SIZE = 100 };

struct ErrServiceState {
  // Arguments.
  ErrorArgBuffer buffer{};
  int freeLength = ERR_ARG_ROOM;
  std::string slots[2];  // argument codes 100 and 101: where an error happened

  // Messages file and its index by hundreds.
  std::string fileName;
  std::string terminalName;
  int32_t index[ERR_INDEX_SIZE] = {};

  // Message cache.
  ErrCacheEntry cache[ERR_CACHE_SIZE];
  int cacheUsed = 0;
  uint32_t useCounter = 0;

  // Switches: -1 errors ("F"), -2 warnings ("G"), -3 information ("E"),
  // -5 where-message code 9998 ("r").
  int errorsShown = 1, warningsShown = 1, infoShown = 1, whereCode9998 = 0;

  // Tracing and per-message decisions.
  bool traceEnabled = false;
  bool displaySuppressed = false;
  bool switchedOff = false;  // a message switch is off for it: not logged either
  bool traceSuppressed = true;
  bool mainMessage = true;

  std::string lastMessage;
  std::string workPath;
  std::string headers[5];  // by severity; 2 warning, 3 error, 4 system error

  bool raising = false;

  // Outcome state kept for the interpreter and the compiled-call run time.
  int statementErrors = 0;
  int errorsRaised = 0;  // reports of severity above 2 since the process began
  int16_t lastRaised = 0;  // the code of the last of them
  bool sessionSeveritySet = false;
  int16_t sessionSeverity = 0;
  bool compiledCallRunning = false;
  int16_t compiledCallError = 0;
};

ErrServiceState &ERRState();
