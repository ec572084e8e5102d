// The key dialogue and the scramble (see init_key.h).
#include "vakinit/init_key.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "runtime/errors/errors.h"


namespace {

// Per-position amounts of the scramble. All lie in 1..127, so no key byte
// below 128 (a typed character) becomes a zero byte, which would end the key
// text early, and the zeros behind a short key become non-zero.
constexpr uint8_t kScramble[INI_KEY_SIZE] = {0x3b, 0x11, 0x6d, 0x27, 0x59, 0x05, 0x7f,
                                             0x43, 0x1d, 0x61, 0x37, 0x0b, 0x4f};

// Turns echo off on a terminal for the life of the object.
class EchoOff {
 public:
  explicit EchoOff(std::FILE *in) : fd_(fileno(in)) {
    if (fd_ < 0 || !isatty(fd_) || tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= tcflag_t(~(ECHO | ECHOE | ECHOK));
    quiet.c_lflag |= ECHONL;
    active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff &) = delete;
  EchoOff &operator=(const EchoOff &) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

bool INIReadTypedKey(std::FILE *in, std::FILE *out, INIKey *key) {
  std::fputs("\nPlease enter Encryption Key (minimum 8 characters)\n", out);
  std::fprintf(out, "    or press RETURN for the default Encryption Key (\"%s\"): ", kINIDefaultKey);
  std::fflush(out);
  EchoOff quiet(in);
  key->typedLength = 0;
  bool any = false;
  int c;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (key->typedLength < INI_KEY_SIZE) key->bytes[key->typedLength] = uint8_t(c);
    if (key->typedLength < INT16_MAX) ++key->typedLength;
  }
  return any;
}

int16_t INIObtainKey(const char **pendingArgument, std::FILE *in, std::FILE *out, INIKey *key) {
  bool refused = false;
  for (;;) {
    std::memset(key->bytes, 0, sizeof key->bytes);
    key->typedLength = 0;
    bool inputEnded = false;
    if (pendingArgument && *pendingArgument) {
      size_t n = strnlen(*pendingArgument, INI_KEY_SIZE);
      std::memcpy(key->bytes, *pendingArgument, n);
      key->typedLength = int16_t(n);
      *pendingArgument = nullptr;
    } else {
      inputEnded = !INIReadTypedKey(in, out, key);
    }
    if (key->bytes[0] == 0) {
      // After a refused key the end of input is a failure, not a silent
      // fall-back to the default key.
      if (inputEnded && refused) {
        return EC_INIT_NO_KEY;
      }
      std::memcpy(key->bytes, kINIDefaultKey, std::strlen(kINIDefaultKey));
      return 0;
    }
    if (key->typedLength >= INI_KEY_MIN) return 0;
    std::fputs("VAKINIT:  *** ERROR *** The Encryption Key is less than 8 Characters.\n\n", out);
    std::fflush(out);
    refused = true;
  }
}

void INIScrambleKey(uint8_t key[INI_KEY_SIZE]) {
  for (int i = 0; i < INI_KEY_SIZE; ++i) key[i] = uint8_t(key[i] + kScramble[i]);
}
