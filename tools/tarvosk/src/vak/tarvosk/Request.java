// A request from the agent after its length word: big-endian fields read
// in order (texts as ISO-8859-1 bytes, one character a byte); a field past
// the end is an IllegalArgumentException.
package vak.tarvosk;

import java.nio.charset.StandardCharsets;

final class Request {
  private final byte[] b;
  private int at;

  Request(byte[] body) {
    b = body;
  }

  int int16() {
    if (at + 2 > b.length) throw new IllegalArgumentException("short request");
    int v = (short) (((b[at] & 0xff) << 8) | (b[at + 1] & 0xff));
    at += 2;
    return v;
  }

  // The next int16 without moving on (0 when there is none).
  int peek16() {
    return at + 2 <= b.length ? (short) (((b[at] & 0xff) << 8) | (b[at + 1] & 0xff)) : 0;
  }

  int int8() {
    if (at + 1 > b.length) throw new IllegalArgumentException("short request");
    return b[at++] & 0xff;
  }

  int int32() {
    int hi = int16();
    return (hi << 16) | (int16() & 0xffff);
  }

  double float64() {
    long hi = int32() & 0xffffffffL;
    long lo = int32() & 0xffffffffL;
    return Double.longBitsToDouble((hi << 32) | lo);
  }

  byte[] bytes(int n) {
    if (n < 0 || at + n > b.length) throw new IllegalArgumentException("short request");
    byte[] out = new byte[n];
    System.arraycopy(b, at, out, 0, n);
    at += n;
    return out;
  }

  String text() {
    int n = int16();
    if (n < 0 || at + n > b.length) throw new IllegalArgumentException("short request");
    String s = new String(b, at, n, StandardCharsets.ISO_8859_1);
    at += n;
    return s;
  }
}
