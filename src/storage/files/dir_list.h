// The directory list ("dirs.vak" of the database): further directories by
// number, each with its main file number, its folder and that folder's area
// list, followed by the built-in directories that the file does not name.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "storage/files/area_list.h"

struct DirListEntry {
  int16_t number = 0;             // directory number
  int16_t mainFile = 0;           // main file number
  AreaTable *areas = nullptr;     // shared by the entries of one path
  std::string path;               // ends in '/', or empty
  bool inHome = false;            // written with '#': a folder of the installation home (the built-in ones)
};

// Which built-in directory lines follow the file: the agent's and the
// initialisation utility's ten, or the interactive program's seven.
enum ARProgram : int { AR_PROGRAM_AGENT = 0, AR_PROGRAM_INTERACTIVE = 1 };
void ARSetProgram(ARProgram program);
ARProgram ARCurrentProgram();

// Reads the database's "areas.vak" and "dirs.vak" (in the current
// directory) with the built-in lines and each directory's "areas.vak";
// missing files mean empty lists. Fills the run-time hook for directory paths.
void ARReadDirs();
// The same with the directory list read from a stream (null: none).
void ARReadDirsFrom(FILE *dirsStream);
// Forgets every table and entry.
void ARClearDirs();

// The database's own area table.
const AreaTable *ARDatabaseAreas();
// The entry of directory d, or null.
const DirListEntry *ARFindDir(int d);
// The path and main file number of directory d; null when unknown.
const char *ARDirPath(int d, int16_t *mainFile);
// Enters a copy of directory d's entry right after it under new numbers;
// raises and returns 1803 when d is unknown.
int16_t ARDupDir(int d, int newD, int newMainFile);
// The number of entries and the entry at a position (list order).
int ARDirCount();
const DirListEntry *ARDirAt(int index);
