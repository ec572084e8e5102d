// Fuzz entry point for the area list "areas.vak" and the directory list
// "dirs.vak": the input is read as both, then names are formed for the
// files of the directories it lists.
#include <cstdint>
#include <cstdio>

#include "storage/files/area_list.h"
#include "storage/files/dir_list.h"
#include "storage/files/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *areas = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (areas) {
    AreaTable table;
    ARReadAreasFrom(&table, areas);
    std::fclose(areas);
    for (const AreaEntry &e : table.entries) {
      int position;
      (void)ARFindArea(&table, e.number, &position);
    }
  }
  FILE *dirs = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (dirs) {
    ARReadDirsFrom(dirs);
    std::fclose(dirs);
    char name[AR_NAME_SIZE];
    for (int i = 0; i < ARDirCount() && i < 50; ++i) {
      const DirListEntry *e = ARDirAt(i);
      (void)ARDbFileName(name, 0, e->number);
      (void)ARDbFileName(name, 7, e->number);
      (void)ARWorkFolderPath(name, 3, ")x/y", e->number);
    }
    ARClearDirs();
  }
  return 0;
}
