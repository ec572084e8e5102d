// The statements of one module: one JDBC statement per cursor number, the
// values of the agent's sections bound by the class of their type codes,
// and the rows and outputs written back in the form the agent reads.
//
//   classes of the type codes 0..35: 1, 2 text; 3, 4 length-prefixed text;
//   5 int16; 6 int32; 7 double; 8 date "yyyy-mm-dd"; 10 int32 n and bytes;
//   0 none (nothing is read or written)
package vak.tarvosk;

import java.sql.CallableStatement;
import java.sql.Connection;
import java.sql.DatabaseMetaData;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.sql.Types;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

final class Statements {
  static final int MARK_END = 0, MARK_INPUTS = 1, MARK_KEY_ROWS = 3, MARK_OUTPUTS = 4;
  static final int ROWS_PER_REPLY = 50;
  static final int DATE_LENGTH = 10;
  static final int PROCEDURE_IN = 1;
  private static final int[] CLASSES = {
    1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 6, 6, 0, 0, 7, 7, 8, 8,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 10, 10,
  };

  static int classOf(int code) {
    int type = code > 1000 ? code / 1000 : code;
    return type >= 0 && type < CLASSES.length ? CLASSES[type] : 0;
  }

  // One cursor: its statement, the types of its inputs and outputs, the open
  // result set and the saved key rows.
  private static final class Cursor {
    PreparedStatement statement;
    boolean callable;
    int[] inputs = new int[0];
    int[] outputs = new int[0];
    ResultSet rows;
    List<Object[]> keyRows = new ArrayList<>();
    int[] keyTypes = new int[0];
    int[] keyPositions = new int[0];
  }

  private final Map<Integer, Cursor> cursors = new HashMap<>();

  // A value of the class as the agent sends it (null for a class without
  // values); a text of a key row ends at its NUL.
  static Object readValue(Request r, int code, boolean keyRow) {
    switch (classOf(code)) {
      case 1:
      case 2: {
        String s = r.text();
        int nul = s.indexOf('\0');
        return keyRow && nul >= 0 ? s.substring(0, nul) : s;
      }
      case 3:
      case 4: return r.text();
      case 5: return (short) r.int16();
      case 6: return r.int32();
      case 7: return r.float64();
      case 8: return new String(r.bytes(DATE_LENGTH), java.nio.charset.StandardCharsets.ISO_8859_1);
      case 10: return keyRow ? null : r.bytes(r.int32());
      default: return null;
    }
  }

  // The types of a section, or an empty list when the next marker is another.
  static int[] types(Request r, int n) {
    int[] t = new int[n];
    for (int i = 0; i < n; ++i) t[i] = r.int16();
    return t;
  }

  static void bind(PreparedStatement s, int index, int code, Object v) throws SQLException {
    if (v == null) {
      s.setNull(index, Types.NULL);
      return;
    }
    switch (classOf(code)) {
      case 5: s.setShort(index, (Short) v); break;
      case 6: s.setInt(index, (Integer) v); break;
      case 7: s.setDouble(index, (Double) v); break;
      case 8:
        try {
          s.setDate(index, java.sql.Date.valueOf((String) v));
        } catch (IllegalArgumentException e) {
          throw new SQLException("The date " + v + " is not valid.", "22007");
        }
        break;
      case 10: s.setBytes(index, (byte[]) v); break;
      default: s.setString(index, (String) v); break;
    }
  }

  // An inputs section with values, bound from parameter 1 on; the count.
  static int bindInputs(Request r, PreparedStatement s, int[] inputs) throws SQLException {
    for (int i = 0; i < inputs.length; ++i) {
      boolean isNull = r.int8() == 1;
      Object v = isNull ? null : readValue(r, inputs[i], false);
      if (classOf(inputs[i]) != 0) bind(s, i + 1, inputs[i], v);
    }
    return inputs.length;
  }

