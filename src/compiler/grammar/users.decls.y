/* The users and the file cipher: LOGIN, PASSWORD, ENCRYPT, DECRYPT. */
%code {
#include "builders/user_builders.h"
}
%token LOGIN 600 PASSWORD 601 ENCRYPT 606 DECRYPT 607
%type <object> cipher_object
