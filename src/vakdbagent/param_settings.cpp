// The caller's output settings in a parameter block, and keeping the agent's
// own meanwhile (see param_settings.h).
//
// Settings group (70 bytes): int16 page length, page width, null-text length,
// processed interval, document line length, lock wait; bytes delimiter,
// headings, pause; 18 bytes null text; bytes informational messages, errors,
// warnings; bytes processed count, deadlock retry, change hooks, transaction
// flow, output trimming, required fields, escapes; 18 bytes, 2 bytes and 5
// bytes read and not applied; the two switch bytes, read and not applied.
#include "vakdbagent/param_settings.h"

#include "vakdbagent/parameters.h"

namespace {

constexpr int kUnusedText = 18, kUnusedPair = 2, kUnusedFive = 5, kSwitchBytes = 2;

struct Range {
  int16_t *field;
  int16_t low, high;
};

bool getFlag(MessageBuffer &m, bool *out) {
  uint8_t b = 0;
  if (!MsgGetChar(m, 1, &b)) return false;
  *out = b != 0;
  return true;
}

bool skip(MessageBuffer &m, int n) {
  const uint8_t *p = nullptr;
  return MsgGetpChar(m, n, &p);
}

}  // namespace

int16_t VSVReadCallerSettings(MessageBuffer &m, OutputSettings *s) {
  *s = XSSettings();
  uint8_t delimiter = 0;
  bool read = MsgGetInt16(m, &s->pageLength) && MsgGetInt16(m, &s->pageWidth) && MsgGetInt16(m, &s->nullTextLength) &&
              MsgGetInt16(m, &s->processedInterval) && MsgGetInt16(m, &s->documentLineLength) &&
              MsgGetInt16(m, &s->lockWait) && MsgGetChar(m, 1, &delimiter) && getFlag(m, &s->headings) &&
              getFlag(m, &s->pagePause) && MsgGetChar(m, XS_NULL_TEXT_ROOM, s->nullText) &&
              getFlag(m, &s->informational) && getFlag(m, &s->errors) && getFlag(m, &s->warnings) &&
              getFlag(m, &s->showProcessed) && getFlag(m, &s->retryAllowed) && getFlag(m, &s->changeHooks) &&
              getFlag(m, &s->transactionFlow) && getFlag(m, &s->outputTrim) && getFlag(m, &s->requiredCheck) &&
              getFlag(m, &s->escapes) && skip(m, kUnusedText) && skip(m, kUnusedPair) && skip(m, kUnusedFive) &&
              skip(m, kSwitchBytes);
  if (!read) return PAR_ERR_BAD_FIELD;
  s->delimiter = char(delimiter);
  // The ranges the SET statement allows: the writers of the output rely on them.
  const Range ranges[] = {{&s->pageLength, 1, 32767},         {&s->pageWidth, 1, 32767},
                          {&s->nullTextLength, 0, XS_NULL_TEXT_ROOM}, {&s->processedInterval, 1, 32767},
                          {&s->documentLineLength, 1, 32000}, {&s->lockWait, -1, 32000}};
  for (const Range &r : ranges)
    if (*r.field < r.low || *r.field > r.high) return PAR_ERR_BAD_FIELD;
  return 0;
}

void VSVApplyCallerSettings(const OutputSettings &values) {
  ParamState &p = VSVParams();
  if (!p.settingsReceived) {
    p.ownSettings = XSSettings();
    p.settingsReceived = true;
  }
  XSSettingsApply(values);
}

void VSVRestoreOwnSettings() {
  ParamState &p = VSVParams();
  if (!p.settingsReceived) return;
  p.settingsReceived = false;
  XSSettingsApply(p.ownSettings);
}
