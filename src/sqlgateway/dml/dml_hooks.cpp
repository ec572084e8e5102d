// The compiler's hooks of the translations of ADD, CHANGE and DELETE.
#include "compiler/compiler_hooks.h"
#include "sqlgateway/dml/dml_translate.h"

void SQLInstallDmlHooks() {
  CompilerHooks &c = CMPHooks();
  c.sqlTranslateAdd = SQLTranslateAdd;
  c.sqlTranslateChange = SQLTranslateChange;
  c.sqlTranslateDelete = SQLTranslateDelete;
}
