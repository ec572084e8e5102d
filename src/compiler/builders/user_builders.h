// Builders of the users' statements: LOGIN, PASSWORD, ENCRYPT and DECRYPT
// build executor nodes (user_nodes.h); PERMISSION acts at once.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "dictionary/objects/object_options.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  GS_ERR_CIPHER_KIND = 7027,       // ENCRYPT and DECRYPT take entity sets and relationships
  GS_ERR_CIPHER_READ_ONLY = 4427,  // the object's directory is open for reading only
  GS_ERR_PERMISSION_READ_ONLY = 4425,
  GS_ERR_PERMISSION_FIXED = 4426,  // definitions may not be changed ("multiuser create" not yes)
  GS_ERR_UNCOMPILE_FIXED = 4411,
  GS_ERR_COMPILE_COMPILING = 4441,  // COMPILE while a program is compiled or parsed
};

// Rights of PERMISSION, ORed.
enum : int { GS_RIGHT_READ = 1, GS_RIGHT_UPDATE = 3, GS_RIGHT_ADD = 3, GS_RIGHT_CHANGE = 5, GS_RIGHT_DELETE = 9 };

// LOGIN (code 15): the user and the password expression (511 none).
TreePoolHandle GSLoginNode(int code, TreePoolHandle user, TreePoolHandle password);
// PASSWORD (code 11): one value (the new password) or two (old, new).
TreePoolHandle GSPasswordNode(int code, TreePoolHandle first, TreePoolHandle second);
// ENCRYPT (12) and DECRYPT (13) of an entity set, a relationship with a
// file or a role of one; 511 after an error (raised) and, without an
// error, for the users file, which is never changed.
TreePoolHandle GSCipherNode(int code, DictObject *object);
// PERMISSION object class rights (class 0 OWNER, 1 GROUP, 2 OTHERWISE),
// at once: 0, or the code after raising it (the object's name argument 2).
int16_t GSPermission(DictObject *object, int accessClass, int rights);
// SET object option value, at once (OBJSetOption): the value node is a
// constant or not; negative when a minus stood before it. 0, or the code
// after it was raised.
int16_t GSObjectOption(DictObject *object, int option, TreePoolHandle value, bool negative);
// COMPILE program, at once: the compilation starts (OBJCompileProgram) and
// the program's "directory.name" becomes the next statement, whose call
// compiles it. 0, or the code after it was raised.
int16_t GSCompile(DictObject *program);
// UNCOMPILE program, at once (nothing in compile mode): 0, or the code
// after it was raised.
int16_t GSUncompile(DictObject *program);
// DEPENDENCY [SYSTEM | RESET] [FOR] objects, at once (nothing in compile or
// parse-only mode): the objects are gathered one by one, then the
// statement lists or deletes their entries. 0, or the code after it was
// raised.
void GSDependencyBegin();
void GSDependencyObject(DictObject *object);
int16_t GSDependency(int kind);
