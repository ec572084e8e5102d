// The buffer tables: creation, selection, freeing and release over a table.
#include "forms/buffers/buffer_tables.h"

#include <new>

#include "forms/cache/definition_cache.h"
#include "forms/fields/field_table.h"
#include "runtime/memory/allocator.h"
#include "runtime/start/options.h"
#include "runtime/errors/errors.h"

namespace {

// Keeps one buffer per window in each of two tables and tracks which of them is live.
// FMInitBuffers sizes the tables, FMSelectBuffer creates a buffer when its window is first
// selected, and FMFreeBuffer takes it down. The live buffer and the live run-time state change
// together, since code elsewhere reaches the state through FMLive. Functions that visit other
// buffers move the selection and put it back at the end.
constexpr int kMaxFormsLow = 1, kMaxFormsHigh = 64, kWindowsLow = 1, kWindowsHigh = 127;

// An option outside its range takes the nearest bound: 0 windows become 1 and 500 become 127.
int clampOption(int option, int low, int high) {
  int v = int(CNFNumber(option));
  return v < low ? low : v > high ? high : v;
}

FormBuffer **tableOf(int table) {
  FMBufferTables &t = FMTables();
  return table == FM_TABLE_MENUS ? t.menus : t.forms;
}

// The state of each buffer keeps its own field table and key lists; the
// live pointer follows the live buffer.
void makeLive(FormBuffer *b) { FMLive() = b ? b->state : nullptr; }

}  // namespace

FMBufferTables &FMTables() {
  static FMBufferTables tables;
  return tables;
}

// The range is checked before the table is indexed; a null result also stands for a window whose
// buffer has not been created.
FormBuffer *FMBufferOf(int table, int window) {
  FMBufferTables &t = FMTables();
  if (!t.ready || window < 0 || window >= t.windows) return nullptr;
  return tableOf(table)[window];
}

int16_t FMInitBuffers() {
  FMBufferTables &t = FMTables();
  if (t.ready) FMFreeBuffers();
  t.maxForms = clampOption(OPT_MAXIMUM_FORMS, kMaxFormsLow, kMaxFormsHigh);
  t.windows = clampOption(OPT_MAXIMUM_OPEN_WINDOWS, kWindowsLow, kWindowsHigh);
  t.forms = static_cast<FormBuffer **>(MEMAlloc(sizeof(FormBuffer *) * size_t(t.windows)));
  t.menus = static_cast<FormBuffer **>(MEMAlloc(sizeof(FormBuffer *) * size_t(t.windows)));
  // Null means not yet created, which is what FMSelectBuffer and the freeing loops test.
  for (int i = 0; i < t.windows; ++i) t.forms[i] = t.menus[i] = nullptr;
  t.current = FM_TABLE_FORMS;
  t.window = -1;
  t.liveTable = 0;
  t.live = nullptr;
  // Must come before the selection, which returns at once while the tables are not ready.
  t.ready = true;
  return FMSelectBuffer(0);
}

void FMFreeBuffers() {
  FMBufferTables &t = FMTables();
  if (!t.ready) return;
  for (int table : {FM_TABLE_FORMS, FM_TABLE_MENUS}) {
    // FMFreeBuffer works on the current table, so each table is made current in turn.
    t.current = table;
    for (int w = 0; w < t.windows; ++w)
      if (tableOf(table)[w]) FMFreeBuffer(w);
  }
  MEMFree(t.forms);
  MEMFree(t.menus);
  t = FMBufferTables{};
  FMLive() = nullptr;
}

// The caller has checked the window's range and that its entry is empty; an existing buffer would
// be overwritten. The buffer owns its state until FMFreeBuffer deletes it.
int16_t FMCreateBuffer(int window) {
  FMBufferTables &t = FMTables();
  void *p = MEMAlloc(sizeof(FormBuffer));
  FormBuffer *b = new (p) FormBuffer();
  FMInitBufferStorage(b, t.maxForms);
  b->state = FMNewRuntimeState(window != 0 && FMWindowFramed(window), t.current == FM_TABLE_MENUS).release();
  tableOf(t.current)[window] = b;
  // The buffers go with their window.
  if (window != 0) FMWatchWindowClose(window);
  return 0;
}

