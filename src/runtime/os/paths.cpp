// Expansion of the file-name prefixes of the language.
#include "runtime/os/paths.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/os/os_services.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/os/string_utils.h"

// Results of the base-path prefixes and of directory paths may hold at most
// this many characters.
static const size_t kMaxExpanded = 256;

void ARFixSlashes(char *text) {
  for (; *text; ++text)
    if (*text == '\\') *text = '/';
}

static const char *envOrDot(const char *variable) {
  const char *v = std::getenv(variable);
  return v && *v ? v : ".";
}

// The rest of a prefixed name: after the prefix and after one '/' or '\'.
static const char *restAfterPrefix(const char *name) {
  const char *rest = name + 1;
  if (*rest == '/' || *rest == '\\') ++rest;
  return rest;
}

static void put(char *buffer, size_t size, const std::string &text) {
  UTCopyBounded(text.c_str(), buffer, size);
  ARFixSlashes(buffer);
}

// base + separator + rest, or, when longer than 256 characters, 1804 and the
// base path alone.
static void putJoined(char *buffer, size_t size, const std::string &base, const std::string &separator,
                      const char *rest) {
  std::string result = base + separator + rest;
  if (result.size() > kMaxExpanded || result.size() + 1 > size) {
    ERRRaise(EC_NAME_TOO_LONG);
    put(buffer, size, base);
    return;
  }
  put(buffer, size, result);
}

// A name taken as it is; one that does not fit the buffer raises 1804 and
// leaves the buffer empty rather than naming another, cut-off file.
static void putPlain(char *buffer, size_t size, const char *name) {
  if (std::strlen(name) + 1 > size) {
    ERRRaise(EC_NAME_TOO_LONG);
    buffer[0] = '\0';
    return;
  }
  put(buffer, size, name);
}

const char *ARExpandPath(const char *name, int d, char *buffer, size_t size) {
  if (!buffer || size == 0) return buffer;
  if (!name) name = "";
  switch (name[0]) {
    case '"': {
      const char *rest = restAfterPrefix(name);
      if (std::strlen(rest) >= 255) {
        ERRRaise(EC_NAME_TOO_LONG);
        put(buffer, size, "./");
      } else {
        put(buffer, size, std::string("./") + rest);
      }
      return buffer;
    }
    case '#':
      putJoined(buffer, size, envOrDot("VAK"), "/", restAfterPrefix(name));
      return buffer;
    case '^':
      putJoined(buffer, size, envOrDot("IMAGEPATH"), "/", restAfterPrefix(name));
      return buffer;
    case '~':
      putJoined(buffer, size, envOrDot("CLIPPATH"), "/", restAfterPrefix(name));
      return buffer;
    case ')': {
      std::string work = OSWorkPath();
      if (work.empty())
        putPlain(buffer, size, restAfterPrefix(name));
      else
        putJoined(buffer, size, work, "/", restAfterPrefix(name));
      return buffer;
    }
    default:
      break;
  }
  const char *dir = (d >= 2 && RTHooks().dirPath) ? RTHooks().dirPath(d) : nullptr;
  if (dir)
    putJoined(buffer, size, dir, "", name);
  else
    putPlain(buffer, size, name);
  return buffer;
}