  // One output value: the null flag, then the value by the class.
  static void writeValue(Message m, int code, Object v) {
    int c = classOf(code);
    if (c == 0) {
      m.putByte(1);
      return;
    }
    m.putByte(v == null ? 1 : 0);
    if (v == null) return;
    switch (c) {
      case 5: m.putInt16(((Number) v).shortValue()); break;
      case 6: m.putInt32(((Number) v).intValue()); break;
      case 7: m.putDouble(((Number) v).doubleValue()); break;
      case 8: {
        String s = v instanceof java.sql.Date ? v.toString() : String.valueOf(v);
        s = (s + "          ").substring(0, DATE_LENGTH);
        for (int i = 0; i < DATE_LENGTH; ++i) m.putByte(s.charAt(i));
        break;
      }
      case 10: m.putBytes(v instanceof byte[] ? (byte[]) v : String.valueOf(v).getBytes(java.nio.charset.StandardCharsets.ISO_8859_1)); break;
      default: m.putText(String.valueOf(v)); break;
    }
  }

  static Object column(ResultSet rs, int index, int code) throws SQLException {
    Object v;
    switch (classOf(code)) {
      case 5: v = rs.getShort(index); break;
      case 6: v = rs.getInt(index); break;
      case 7: v = rs.getDouble(index); break;
      case 8: {
        Object o = rs.getObject(index);
        v = o instanceof java.sql.Date || o == null ? o : rs.getString(index);
        break;
      }
      case 10: v = rs.getBytes(index); break;
      default: v = rs.getString(index); break;
    }
    return rs.wasNull() ? null : v;
  }

  static Object outParameter(CallableStatement cs, int index, int code) throws SQLException {
    Object v;
    switch (classOf(code)) {
      case 5: v = cs.getShort(index); break;
      case 6: v = cs.getInt(index); break;
      case 7: v = cs.getDouble(index); break;
      case 8: v = cs.getDate(index); break;
      case 10: v = cs.getBytes(index); break;
      default: v = cs.getString(index); break;
    }
    return cs.wasNull() ? null : v;
  }

  static int sqlType(int code) {
    switch (classOf(code)) {
      case 5: return Types.SMALLINT;
      case 6: return Types.INTEGER;
      case 7: return Types.DOUBLE;
      case 8: return Types.DATE;
      case 10: return Types.VARBINARY;
      default: return Types.VARCHAR;
    }
  }

  static void writeRow(Message m, ResultSet rs, int[] outputs) throws SQLException {
    for (int i = 0; i < outputs.length; ++i) writeValue(m, outputs[i], column(rs, i + 1, outputs[i]));
  }

  private static PreparedStatement prepare(Connection c, String text) throws SQLException {
    return text.regionMatches(true, 0, "{CALL", 0, 5) ? c.prepareCall(text) : c.prepareStatement(text);
  }

  private Cursor cursor(int number) throws SQLException {
    Cursor k = cursors.get(number);
    if (k == null) throw new SQLException("Cursor " + number + " is not prepared.", "24000");
    return k;
  }

  private static void closeQuietly(Cursor k) {
    try {
      if (k.rows != null) k.rows.close();
      if (k.statement != null) k.statement.close();
    } catch (SQLException e) {
      System.err.println("close: " + e.getMessage());
    }
  }

  // 5: int16 cursor, text, int16 for-update switch, sections of types, end.
  Message prepare(Connection c, Request r) throws SQLException {
    int number = r.int16();
    String text = r.text();
    r.int16();
    Cursor k = new Cursor();
    for (int marker = r.int16(); marker != MARK_END; marker = r.int16()) {
      int[] t = types(r, r.int16());
      if (marker == MARK_INPUTS) k.inputs = t;
      else if (marker == MARK_OUTPUTS) k.outputs = t;
    }
    Cursor old = cursors.remove(number);
    if (old != null) closeQuietly(old);
    k.callable = text.regionMatches(true, 0, "{CALL", 0, 5);
    k.statement = prepare(c, text);
    cursors.put(number, k);
    return Message.status(0, 0);
  }

