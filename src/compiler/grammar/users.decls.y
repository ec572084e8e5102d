/* The users, the file cipher, the access bits and the object options:
   LOGIN, PASSWORD, ENCRYPT, DECRYPT, PERMISSION, SET object option value,
   COMPILE, UNCOMPILE, DEPENDENCY. */
%code {
#include "compiler/builders/user_builders.h"
#include "dictionary/changes/dependencies.h"
}
%token LOGIN 600 PASSWORD 601 ENCRYPT 606 DECRYPT 607
%token PERMISSION 602 OWNER 603 COMPILE 523 UNCOMPILE 527 SYSTEM 274
%token <number> REQUIRED 408
%type <object> cipher_object
%type <number> permission_class permission_rights option_code dependency_kind
