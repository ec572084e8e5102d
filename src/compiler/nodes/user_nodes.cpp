// Codecs of the LOGIN, PASSWORD, ENCRYPT and DECRYPT nodes.
#include "compiler/nodes/user_nodes.h"

#include "compiler/nodes/codec_words.h"

using namespace ndcodec;

// Converts the user and file cipher statements between structs and node bytes. Decode returns
// false on a short room or a foreign statement code; encode needs a buffer of kSize bytes. The
// chain word is written as 511 and not read back, so encoding over a linked node cuts its link.
bool LoginNode::decode(const uint8_t *p, int room, LoginNode &out) {
  if (room < kSize || g16(p, kCode) != XS_LOGIN) return false;
  out.user = gu16(p, kUser);
  out.password = gu16(p, kPassword);
  return true;
}

void LoginNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_LOGIN);
  p16(p, kNext, TR_NULL_HANDLE);
  p16(p, kUser, user);
  p16(p, kPassword, password);
  p16(p, kEnd, TR_NULL_HANDLE);
}

bool PasswordNode::decode(const uint8_t *p, int room, PasswordNode &out) {
  if (room < kSize || g16(p, kCode) != XS_PASSWORD) return false;
  out.first = gu16(p, kFirst);
  out.second = gu16(p, kSecond);
  return true;
}

void PasswordNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_PASSWORD);
  p16(p, kNext, TR_NULL_HANDLE);
  p16(p, kFirst, first);
  p16(p, kSecond, second);
}

bool CipherNode::decode(const uint8_t *p, int room, CipherNode &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  // One layout serves two codes, so the code is stored before it is tested; after a false return
  // out.code may hold a foreign code.
  if (out.code != XS_ENCRYPT && out.code != XS_DECRYPT) return false;
  out.file = g16(p, kFile);
  out.owner = g16(p, kOwner);
  out.longest = g16(p, kLongest);
  out.directory = g16(p, kDirectory);
  return true;
}

void CipherNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kNext, TR_NULL_HANDLE);
  p16(p, kFile, file);
  p16(p, kOwner, owner);
  p16(p, kLongest, longest);
  p16(p, kDirectory, directory);
}