  // 6: int16 cursor, key-rows section or inputs section with values, end.
  Message open(Request r) throws SQLException {
    Cursor k = cursor(r.int16());
    if (k.rows != null) k.rows.close();
    k.rows = null;
    k.keyRows.clear();
    for (int marker = r.int16(); marker != MARK_END; marker = r.int16()) {
      int n = r.int16();
      if (marker == MARK_KEY_ROWS) {
        k.keyTypes = new int[n];
        k.keyPositions = new int[n];
        for (int i = 0; i < n; ++i) {
          k.keyTypes[i] = r.int16();
          k.keyPositions[i] = r.int16();
        }
        int rows = r.int16();
        for (int j = 0; j < rows; ++j) {
          Object[] row = new Object[n];
          for (int i = 0; i < n; ++i) row[i] = readValue(r, k.keyTypes[i], true);
          k.keyRows.add(row);
        }
      } else {
        int[] t = types(r, n);
        bindInputs(r, k.statement, t);
      }
    }
    if (k.keyRows.isEmpty()) k.rows = k.statement.executeQuery();
    return Message.status(0, 0);
  }

  // 7: int16 cursor -> int16 0, int16 rows, int16 more rows, the rows.
  Message fetch(Request r) throws SQLException {
    Cursor k = cursor(r.int16());
    if (k.rows == null) throw new SQLException("The cursor is not open.", "24000");
    Message rows = new Message();
    int n = 0;
    boolean more = false;
    while (n < ROWS_PER_REPLY && k.rows.next()) {
      writeRow(rows, k.rows, k.outputs);
      ++n;
    }
    if (n == ROWS_PER_REPLY) more = true;
    Message m = new Message();
    m.putInt16(0);
    m.putInt16(n);
    m.putInt16(more ? 1 : 0);
    m.append(rows);
    return m;
  }

  // 9: int16 cursor.
  Message release(Request r) {
    Cursor k = cursors.remove(r.int16());
    if (k != null) closeQuietly(k);
    return Message.status(0, 0);
  }

  // A key as a text that a key row and a fetched row give alike.
  static String keyText(Object v) {
    return v == null ? "" : String.valueOf(v).trim();
  }

  // A statement whose text holds the key markers of a batch of rows (more
  // markers than key columns): one query with every key row bound in turn
  // (the last one again for markers left over); each key row then finds
  // its row by the values at the keys' output positions.
  private static boolean batchOfKeys(Cursor k, Message m) throws SQLException {
    int keys = k.keyTypes.length;
    int markers = k.statement.getParameterMetaData().getParameterCount();
    if (keys == 0 || k.keyRows.isEmpty() || markers <= keys || markers % keys != 0) return false;
    for (int p = 0; p < markers; ++p) {
      Object[] row = k.keyRows.get(Math.min(p / keys, k.keyRows.size() - 1));
      int i = p % keys;
      bind(k.statement, p + 1, k.keyTypes[i], row[i]);
    }
    Map<String, Message> found = new HashMap<>();
    try (ResultSet rs = k.statement.executeQuery()) {
      while (rs.next()) {
        StringBuilder key = new StringBuilder();
        for (int i = 0; i < keys; ++i) {
          int at = k.keyPositions[i];
          if (at < 0 || at >= k.outputs.length) return false;
          key.append(keyText(column(rs, at + 1, k.outputs[at]))).append('\u0001');
        }
        Message row = new Message();
        writeRow(row, rs, k.outputs);
        found.putIfAbsent(key.toString(), row);
      }
    }
    for (Object[] row : k.keyRows) {
      StringBuilder key = new StringBuilder();
      for (Object v : row) key.append(keyText(v)).append('\u0001');
      Message hit = found.get(key.toString());
      m.putByte(hit == null ? 0 : 1);
      if (hit != null) m.append(hit);
    }
    return true;
  }

  // 10: int16 cursor -> int16 0, per key row: byte found, the first row.
  Message fetchKey(Request r) throws SQLException {
    Cursor k = cursor(r.int16());
    Message m = new Message();
    m.putInt16(0);
    if (batchOfKeys(k, m)) return m;
    for (Object[] row : k.keyRows) {
      for (int i = 0; i < row.length; ++i)
        if (classOf(k.keyTypes[i]) != 0) bind(k.statement, i + 1, k.keyTypes[i], row[i]);
      try (ResultSet rs = k.statement.executeQuery()) {
        if (rs.next()) {
          m.putByte(1);
          writeRow(m, rs, k.outputs);
        } else {
          m.putByte(0);
        }
      }
    }
    return m;
  }