int16_t FMSelectBuffer(int window) {
  FMBufferTables &t = FMTables();
  if (!t.ready) return 0;
  // The shortcut needs a live buffer as well as the same window and table. Other functions here
  // set the live pointer to null to force a full selection.
  if (window == t.window && t.liveTable == t.current && t.live) return 0;
  if (window < 0) {
    t.window = -1;
    t.live = nullptr;
    t.liveTable = 0;
    makeLive(nullptr);
    return 0;
  }
  if (window >= t.windows) return EC_FORMS_NO_MEMORY;
  if (!tableOf(t.current)[window])
    if (int16_t rc = FMCreateBuffer(window)) return rc;
  t.window = window;
  t.liveTable = t.current;
  t.live = tableOf(t.current)[window];
  makeLive(t.live);
  return 0;
}

// A selector other than 2 or 3 chooses the form table.
int16_t FMSelectTable(int selector) {
  FMBufferTables &t = FMTables();
  if (selector == FM_TABLE_OTHER) selector = t.current == FM_TABLE_FORMS ? FM_TABLE_MENUS : FM_TABLE_FORMS;
  t.current = selector == FM_TABLE_MENUS ? FM_TABLE_MENUS : FM_TABLE_FORMS;
  // The current window is the output window: a statement's buffer follows it.
  t.live = nullptr;
  return FMSelectBuffer(FMOutputWindow());
}

void FMFreeBuffer(int window) {
  FMBufferTables &t = FMTables();
  FormBuffer *b = tableOf(t.current)[window];
  if (!b) return;
  const int before = t.window, beforeTable = t.liveTable;
  FormRuntimeState *live = FMLive();
  // FMCloseInstance works on the live state, so the buffer's own state is live while its display
  // closes. The former state comes back afterwards, unless it is the one being deleted.
  FMLive() = b->state;
  FMCloseInstance(true);
  FMLive() = live == b->state ? nullptr : live;
  delete b->state;
  FMFreeBufferStorage(b);
  // The buffer was built in memory from MEMAlloc, so its destructor is called by hand before
  // MEMFree.
  b->~FormBuffer();
  MEMFree(b);
  tableOf(t.current)[window] = nullptr;
  if (t.live == b) {
    t.live = nullptr;
    t.window = -1;
    t.liveTable = 0;
    FMLive() = nullptr;
  } else if (before != window || beforeTable != t.current) {
    (void)beforeTable;
  }
}

void FMReleaseWindowForms(int window) {
  FMBufferTables &t = FMTables();
  if (!t.ready || window < 0 || window >= t.windows) return;
  const int table = t.current, live = t.window;
  for (int which : {FM_TABLE_FORMS, FM_TABLE_MENUS}) {
    FormBuffer *b = tableOf(which)[window];
    if (!b) continue;
    t.current = which;
    if (b->open) {
      // Forces the selection, so that the release and the close below act on this buffer.
      t.live = nullptr;
      FMSelectBuffer(window);
      b->currentDisplay = 0;
      FMReleaseLevel(b, false);
      FMCloseInstance(true);
      b->open = 0;
    }
    FMFreeBuffer(window);
  }
  t.current = table;
  t.live = nullptr;
  // Returns to the window that was live before, or to window 0 if that is the one released. The
  // table is restored first because the selection looks in the current one.
  FMSelectBuffer(live == window ? 0 : live);
}

int16_t FMCacheRelease(int size, int mode, uint32_t object, int kind) {
  FMBufferTables &t = FMTables();
  if (!t.ready) return 0;
  if (mode == 2) return t.live ? FMCacheEvict(t.live, size, mode, object, kind) : int16_t(0);
  const int window = t.window;
  int16_t rc = 0;
  for (int w = 0; w < t.windows && rc == 0; ++w) {
    FormBuffer *b = tableOf(t.current)[w];
    if (!b) continue;
    // Each buffer is made live before its eviction, as freeing the current display closes the live
    // instance.
    t.live = nullptr;
    FMSelectBuffer(w);
    rc = FMCacheEvict(b, size, mode, object, kind);
    // The -1 for an unknown kind of object does not end the walk over the buffers; with mode 2 it
    // reaches the caller.
    if (rc == -1) rc = 0;
  }
  t.live = nullptr;
  FMSelectBuffer(window);
  return rc;
}

void FMCacheReleaseAll() { FMCacheRelease(0, 4, 0, 0); }
