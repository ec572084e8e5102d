// System-variable binding and the values the evaluator supplies (see
// sysvar_binding.h).
#include "interpreter/eval/sysvar_binding.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "interpreter/builtins/date_functions.h"
#include "runtime/errors/errors.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/session_state.h"
#include "storage/multiuser/mu_state.h"
#include "runtime/start/options.h"
#include "compiler/program_context.h"
#include "storage/records/sequence_file.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/io/text_channel.h"
#include "interpreter/sys_vars.h"
#include "runtime/memory/tree_pool.h"

namespace {

// The numbers are also indexes into the supplied array, so none may exceed kLastSupplied.
enum : int {
  kTrue = 104, kFalse = 105, kDate = 111, kTime = 112, kUserId = 114, kGroupId = 115, kOs = 125,
  kVersion = 126, kProduct = 127, kVUserId = 129, kVGroupId = 130, kWorkPath = 134, kWindowPsHeight = 162,
  kWindowPsWidth = 163, kLineNumber = 168, kImagePath = 167, kVakPath = 173, kDbPath = 174, kTimeSecs = 175,
  kClipPath = 203, kLastErrMessage = 204, kDbCharSet = 205, kDeadlockReason = 206, kSqlPath = 207,
  kVakSeqNum = 214, kObjEventName = 217, kScreenHeight = 138, kScreenWidth = 139, kWindowHeight = 140,
  kWindowWidth = 141, kWindowRow = 142, kWindowCol = 143, kCurrentWindow = 144, kWindowState = 166,
  kProgramName = 169, kProgramFileName = 170, kCurrentWindowNum = 172, kWindowTag = 200, kMaxErrLevel = 171,
};

// The highest id in the enum, kObjEventName. Supplying a variable with a larger id means raising
// this too, or supplied[id] would run past its end.
constexpr int kLastSupplied = 217;
constexpr int kRoom = 264;  // the longest supplied value (a path of 256) and its count

// The evaluator's own places: the value 8 bytes on, its state byte right
// before it.
struct alignas(8) SuppliedPlace {
  // Seven bytes of padding put the state at offset 7 and the data at offset 8. That keeps the data
  // aligned for 8-byte numbers and the state reachable as data[-1].
  uint8_t unused[7];
  uint8_t state;
  uint8_t data[kRoom];
};
// Indexed directly by id. The places are static, so pointers handed out by EVBindSystemVariable
// stay valid, but binding the same id again rewrites the value that earlier holders see.
SuppliedPlace supplied[kLastSupplied + 1];

// Must agree with the switch in EVSupplyValue: an id listed here without a case there would bind
// successfully and be null.
bool isSupplied(int id) {
  switch (id) {
    case kTrue: case kFalse: case kDate: case kTime: case kUserId: case kGroupId: case kOs: case kVersion:
    case kProduct: case kVUserId: case kVGroupId: case kWorkPath: case kWindowPsHeight: case kWindowPsWidth:
    case kLineNumber: case kImagePath: case kVakPath: case kDbPath: case kTimeSecs: case kClipPath:
    case kLastErrMessage: case kDbCharSet: case kDeadlockReason: case kSqlPath: case kVakSeqNum:
    case kObjEventName: case kScreenHeight: case kScreenWidth: case kWindowHeight: case kWindowWidth:
    case kWindowRow: case kWindowCol: case kCurrentWindow: case kWindowState: case kProgramName:
    case kProgramFileName: case kCurrentWindowNum: case kWindowTag: case kMaxErrLevel:
      return true;
    default:
      return false;
  }
}

// Cells kept by the run time (the event cells written by the event
// variables, $DisplayTag by the display run time); the other ids of the
// cell range are variables that statements assign.
bool isCell(int id) {
  // An id must not be in both lists, since EVBindSystemVariable asks isSupplied first and would
  // never reach the cell.
  switch (id) {
    case 100: case 101: case 102: case 103: case 120: case 121: case 123: case 128: case 133: case 164:
    case 176: case 194: case 208: case 209: case 210: case 211: case 212: case 213: case 215:
    case 106: case 107: case 108: case 109: case 110: case 116: case 117: case 118: case 119: case 124:
    case 136: case 137: case 145: case 146: case 147: case 148: case 149: case 152: case 153: case 154:
    case 155: case 156: case 157: case 158: case 159: case 160: case 161: case 177: case 178: case 180:
    case 181: case 182: case 183: case 184: case 185: case 186: case 187: case 188: case 189: case 190:
    case 191: case 192: case 193: case 195: case 196: case 197: case 198: case 199: case 201: case 202:
      return true;
    default:
      return false;
  }
}

// The target the value goes into: the reference's type, length and scale.
ValueDescriptor target(uint8_t type, int16_t length, int16_t scale, const SysVarPlace &place) {
  // Keeps the conversion inside the place's buffer: a declared length of 300 becomes 262, two
  // bytes short of kRoom.
  if (length > kRoom - 2) length = kRoom - 2;
  return ValueDescriptor{type, VAL_STATE_VALUE, scale, length, place.data};
}

// The first scale belongs to the value passed in, targetScale to the variable receiving it. The
// descriptor is a local copy, so the state the conversion leaves in it must be copied back to the
// place.
void putNumber(double value, int scale, uint8_t type, int16_t length, int16_t targetScale, const SysVarPlace &place) {
  ValueDescriptor t = target(type, length, targetScale, place);
  VALFromDouble(value, scale, &t);
  *place.state = t.state;
}

// The source needs no ending NUL, since n gives its length. The cast only satisfies the
// descriptor's pointer type; VALConvert takes the source descriptor as const.
void putText(const char *text, int n, uint8_t type, int16_t length, int16_t scale, const SysVarPlace &place) {
  ValueDescriptor source{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(n), reinterpret_cast<uint8_t *>(const_cast<char *>(text))};
  ValueDescriptor t = target(type, length, scale, place);
  VALConvert(&source, &t);
  *place.state = t.state;
}

// A configured directory made absolute: change into it, read the working
// directory, change back; the text as configured when that fails.
void putPath(const char *configured, uint8_t type, int16_t length, int16_t scale, const SysVarPlace &place) {
  // The working directory belongs to the whole process, so it is read first and restored before
  // returning. With /srv as the current directory, a configured "data" becomes "/srv/data".
  char here[4096], there[4096];
  const char *text = configured ? configured : "";
  // If the current directory cannot be read there would be no way back, so no change is tried and
  // the configured text is used.
  if (getcwd(here, sizeof here)) {
    if (*text && chdir(text) == 0) {
      // Until this succeeds, text still points at the configured directory, which is therefore the
      // fallback.
      if (getcwd(there, sizeof there)) text = there;
      // Changing back cannot fail for a directory just read.
      if (chdir(here) != 0) text = configured;
    } else if (!*text) {
      // An unset or empty setting means the current directory.
      text = here;
    }
  }
  putText(text, int(std::strlen(text)), type, length, scale, place);
}

}  // namespace

