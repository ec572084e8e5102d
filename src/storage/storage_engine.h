// Start and stop of the storage engine, its "data extend" setting (the
// number of pages chained at once when a sub-file has no room) and the SET
// option V hooks. The start and
// stop themselves are those of the engine installed: the plain engine
// starts the buffer cache; the multi-user layer installs its start-up and
// shutdown in its place.
#pragma once
#include <cstdint>

struct ESFILE;

struct EIOEngine {
  int16_t (*startup)();
  int16_t (*shutdown)();
  // The engine's own hand-over of the "lock path" (the multi-user layer's).
  void (*registerLockPath)(const char *path);
};

// Installs an engine (null: the plain engine again).
void EIOSetEngine(const EIOEngine *engine);

// Starts the engine (on failure it is shut down again and the start-up's
// code returned), then takes the settings.
int16_t EIOInit();
int16_t EIOTerm();
// Takes "data extend" from the options (EIOInit does this).
void EIOReadSettings();
int EIODataExtend();

// Hooks around changes made while the SET option V is on; they do nothing.
int16_t EIOOptVStart();
int16_t EIOOptVNotify(ESFILE *file, int when);
int16_t EIOOptVFlush(ESFILE *file);