  // 11: int16 cursor, inputs with values, end -> the row count.
  Message execute(Request r) throws SQLException {
    Cursor k = cursor(r.int16());
    for (int marker = r.int16(); marker != MARK_END; marker = r.int16()) {
      int[] t = types(r, r.int16());
      if (marker == MARK_INPUTS) bindInputs(r, k.statement, t);
    }
    if (k.callable) {
      k.statement.execute();
      return Message.status(0, Math.max(0, k.statement.getUpdateCount()));
    }
    return Message.status(0, k.statement.executeUpdate());
  }

  // 12: int16 cursor, text, inputs and outputs with values, end -> the row
  // count, then with outputs the outputs section with their values.
  Message execImmediate(Connection c, Request r) throws SQLException {
    r.int16();
    String text = r.text();
    boolean callable = text.regionMatches(true, 0, "{CALL", 0, 5);
    try (PreparedStatement s = prepare(c, text)) {
      int[] inputs = new int[0], outputs = new int[0];
      for (int marker = r.int16(); marker != MARK_END; marker = r.int16()) {
        int[] t = types(r, r.int16());
        if (marker == MARK_INPUTS) {
          inputs = t;
          bindInputs(r, s, t);
        } else if (marker == MARK_OUTPUTS) {
          outputs = t;
          for (int i = 0; i < t.length; ++i)
            if (r.int8() == 0) readValue(r, t[i], false);
        }
      }
      Object[] values = new Object[outputs.length];
      int count;
      if (callable && outputs.length > 0) {
        CallableStatement cs = (CallableStatement) s;
        for (int i = 0; i < outputs.length; ++i) cs.registerOutParameter(inputs.length + i + 1, sqlType(outputs[i]));
        cs.execute();
        for (int i = 0; i < outputs.length; ++i) values[i] = outParameter(cs, inputs.length + i + 1, outputs[i]);
        count = 1;
      } else if (outputs.length > 0) {
        try (ResultSet rs = s.executeQuery()) {
          count = rs.next() ? 1 : 0;
          for (int i = 0; i < outputs.length && count == 1; ++i) values[i] = column(rs, i + 1, outputs[i]);
        }
      } else {
        count = s.execute() ? 0 : Math.max(0, s.getUpdateCount());
      }
      Message m = Message.status(0, count);
      if (outputs.length > 0) {
        m.putInt16(MARK_OUTPUTS);
        m.putInt16(outputs.length);
        for (int t : outputs) m.putInt16(t);
        for (int i = 0; i < outputs.length; ++i) writeValue(m, outputs[i], values[i]);
      }
      return m;
    }
  }

  // 18: int16 cursor, text: run as a plain statement.
  Message createProcedure(Connection c, Request r) throws SQLException {
    r.int16();
    String text = r.text();
    try (Statement s = c.createStatement()) {
      s.execute(text);
    }
    return Message.status(0, 0);
  }

  // 26: int16 cursor, text the procedure name -> int16 0, int16 n, n
  // directions (1 input) from the driver's procedure columns.
  Message describe(Connection c, Request r) throws SQLException {
    r.int16();
    String name = r.text();
    DatabaseMetaData md = c.getMetaData();
    List<Integer> directions = columns(md, name);
    if (directions.isEmpty() && !name.equals(name.toLowerCase(java.util.Locale.ROOT)))
      directions = columns(md, name.toLowerCase(java.util.Locale.ROOT));
    Message m = new Message();
    m.putInt16(0);
    m.putInt16(directions.size());
    for (int d : directions) m.putInt16(d);
    return m;
  }

  private static List<Integer> columns(DatabaseMetaData md, String name) throws SQLException {
    List<Integer> out = new ArrayList<>();
    try (ResultSet rs = md.getProcedureColumns(null, null, name, null)) {
      while (rs.next()) {
        int kind = rs.getInt("COLUMN_TYPE");
        out.add(kind == DatabaseMetaData.procedureColumnIn ? PROCEDURE_IN : kind);
      }
    }
    return out;
  }

  void closeAll() {
    for (Cursor k : cursors.values()) closeQuietly(k);
    cursors.clear();
  }
}
