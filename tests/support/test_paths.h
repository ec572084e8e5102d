// Where the tests find the build, the installed home folder and the source
// tree. The paths are compiled into one support file only, so every other
// test object is the same in any checkout and build folder.
#pragma once

const char *vakTestBinDir();
const char *vakTestHomeDir();
const char *vakTestSourceDir();

#define VAK_TEST_BIN_DIR (vakTestBinDir())
#define VAK_TEST_HOME_DIR (vakTestHomeDir())
#define VAK_TEST_SOURCE_DIR (vakTestSourceDir())
