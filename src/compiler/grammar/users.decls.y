/* The users, the file cipher and the access bits: LOGIN, PASSWORD, ENCRYPT,
   DECRYPT, PERMISSION. */
%code {
#include "builders/user_builders.h"
}
%token LOGIN 600 PASSWORD 601 ENCRYPT 606 DECRYPT 607
%token PERMISSION 602 OWNER 603
%type <object> cipher_object
%type <number> permission_class permission_rights
