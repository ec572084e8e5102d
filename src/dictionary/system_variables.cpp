// The system variables of the language: 116 Variables of the session
// directory entered at session start from a fixed table with fixed ids,
// and the dictionary's session start (DIRSessionInit).
#include <cstdlib>
#include <cstring>
#include <string>

#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "dictionary/directory/dm_directives.h"
#include "dictionary/users/session_init.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "dictionary/objects/object_cache.h"

namespace {

// Fills the session directory with the language's built-in variables at session start.
// DIRSessionInit first resets the definition and lock state, then DIRBuildSystemVariables turns
// each row of the table into a VariableSpec and passes the row's id to FCCreateVariable through
// the shared explicitId. Later session objects draw their ids from nextSessionId, which is set
// once the table is done, so the test documents come last. A row has room for 18 characters of
// name and 8 of type plus the closing zero; "$ObjErrDescription" and "varalpha" use all of it.
struct SystemVariableRow {
  char name[19];
  char type[9];
  int16_t length;
  int16_t id;
};

// The fixed-size types carry their type size (longint 4, int 2, vastint
// and date 8): a number of length 0 would be a fault.
const SystemVariableRow systemVariables[] = {
    {"$SetCount", "longint", 4, 100},
    {"$ErrCode", "longint", 4, 101},
    {"$ErrLevel", "int", 2, 102},
    {"$Page", "longint", 4, 103},
    {"$True", "alpha", 1, 104},
    {"$False", "alpha", 1, 105},
    {"$TransmitKey", "alpha", 10, 106},
    {"$FieldNum", "int", 2, 107},
    {"$CursorRow", "int", 2, 108},
    {"$CursorCol", "int", 2, 109},
    {"$FormModified", "alpha", 3, 110},
    {"$Date", "date", 8, 111},
    {"$Time", "alpha", 8, 112},
    {"$Stack", "varchar", 80, 16},
    {"$UserId", "longint", 4, 114},
    {"$GroupId", "longint", 4, 115},
    {"$FormChanged", "alpha", 1, 116},
    {"$FormNum", "int", 2, 117},
    {"$Subscript", "int", 2, 118},
    {"$Direction", "int", 2, 119},
    {"$LastErrCode", "longint", 4, 120},
    {"$LastErrLevel", "int", 2, 121},
    {"$Editor", "varchar", 256, 122},
    {"$Located", "longint", 4, 123},
    {"$ScrollingKey", "alpha", 1, 124},
    {"$vakos", "longint", 4, 125},
    {"$vakversion", "longint", 4, 126},
    {"$vakproduct", "longint", 4, 127},
    {"$MemberCount", "longint", 4, 128},
    {"$VUserId", "longint", 4, 129},
    {"$VGroupId", "longint", 4, 130},
    {"$DBName", "alpha", 3, 131},
    {"$DBMode", "alpha", 1, 132},
    {"$InTransaction", "alpha", 1, 133},
    {"$Graphics", "varchar", 256, 135},
    {"$CursorScreenRow", "int", 2, 136},
    {"$CursorScreenCol", "int", 2, 137},
    {"$ScreenHeight", "int", 2, 138},
    {"$ScreenWidth", "int", 2, 139},
    {"$WindowHeight", "int", 2, 140},
    {"$WindowWidth", "int", 2, 141},
    {"$WindowRow", "int", 2, 142},
    {"$WindowCol", "int", 2, 143},
    {"$CurrentWindow", "alpha", 18, 144},
    {"$FormExit", "alpha", 20, 145},
    {"$ReqError", "alpha", 1, 146},
    {"$ReqFormNum", "int", 2, 147},
    {"$ReqFieldNum", "int", 2, 148},
    {"$ReqSubscript", "int", 2, 149},
    {"$RealMem", "longint", 4, 150},
    {"$ExtMem", "longint", 4, 151},
    {"$MouseClick", "alpha", 1, 152},
    {"$MouseWindow", "alpha", 18, 153},
    {"$MouseWindowNum", "int", 2, 154},
    {"$MouseScreenRow", "int", 2, 155},
    {"$MouseScreenCol", "int", 2, 156},
    {"$MouseRow", "int", 2, 157},
    {"$MouseCol", "int", 2, 158},
    {"$MouseFormNum", "int", 2, 159},
    {"$MouseFieldNum", "int", 2, 160},
    {"$MouseSubScript", "int", 2, 161},
    {"$WindowPSHeight", "int", 2, 162},
    {"$WindowPSWidth", "int", 2, 163},
    {"$BreakFlag", "alpha", 1, 164},
    {"$WindowState", "int", 2, 166},
    {"$LineNumber", "int", 2, 168},
    {"$ProgramName", "varalpha", 18, 169},
    {"$ProgramFileName", "varalpha", 256, 170},
    {"$MaxErrLevel", "int", 2, 171},
    {"$CurrentWindowNum", "int", 2, 172},
    {"$VAKPath", "varchar", 256, 173},
    {"$DBPath", "varchar", 256, 174},
    {"$WorkPath", "varchar", 256, 134},
    {"$HelpFile", "varchar", 256, 179},
    {"$ImagePath", "varchar", 256, 167},
    {"$ClipPath", "varchar", 256, 203},
    {"$SQLPath", "varchar", 256, 207},
    {"$TimeSecs", "longint", 4, 175},
    {"$SQLErrCode", "longint", 4, 176},
    {"$MenuNum", "int", 2, 177},
    {"$MenuItemNum", "int", 2, 178},
    {"$Event", "alpha", 20, 180},
    {"$EventType", "alpha", 20, 181},
    {"$MenuChanged", "alpha", 1, 182},
    {"$KeyPressed", "alpha", 1, 183},
    {"$CtrlKey", "alpha", 1, 184},
    {"$AltKey", "alpha", 1, 185},
    {"$ShiftKey", "alpha", 1, 186},
    {"$ValError", "alpha", 1, 187},
    {"$ValFormNum", "int", 2, 188},
    {"$ValFieldNum", "int", 2, 189},
    {"$ValSubscript", "int", 2, 190},
    {"$EventTag", "alpha", 18, 191},
    {"$FieldTag", "alpha", 18, 192},
    {"$MenuItemTag", "alpha", 18, 193},
    {"$SQLErrMsg", "varalpha", 256, 194},
    {"$ReqTag", "alpha", 18, 195},
    {"$ValTag", "alpha", 18, 196},
    {"$FormTag", "alpha", 18, 197},
    {"$DisplayTag", "alpha", 18, 198},
    {"$MenuTag", "alpha", 18, 199},
    {"$WindowTag", "alpha", 18, 200},
    {"$FieldChanged", "alpha", 1, 201},
    {"$MenuItemChanged", "alpha", 1, 202},
    {"$LastErrMessage", "varalpha", 256, 204},
    {"$DBCharSet", "int", 2, 205},
    {"$DeadlockReason", "int", 2, 206},
    {"$ObjErrCode", "longint", 4, 208},
    {"$ObjErrParameter", "int", 2, 215},
    {"$ObjException", "longint", 4, 209},
    {"$ObjErrObjectType", "varalpha", 256, 210},
    {"$ObjErrDescription", "varalpha", 256, 211},
    {"$ObjErrHelpFile", "varalpha", 256, 212},
    {"$ObjErrHelpTopic", "longint", 4, 213},
    {"$ObjEventName", "varalpha", 256, 217},
    {"$VakSeqNum", "vastint", 8, 214},
};

// The highest id in the table is 217, so free ids begin at 218; a new row with a higher id needs
// this raised as well. STACK_ID replaces the 16 that the table gives $Stack.
enum : int { NEXT_SESSION_ID = 218, STACK_ID = 32200 };

// Fills up with blanks on the right: "int" at width 8 gets five. A text that is already as long or
// longer comes back whole, not cut.
std::string padded(const char *text, size_t width) {
  std::string s = text;
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

// Taken from the table's size, so it follows when rows are added or removed.
int DIRSystemVariableCount() { return int(sizeof systemVariables / sizeof systemVariables[0]); }

// Returns 0 or the first error. Variables created before a failure stay entered, and nextSessionId
// is then not set here.
int16_t DIRBuildSystemVariables() {
  DirTable &t = DIRTable();
  DefinitionState &def = DIRDefinition();
  for (const SystemVariableRow &row : systemVariables) {
    VariableSpec definition;
    definition.name = padded(row.name, DD_NAME_MAX);
    definition.type = padded(row.type, 8);
    definition.length = row.length;
    // $vakversion alone gets decimals, three of them, so a stored 1234 stands for 1.234.
    definition.decimals = std::strcmp(row.name, "$vakversion") == 0 ? 3 : 0;
    definition.occurs = 1;
    // Has to be set anew for each variable, before the call that creates it.
    def.explicitId = uint16_t(row.id);
    int16_t rc = FCCreateVariable(definition, DIRSessionObject(), nullptr);
    if (rc) {
      // Cleared on failure as well as after the loop, so that an object created later does not
      // take a table id by mistake.
      def.explicitId = 0;
      return rc;
    }
  }
  def.explicitId = 0;
  // Set after the loop, so objects entered from now on are numbered from 218, above the whole
  // table.
  t.nextSessionId = NEXT_SESSION_ID;
  int16_t code = 0;
  // The table spells the name $Stack, so this relies on a lookup that ignores case.
  DictObject *stack = DDLookupName("$stack", 0, nullptr, DD_LOOKUP_FIND, DD_KIND_VARIABLE, &code);
  if (!stack) return code;
  // The id is changed directly in the object, from 16 to 32200, so the directory must be reindexed
  // afterwards for lookups by id to match.
  stack->id = STACK_ID;
  return DIRReindex(DIRSessionObject());
}

// TEST HOOK (tests only, never set in a real installation): the environment
// variable VAK_TEST_DICTIONARY_DOCUMENTS, a comma-separated list of names,
// makes DIRSessionInit enter a Document (kind 9) of each of these names into
// the session directory (in memory only).
static void enterTestDocuments() {
  const char *held = std::getenv("VAK_TEST_DICTIONARY_DOCUMENTS");
  if (!held) return;
  std::string list = held;
  size_t start = 0;
  // For "A,B" the passes start at 0 and 2; the last one ends at the list's size, 3, which puts
  // start at 4 and stops the loop. A trailing comma gives one more pass with an empty name.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    int16_t code = 0;
    // Empty names and names that are too long are passed over without an error.
    if (!name.empty() && name.size() <= DD_NAME_MAX) {
      if (DictObject *o = DDLookupName(name.c_str(), int(name.size()), nullptr, DD_LOOKUP_ENTER_NEW,
                                       DD_KIND_DOCUMENT, &code)) {
        o->kind = DD_KIND_DOCUMENT;
        o->subkind = DD_KIND_DIRECTORY;
        o->owner = 1;
        // The first document gets 218 when the variables were built without error, and the
        // following ones count up from there.
        o->id = DIRTable().nextSessionId++;
        // Comes after the id is assigned, since the object is entered under that id.
        DDInsertId(DIRSessionEntry(), o);
      }
    }
    start = end + 1;
  }
}

int16_t DIRSessionInit() {
  DirTable &t = DIRTable();
  DefinitionState &def = DIRDefinition();
  // The definition and lock state is shared and outlives single calls, so whatever an earlier use
  // left in it is cleared before the first variable is created.
  def.pendingMember = 0;
  def.nested = false;
  def.compilingMembers = false;
  def.memberCreated = false;
  DIRSetSysOverride(0);
  // A leftover 1 would make OBJCompileProgram believe that the exclusive lock was already held,
  // and it would then not release it.
  t.lockState = 0;
  DIRInstallCoherence();
  int16_t rc = DIRBuildSystemVariables();
  // Runs whatever rc is and does not change it; the caller gets the result of building the
  // variables.
  enterTestDocuments();
  return rc;
}
