// Storage sizes, decimals and index key lengths of the dictionary's field
// and variable types.
#include "storage/btree/btree.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "runtime/errors/errors.h"

// Holds the rules that tie a type to its storage. FCTypeSize gives the stored and display lengths,
// FCCheckDecimals limits the decimals, and FCCheckKeyLength tests whether a text field fits an
// index key, using FCValueType to translate the type for the B-tree.
enum : int {
  ERR_LENGTH = 7857,
  ERR_INTEGER_DECIMALS = 7858,
  ERR_NUMERIC_DECIMALS = 7864,
  ERR_SERVER_LENGTH = 7900,
  MAX_TEXT_LENGTH = 32762,
};

int16_t FCTypeSize(int type, int16_t *length, int16_t *display, int given) {
  switch (type) {
    case 0:
      // Type 0 succeeds but leaves *length and *display untouched, so the caller must have set
      // them.
      return 0;
    case FC_INT:
      *length = 2, *display = 8;
      return 0;
    case FC_LONGINT:
      *length = 4, *display = 12;
      return 0;
    case FC_VASTINT:
      *length = 8, *display = 17;
      return 0;
    case FC_DATE:
      *length = 8, *display = 8;
      return 0;
    case FC_OBJECT:
      *length = 256, *display = 256;
      return 0;
    default:
      // Types without a fixed size take the given length, from 1 to 32762; 32763 is refused, with
      // the number pushed for the message.
      if (given < 1 || given > MAX_TEXT_LENGTH) {
        ERRPushInt32(ERR_SLOT_OBJECT, given);
        return ERR_LENGTH;
      }
      *length = int16_t(given), *display = int16_t(given);
      return 0;
  }
}

int16_t FCCheckDecimals(int mode, int16_t *decimals, int type, int length, int serverLength) {
  switch (type) {
    case FC_NUMERIC:
      // Decimals must stay below the length: a numeric of length 8 takes at most 7.
      if (*decimals >= length) return ERR_NUMERIC_DECIMALS;
      return 0;
    case FC_INT:
    case FC_LONGINT:
    case FC_VASTINT: {
      int most = type == FC_INT ? 5 : type == FC_LONGINT ? 10 : 14;
      if (*decimals > most) return ERR_INTEGER_DECIMALS;
      // Only mode 5 with a known server length gets this test; -1 stands for none. A longint with
      // decimals passes at server length 9 and is refused at 10.
      if (mode == 5 && serverLength != -1 && *decimals > 0) {
        bool fits = type == FC_INT ? serverLength >= 1 && serverLength <= 4
                    : type == FC_LONGINT ? serverLength >= 5 && serverLength <= 9
                                         : serverLength >= 10;
        if (!fits) return ERR_SERVER_LENGTH;
      }
      return 0;
    }
    default:
      *decimals = 0;
      return 0;
  }
}

uint8_t FCValueType(int type) {
  // Indexed by the type number itself, so entry 0 is never read: type 5 gives 2, and a type
  // outside 1 to 10 gives 0.
  static const uint8_t map[11] = {0, 1, 3, 4, 5, 2, 7, 33, 65, 97, 12};
  return type >= 1 && type <= 10 ? map[type] : 0;
}

int16_t FCCheckKeyLength(const uint8_t *d, bool raise) {
  int type = d[FD_TYPE];
  // Only the four text types are measured; any other type passes with 0.
  if (type != FC_CHAR && type != FC_ALPHA && type != FC_VARCHAR && type != FC_VARALPHA) return 0;
  int16_t rc = BTCheckKeyLength(BTKeyLength(FCValueType(type), BYTGet16LE(d + FD_LENGTH)));
  if (rc && raise) ERRRaise(rc);
  return rc;
}
