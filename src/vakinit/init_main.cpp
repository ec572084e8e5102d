// INIMain: the dialogue and the steps of an initialisation, and the fatal
// stage exit (see init_main.h).
#include "vakinit/init_main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "storage/btree/btree.h"
#include "runtime/values/collate.h"
#include "storage/files/collating_store.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "vakinit/init_collate.h"
#include "vakinit/init_install.h"
#include "vakinit/init_key.h"
#include "vakinit/init_prompt.h"
#include "vakinit/init_reinit.h"
#include "vakinit/init_script.h"
#include "vakinit/init_state.h"
#include "vakinit/init_users.h"
#include "runtime/start/options.h"
#include "storage/records/record_cipher.h"
#include "runtime/start/runtime_hooks.h"
#include "storage/storage_engine.h"

namespace {

constexpr const char *kTerminal = "/dev/tty";
constexpr const char *kOverwriteQuestion = "Do you wish to over write it";

// Console output of the shared services (numbered messages) goes to
// standard error, with the prompts.
bool consoleShown() { return true; }
void consoleWrite(const char *text) {
  std::fputs(text, stderr);
  INIFlushStub();
}

void installHooks() {
  RuntimeHooks &h = RTHooks();
  h.consoleWindowShown = consoleShown;
  h.consoleWrite = consoleWrite;
  EIOInstallCollatingTableReader();
}

void say(const char *text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

void stopRecordLayer() {
  if (!INI().recordLayerStarted) return;
  INI().recordLayerStarted = false;
  EIOTerm();
}

// Steps 8 to 14, after the record layer has started; the result.
int16_t initialise(const char *pendingKey) {
  char dictionary[AR_NAME_SIZE];
  if (ARDbFileName(dictionary, 1, 1) != 0) dictionary[0] = '\0';
  // A plain open, so that no block of the old file stays cached in a file
  // slot while the script replaces the file.
  if (std::FILE *existing = dictionary[0] ? std::fopen(dictionary, "rb") : nullptr) {
    std::fclose(existing);
    say("\nA VAK Data Dictionary exists in this directory.\n");
    int overwrite = PRomptYesNo(kOverwriteQuestion, 'y', 'n', '^', 0);
    if (PRomptInputEnded()) {
      ERRPushText(ERR_SLOT_SUBJECT, kOverwriteQuestion);
      return EC_INIT_END_OF_INPUT;
    }
    if (overwrite != 1) return 0;
  }
  // Agents hold their user slots in vaklock.vak for their whole session: a
  // database in use is not replaced under them.
  if (INIDirectoryInUse()) return EC_INIT_DIRECTORY_IN_USE;

  INIKey key;
  int16_t rc = INIObtainKey(&pendingKey, PRomptInput(), PRomptOutput(), &key);
  if (rc != 0) return rc;
  INIScrambleKey(key.bytes);
  std::memcpy(INI().key, key.bytes, INI_KEY_SIZE);
  INI().key[INI_KEY_SIZE] = 0;
  RCCipherInit(reinterpret_cast<const char *>(INI().key));
  XFSetSessionKey(INI().key);
  say("\n");

  int16_t collateRead = 0;
  rc = INIReadCollatingFile(&collateRead);
  if (rc != 0) INIFatalStage(1303, rc);

  say("Commencing VAK Data Dictionary Initialization ...\n");
  INIRemoveMultiUserFiles();
  rc = INIInitDirectory();
  if (rc == 0) rc = INIInstallFiles();
  if (rc != 0) return rc;

  // The users index is ordered as the agents will read it: under the
  // directory's own collating table.
  if (collateRead) VALLoadCollatingTable(INI().collatingTable.data(), INI().collatingTable.size());
  INIWriteUsers();
  if (collateRead) {
    say("Creating the Collating Sequence Table ...\n");
    INIWriteCollatingTable();
  }
  say("VAK Data Dictionary Initialization Complete.\n");
  return 0;
}

}  // namespace

void INIFlushStub() { std::fflush(stderr); }

int INIExitStatus(int result) {
  int status = result & 0xFF;
  return result != 0 && status == 0 ? 1 : status;
}

void INIFatalStage(int stage, int16_t code) {
  ERRRaise(code);
  std::fprintf(stderr, "*****ERROR*****:-- Return code %d from stage %d\n", int(int16_t(code)), int(int16_t(stage)));
  std::fflush(stderr);
  // Every file written so far is written back and closed: nothing is left
  // half-written behind the failure.
  stopRecordLayer();
  std::exit(INIExitStatus(code == 0 ? 1 : code));
}

int16_t INIMain(int argc, char **argv) {
  int rc = PRomptInitialize(kTerminal);
  if (rc != 0) {
    std::printf("PRomptInitialize failed. RC=%d.\n", rc);
    return int16_t(rc);
  }
  installHooks();
  VSVPrintBanner(kINIProgramName, 0);
  if (argc < 1 || !argv) {
    say("vakinit [directory_name] [encryption_key]\n");
    return -1;
  }

  char directory[INI_DIRECTORY_MAX + 1] = {};
  if (argc > 1) {
    if (std::strlen(argv[1]) > size_t(INI_DIRECTORY_MAX)) {
      say("VAKINIT:  *** ERROR *** The directory name is longer than 256 characters.\n");
      return -1;
    }
    std::strcpy(directory, argv[1]);
  } else {
    PRomptString("Please enter directory to be initialized", INI_DIRECTORY_MAX, directory, '~', "");
    // The message service starts only in the directory: this text is plain.
    if (PRomptInputEnded()) say("\nVAKINIT:  *** ERROR *** The input ended before a directory was given.\n");
    if (directory[0] == '\0') return INI_NO_DIRECTORY_GIVEN;
  }
  if (directory[0] && ARChdirDbPath(directory) != 0) return -1;
  const char *pendingKey = argc > 2 ? argv[2] : nullptr;

  CNFSetValue(OPT_WORK_PATH, "");
  CNFSetValue(OPT_ERROR_TRACE, "yes");
  ERRInit(kTerminal);
  CNFSetValue(OPT_FILES, "5");
  CNFSetValue(OPT_BUFFERS, "13");
  CNFSetValue(OPT_RUNTIME_BUFFERS, "0");
  CNFSetValue(OPT_FILE_STATISTICS, "n");
  CNFSetValue(OPT_FILE_EXTEND, "1");
  CNFSetValue(OPT_DATA_EXTEND, "1");

  int16_t code = EIOInit();
  if (code != 0) INIFatalStage(1, code);
  INI().recordLayerStarted = true;
  BTSetPageUsage();

  int16_t result = initialise(pendingKey);
  stopRecordLayer();
  if (result >= 1000 && result <= 9999 && result != INI().shownCode) ERRRaise(result);
  return result;
}
