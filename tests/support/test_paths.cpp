// The build's own paths, given to this file alone by the build.
#include "test_paths.h"

const char *vakTestBinDir() { return VAK_BUILD_BIN_DIR; }
const char *vakTestHomeDir() { return VAK_BUILD_BIN_DIR "/vakhome"; }
const char *vakTestSourceDir() { return VAK_BUILD_SOURCE_DIR; }
