// LOGIN, PASSWORD, ENCRYPT and DECRYPT (see user_statements.h).
#include "interpreter/user_statements.h"

#include <cstring>

#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "dictionary/users/file_cipher.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/user_nodes.h"
#include "interpreter/statement_exec.h"
#include "storage/multiuser/transaction.h"
#include "dictionary/users/user_login.h"
#include "dictionary/users/user_password.h"
#include "runtime/values/values.h"

namespace {

// A secret value of the statement converted to char of 18 (blank-padded);
// false for no value or a null one. The caller wipes it.
bool secretValue(TreePoolHandle node, uint8_t *out) {
  if (node == TR_NULL_HANDLE) return false;
  alignas(8) uint8_t scratch[EV_SCRATCH] = {};
  ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
  EVEvalNode(node, &v);
  if (v.state != VAL_STATE_VALUE) return false;
  ValueDescriptor text{VAL_CHAR, VAL_STATE_VALUE, 0, OBJ_PASSWORD_SIZE, out};
  VALConvert(&v, &text);
  explicit_bzero(scratch, sizeof scratch);
  return text.state == VAL_STATE_VALUE;
}

}  // namespace

int16_t XSLoginStatement(TreePoolHandle node, TreePoolHandle *) {
  LoginNode n;
  if (NDLoad(node, n) != 0) return XS_GROUP1;
  uint8_t name[OBJ_USER_NAME_SIZE], password[OBJ_PASSWORD_SIZE];
  std::memset(name, ' ', sizeof name);
  secretValue(n.user, name);
  bool given = secretValue(n.password, password);
  int16_t rc = OBJSetUser(name, given ? password : nullptr);
  explicit_bzero(password, sizeof password);
  if (rc != 0) ERRRaise(rc);
  return XS_GROUP1;
}

int16_t XSPasswordStatement(TreePoolHandle node, TreePoolHandle *) {
  PasswordNode n;
  if (NDLoad(node, n) != 0) return XS_GROUP1;
  uint8_t first[OBJ_PASSWORD_SIZE], second[OBJ_PASSWORD_SIZE];
  bool two = n.second != TR_NULL_HANDLE;
  bool firstGiven = secretValue(n.first, first);
  bool secondGiven = two && secretValue(n.second, second);
  // One value is the new password; with two the first is the old one.
  const uint8_t *oldPassword = two && firstGiven ? first : nullptr;
  const uint8_t *newPassword = two ? (secondGiven ? second : nullptr) : (firstGiven ? first : nullptr);
  int16_t rc = OBJSetPassword(oldPassword, newPassword);
  explicit_bzero(first, sizeof first);
  explicit_bzero(second, sizeof second);
  if (rc != 0) ERRRaise(rc);
  return XS_GROUP1;
}

// A failed change leaves no file with records in both states: the
// statement's transaction, holding what was changed, is aborted.
static void abortTransaction() {
  TransactionState &t = XSTransactions();
  if (t.number == 0) return;
  t.endingItself = true;
  MUEndTransaction(t.number, MU_ABORT);
  t.endingItself = false;
  t.number = 0;
  if (t.explicitOpen) XSSetTransactionState('0');
}

int16_t XSCipherStatement(TreePoolHandle node, TreePoolHandle *) {
  CipherNode n;
  if (NDLoad(node, n) != 0) return XS_GROUP1;
  int16_t rc = OBJSetFileCipher(n.file, n.directory, n.owner, uint16_t(n.longest), n.code == XS_ENCRYPT);
  if (rc != 0) {
    abortTransaction();
    ERRRaise(rc);
  }
  return XS_GROUP1;
}

