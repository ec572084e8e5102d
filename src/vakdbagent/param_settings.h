// The caller's output settings that a parameter block may carry: reading
// them from the block and putting them in force while the agent's own are
// kept (VSVRestoreOwnSettings, parameters.h, puts those back).
#pragma once
#include <cstdint>

#include "runtime/io/message_buffer.h"
#include "interpreter/output_settings.h"

// Reads the settings group into *values (the agent's current settings with
// the caller's fields over them); 0, or 9264 when a field cannot be read or
// a number lies outside what the SET statement allows.
int16_t VSVReadCallerSettings(MessageBuffer &m, OutputSettings *values);
// Puts the caller's settings in force, keeping the agent's own the first time.
void VSVApplyCallerSettings(const OutputSettings &values);
