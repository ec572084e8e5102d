// A message to the agent: the int32 total length, then big-endian fields.
package vak.tarvosk;

import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;

final class Message {
  private final ByteArrayOutputStream body = new ByteArrayOutputStream();

  static Message status(int code, int rows) {
    Message m = new Message();
    m.putInt16(code);
    m.putInt32(rows);
    return m;
  }

  static Message error(int code, String state, String message) {
    Message m = status((short) code == 0 ? 1 : code, 0);
    m.putText(state);
    m.putText(message);
    return m;
  }

  void putInt16(int v) {
    body.write((v >> 8) & 0xff);
    body.write(v & 0xff);
  }

  void putInt32(int v) {
    putInt16(v >> 16);
    putInt16(v);
  }

  void putByte(int v) {
    body.write(v & 0xff);
  }

  void putDouble(double d) {
    long v = Double.doubleToLongBits(d);
    putInt32((int) (v >>> 32));
    putInt32((int) v);
  }

  void putBytes(byte[] b) {
    putInt32(b.length);
    body.write(b, 0, b.length);
  }

  void putText(String s) {
    byte[] b = s.getBytes(StandardCharsets.ISO_8859_1);
    int n = Math.min(b.length, Short.MAX_VALUE);
    putInt16(n);
    body.write(b, 0, n);
  }

  void append(Message other) {
    byte[] b = other.body.toByteArray();
    body.write(b, 0, b.length);
  }

  byte[] bytes() {
    byte[] b = body.toByteArray();
    byte[] all = new byte[b.length + 4];
    int n = all.length;
    all[0] = (byte) (n >> 24);
    all[1] = (byte) (n >> 16);
    all[2] = (byte) (n >> 8);
    all[3] = (byte) n;
    System.arraycopy(b, 0, all, 4, b.length);
    return all;
  }
}
