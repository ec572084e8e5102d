// A request from the agent after its length word: big-endian fields read
// in order; a field past the end is an IllegalArgumentException.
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

  String text() {
    int n = int16();
    if (n < 0 || at + n > b.length) throw new IllegalArgumentException("short request");
    String s = new String(b, at, n, StandardCharsets.UTF_8);
    at += n;
    return s;
  }
}
