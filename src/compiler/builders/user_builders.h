// Builders of the users' statements: LOGIN, PASSWORD, ENCRYPT and DECRYPT
// build executor nodes (user_nodes.h).
#pragma once
#include <cstdint>

#include "dict_types.h"
#include "tree_pool.h"

enum : int16_t {
  GS_ERR_CIPHER_KIND = 7027,       // ENCRYPT and DECRYPT take entity sets and relationships
  GS_ERR_CIPHER_READ_ONLY = 4427,  // the object's directory is open for reading only
};

// LOGIN (code 15): the user and the password expression (511 none).
TreePoolHandle GSLoginNode(int code, TreePoolHandle user, TreePoolHandle password);
// PASSWORD (code 11): one value (the new password) or two (old, new).
TreePoolHandle GSPasswordNode(int code, TreePoolHandle first, TreePoolHandle second);
// ENCRYPT (12) and DECRYPT (13) of an entity set, a relationship with a
// file or a role of one; 511 after an error (raised) and, without an
// error, for the users file, which is never changed.
TreePoolHandle GSCipherNode(int code, DictObject *object);
