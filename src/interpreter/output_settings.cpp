// The output settings block, its saved copies and the output channel (see
// output_settings.h).
#include "interpreter/output_settings.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/errors/errors.h"
#include "interpreter/eval/delimited_input.h"
#include "interpreter/eval/field_assign.h"
#include "runtime/start/options.h"
#include "storage/multiuser/mu_state.h"
#include "storage/storage_engine.h"
#include "runtime/io/xml_output.h"
#include "runtime/os/string_utils.h"

namespace {

// Keeps the session's settings block, a linked stack of its saved copies, and the output channel
// whose file name is part of the block. Some switches are also handed to other services, so pop
// and reset go through XSSettingsApply, which compares new values with the old ones before
// replacing them. The output name and the stack link describe the current state, so applying a
// block leaves both alone; XSOpenOutput changes the name.
OutputSettings settings;
TextChannel outputChannel;
TextChannel traceChannel;
char consoleName[XS_OUTPUT_NAME_ROOM + 1];
void *(*settingsAllocator)(size_t) = nullptr;
constexpr int kArgName = 5;

// Without before all four switches are handed over, otherwise only those that differ, so before
// must still hold the old values.
void handMessageSwitches(const OutputSettings &from, const OutputSettings *before) {
  if (!before || before->errors != from.errors) ERRSetSwitch('F', from.errors);
  if (!before || before->warnings != from.warnings) ERRSetSwitch('G', from.warnings);
  if (!before || before->informational != from.informational) ERRSetSwitch('E', from.informational);
  if (!before || before->messagesWindow != from.messagesWindow) ERRSetSwitch('r', from.messagesWindow);
}

}  // namespace

OutputSettings &XSSettings() { return settings; }
const char *XSRowStartTag() { return XMLRowStartTag(); }
const char *XSRowEndTag() { return XMLRowEndTag(); }
TextChannel &RTOutputChannel() { return outputChannel; }
TextChannel &XSTraceChannel() { return traceChannel; }
char *XSConsoleName() { return consoleName; }
void XSSetSettingsAllocator(void *(*allocate)(size_t)) { settingsAllocator = allocate; }

void XSTraceLine(const char *text) { CHNWriteLine(&traceChannel, text); }

void XSSettingsDefaults() {
  OutputSettings fresh;
  fresh.saved = settings.saved;
  std::memcpy(fresh.outputName, settings.outputName, sizeof fresh.outputName);
  fresh.documentLineLength = int16_t(CNFNumber(OPT_DOCUMENT_LINE_LENGTH));
  fresh.lockWait = int16_t(CNFNumber(OPT_TIMEOUT));
  settings = fresh;
  EVSetEscapeMode(settings.escapes);
  EVSetRequiredCheck(settings.requiredCheck);
}

void XSSettingsPush() {
  void *room = settingsAllocator ? settingsAllocator(sizeof(OutputSettings)) : std::malloc(sizeof(OutputSettings));
  if (!room) {
    ERRRaise(XS_ERR_SAVE_NO_MEMORY);
    return;
  }
  // The copy takes along the link to the one saved before it, which makes the stack. XSSettingsPop
  // releases it with std::free, so a replacement allocator must return memory that std::free
  // accepts.
  OutputSettings *copy = new (room) OutputSettings(settings);
  settings.saved = copy;
}

void XSSettingsPop() {
  OutputSettings *copy = settings.saved;
  if (!copy) {
    ERRRaise(XS_ERR_NOTHING_SAVED);
    return;
  }
  // The output is switched first because XSSettingsApply keeps whatever name settings holds by
  // then: the restored one, or the console's if the file could not be opened. An unchanged name
  // leaves the channel open as it is.
  XSOpenOutput(copy->outputName, CHN_APPEND, &outputChannel, true, nullptr);
  XSSettingsApply(*copy);
  settings.saved = copy->saved;
  copy->~OutputSettings();
  std::free(copy);
}

void XSSettingsApply(const OutputSettings &values) {
  handMessageSwitches(values, &settings);
  if (values.changeHooks && !settings.changeHooks) EIOOptVStart();
  EVSetRequiredCheck(values.requiredCheck);
  OutputSettings *link = settings.saved;
  char name[sizeof settings.outputName];
  std::memcpy(name, settings.outputName, sizeof name);
  settings = values;
  settings.saved = link;
  std::memcpy(settings.outputName, name, sizeof name);
  MUSetLockTimeout(settings.lockWait);
  EVSetEscapeMode(settings.escapes);
}

void XSSettingsReset() {
  // The defaults are put in force like a restored copy, so that the
  // switches kept by their owners (required-field check, change hooks,
  // lock wait) follow them too.
  OutputSettings current = settings;
  XSSettingsDefaults();
  OutputSettings defaults = settings;
  // The old values go back so that XSSettingsApply has something to compare: with changeHooks
  // false before the reset it finds false against true and calls EIOOptVStart, while defaults
  // against defaults would show no change.
  settings = current;
  XSSettingsApply(defaults);
  XSOpenOutput("$console", CHN_APPEND, &outputChannel, true, nullptr);
  handMessageSwitches(settings, nullptr);
}

int16_t XSOpenOutput(const char *name, int mode, TextChannel *channel, bool remember, char *nameOut) {
  const char *target = name ? name : "";
  if (strcasecmp(target, "$console") == 0) target = consoleName;
  if (mode == CHN_APPEND && std::strcmp(target, settings.outputName) == 0) return 0;
  if (mode == CHN_APPEND && std::strcmp(target, consoleName) == 0) mode = CHN_WRITE;
  int16_t rc = CHNClose(channel);
  if (rc != 0) return rc;
  // A local copy is needed since target may point into settings.outputName, which the console's
  // name overwrites when the open fails.
  char copy[XS_OUTPUT_NAME_ROOM + 1];
  UTCopyBounded(target, copy, sizeof copy);
  if (remember) {
    UTCopyBounded(copy, settings.outputName, XS_OUTPUT_NAME_ROOM);
    if (nameOut) UTCopyBounded(copy, nameOut, XS_OUTPUT_NAME_ROOM);
  }
  rc = CHNOpen(copy, mode, channel);
  if (rc == 0) return 0;
  ERRPushText(kArgName, copy);
  ERRRaise(rc);
  // The console takes over, yet the first code is still returned, so the caller learns of the
  // failure even when this open succeeds.
  int16_t again = CHNOpen(consoleName, CHN_WRITE, channel);
  if (remember) UTCopyBounded(consoleName, settings.outputName, XS_OUTPUT_NAME_ROOM);
  if (again != 0) {
    ERRPushText(kArgName, consoleName);
    ERRRaise(again);
  }
  return rc;
}