bool EVIsSuppliedVariable(int id, bool *always) {
  // The date and time variables change between uses, so they are marked for the caller. The flag
  // is set even when the id is not a supplied one; a caller that does not need it passes null.
  if (always) *always = id == kDate || id == kTime || id == kTimeSecs;
  return isSupplied(id);
}

// Converts the current value into the requested type, length and scale and writes both data and
// state through place. Where there is nothing to give, only the state is written, so the data may
// be left from an earlier call.
void EVSupplyValue(int id, uint8_t type, int16_t length, int16_t scale, const SysVarPlace &place) {
  const StmtContext *ctx = TRCurrentContext();
  switch (id) {
    case kTrue: return putText("1", 1, type, length, scale, place);
    case kFalse: return putText("0", 1, type, length, scale, place);
    case kOs: return putNumber(3, 0, type, length, scale, place);
    // 7120 in a variable of 3 decimals: 7.120.
    case kVersion: return putNumber(7.120, 3, type, length, scale, place);
    case kProduct: return putNumber(EVProductCode(), 0, type, length, scale, place);
    case kUserId: return putNumber(double(getuid()), 0, type, length, scale, place);
    case kGroupId: return putNumber(double(getgid()), 0, type, length, scale, place);
    case kVUserId: return putNumber(ctx->user, 0, type, length, scale, place);
    case kVGroupId: return putNumber(ctx->group, 0, type, length, scale, place);
    case kWindowPsHeight: return putNumber(XSWindowState().pageHeight, 0, type, length, scale, place);
    case kWindowPsWidth: return putNumber(XSWindowState().pageWidth, 0, type, length, scale, place);
    case kScreenHeight: case kScreenWidth: {
      // Starting values of 24 by 80, which remain if XSScreenSize does not overwrite them.
      int16_t rows = 24, columns = 80;
      XSScreenSize(&rows, &columns);
      return putNumber(id == kScreenHeight ? rows : columns, 0, type, length, scale, place);
    }
    case kWindowHeight: return putNumber(XSWindowState().height, 0, type, length, scale, place);
    case kWindowWidth: return putNumber(XSWindowState().width, 0, type, length, scale, place);
    case kWindowRow: return putNumber(XSWindowState().row, 0, type, length, scale, place);
    case kWindowCol: return putNumber(XSWindowState().column, 0, type, length, scale, place);
    case kWindowState: return putNumber(XSWindowState().state, 0, type, length, scale, place);
    case kCurrentWindowNum: return putNumber(XSWindowState().number, 0, type, length, scale, place);
    // Passes a fixed 18 characters without looking for a NUL, so the window state's name must have
    // all 18 readable; the tag below follows the same rule.
    case kCurrentWindow: return putText(XSWindowState().name, 18, type, length, scale, place);
    case kWindowTag: return putText(XSWindowState().tag, 18, type, length, scale, place);
    case kProgramName: case kProgramFileName: {
      // A client's command or the console is no program.
      const ProgramContext *program = PRSCurrentProgram();
      // The null test comes first because the later ones read through program. A source is
      // likewise tested before its kind. With no program the result is empty text, not null.
      bool none = !program || program->console || (program->source && program->source->kind == CHN_MEMFILE);
      const char *text = none ? "" : id == kProgramName ? program->name : program->path;
      return putText(text, int(std::strlen(text)), type, length, scale, place);
    }
    case kLineNumber: return putNumber(ctx->lineNumber, 0, type, length, scale, place);
    case kDbCharSet: return putNumber(2, 0, type, length, scale, place);
    case kDeadlockReason: return putNumber(MULockReason(), 0, type, length, scale, place);
    case kVakSeqNum: {
      double last = SEQLastValue();
      // A last value of 0 is taken to mean that no sequence number has been given out, and yields
      // null.
      if (last == 0) {
        *place.state = VAL_STATE_NULL;
        return;
      }
      return putNumber(last, 0, type, length, scale, place);
    }
    case kObjEventName:
      *place.state = VAL_STATE_NULL;
      return;
    case kMaxErrLevel: {
      // The error service's highest severity of the session; null before
      // the first message.
      int16_t severity = 0;
      if (!ERRSessionSeverity(&severity)) {
        *place.state = VAL_STATE_NULL;
        return;
      }
      return putNumber(severity, 0, type, length, scale, place);
    }
    case kLastErrMessage: {
      const char *m = ERRLastMessage();
      // No message gives empty text, unlike the severity above, which is null when there is none.
      if (!m) m = "";
      return putText(m, int(std::strlen(m)), type, length, scale, place);
    }
    case kDate:
      return putNumber(EVDateInt(), 0, type, length, scale, place);
    case kTime:
    case kTimeSecs: {
      // One reading of the evaluator's clock, which tests replace.
      EVClockReading now = EVClock();
      // Narrowed to 32 bits before becoming a double, so the result stays within the range of a
      // signed 32-bit integer.
      if (id == kTimeSecs) return putNumber(double(int32_t(now.seconds)), 0, type, length, scale, place);
      struct tm local;
      localtime_r(&now.seconds, &local);
      // Hours, minutes, seconds and hundredths: 345678 microseconds divided by 10000 gives 34.
      const unsigned parts[4] = {unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec),
                                 unsigned(now.microseconds / 10000)};
      // Exactly eight digits with no room for a NUL, so the length is passed explicitly below.
      // 09:05:07 with 34 hundredths becomes "09050734".
      char text[8];
      for (int i = 0; i < 4; ++i) {
        text[2 * i] = char('0' + parts[i] / 10 % 10);
        text[2 * i + 1] = char('0' + parts[i] % 10);
      }
      return putText(text, 8, type, length, scale, place);
    }
    case kVakPath: return putPath(std::getenv("VAK"), type, length, scale, place);
    // Null makes putPath give the current working directory.
    case kDbPath: return putPath(nullptr, type, length, scale, place);
    case kWorkPath: return putPath(CNFValue(OPT_WORK_PATH), type, length, scale, place);
    case kImagePath: return putPath(std::getenv("IMAGEPATH"), type, length, scale, place);
    case kClipPath: return putPath(std::getenv("CLIPPATH"), type, length, scale, place);
    case kSqlPath: return putPath(std::getenv("SQLCPI"), type, length, scale, place);
    default:
      *place.state = VAL_STATE_NULL;
      return;
  }
}

// Supplied variables get their value computed at once into their static place, while cells are
// only pointed at, so a bound cell shows later changes to it. False means the id is in neither
// list or has no cell, and place is then left untouched.
bool EVBindSystemVariable(int id, uint8_t type, int16_t length, int16_t scale, SysVarPlace *place) {
  if (isSupplied(id)) {
    SuppliedPlace &s = supplied[id];
    place->state = &s.state;
    place->data = s.data;
    EVSupplyValue(id, type, length, scale, *place);
    return true;
  }
  if (!isCell(id)) return false;
  SysVarCell *cell = EVSysCell(id);
  if (!cell) return false;
  place->state = &cell->state;
  place->data = cell->data;
  return true;
}
