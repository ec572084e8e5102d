// The JDBC server-access module: started by the agent with the port on its
// command line and a token line on its standard input, it connects to the
// agent on 127.0.0.1, greets with the token and serves the agent's requests
// over JDBC (int32 total length, int16 opcode, big-endian fields).
//
//   status reply: int16 code, int32 row count; code != 0: int16 n state,
//                 int16 n message (the driver's vendor code, 1 when 0)
//   greeting:     int16 0, int32 0, int16 32, the token
//   2  disconnect (no reply)      3  connect: int16 cursor, six texts
//   13 begin, 15 rollback (int16 connection; no reply)
//   14 commit (int16 connection; status reply)
//   27 session value (int16; 1 traces each request on standard error: one
//      line "tarvosk: <opcode> <request>" after it is served, never with
//      the password)
//   5-7, 9-12, 18, 26 the statements (see Statements); a server's refusal
//      is answered with an error reply
package vak.tarvosk;

import java.io.BufferedReader;
import java.io.DataInputStream;
import java.io.EOFException;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.Socket;
import java.nio.charset.StandardCharsets;
import java.sql.SQLException;

public final class ServerAccess {
  static final int OP_DISCONNECT = 2;
  static final int OP_CONNECT = 3;
  static final int OP_BEGIN = 13;
  static final int OP_COMMIT = 14;
  static final int OP_ROLLBACK = 15;
  static final int OP_SESSION_VALUE = 27;
  static final int OP_PREPARE = 5, OP_OPEN = 6, OP_FETCH = 7, OP_RELEASE = 9, OP_FETCH_KEY = 10;
  static final int OP_EXECUTE = 11, OP_EXEC_IMMEDIATE = 12, OP_CREATE_PROCEDURE = 18, OP_DESCRIBE = 26;
  static final int MAX_MESSAGE = 64 * 1024 * 1024;

  private final DataInputStream in;
  private final OutputStream out;
  private final Session session = new Session();
  private final Statements statements = new Statements();
  private boolean trace;
  // What the request being served was, for the trace.
  private String traced;

  ServerAccess(Socket socket) throws IOException {
    in = new DataInputStream(socket.getInputStream());
    out = socket.getOutputStream();
  }

  public static void main(String[] args) throws IOException {
    if (args.length != 1) {
      System.err.println("usage: ServerAccess port");
      System.exit(2);
    }
    int port = Integer.parseInt(args[0]);
    String token = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.US_ASCII)).readLine();
    if (token == null) {
      System.err.println("no token on standard input");
      System.exit(2);
    }
    try (Socket socket = new Socket(InetAddress.getLoopbackAddress(), port)) {
      ServerAccess module = new ServerAccess(socket);
      Message greeting = Message.status(0, 0);
      greeting.putText(token);
      module.send(greeting);
      module.serve();
    } finally {
      // the session ends with the agent's connection
    }
  }

  void send(Message m) throws IOException {
    out.write(m.bytes());
    out.flush();
  }

  void serve() throws IOException {
    while (true) {
      Request r;
      try {
        int length = in.readInt();
        if (length < 6 || length > MAX_MESSAGE) throw new IOException("bad message length " + length);
        byte[] body = new byte[length - 4];
        in.readFully(body);
        r = new Request(body);
      } catch (EOFException e) {
        statements.closeAll();
        session.close();
        return;
      }
      int op = r.int16();
      if (op == OP_DISCONNECT) {
        if (trace) System.err.println("tarvosk: " + op + " disconnect");
        statements.closeAll();
        session.close();
        return;
      }
      traced = "request";
      Message reply = handle(op, r);
      if (trace) System.err.println("tarvosk: " + op + " " + traced);
      if (reply != null) send(reply);
    }
  }

  static String statementName(int op) {
    switch (op) {
      case OP_PREPARE: return "prepare";
      case OP_OPEN: return "open";
      case OP_FETCH: return "fetch";
      case OP_RELEASE: return "release";
      case OP_FETCH_KEY: return "keyed fetch";
      case OP_EXECUTE: return "execute";
      case OP_EXEC_IMMEDIATE: return "execute immediate";
      case OP_CREATE_PROCEDURE: return "create procedure";
      default: return "describe";
    }
  }

  // A statement request; a refusal of the server is kept for the commit.
  Message statement(int op, Request r) throws SQLException {
    java.sql.Connection c = session.connection();
    if (c == null) throw new SQLException("Not connected.", Session.STATE_NO_CONNECTION);
    traced = statementName(op) + " cursor " + r.peek16();
    try {
      switch (op) {
        case OP_PREPARE: return statements.prepare(c, r);
        case OP_OPEN: return statements.open(r);
        case OP_FETCH: return statements.fetch(r);
        case OP_RELEASE: return statements.release(r);
        case OP_FETCH_KEY: return statements.fetchKey(r);
        case OP_EXECUTE: return statements.execute(r);
        case OP_EXEC_IMMEDIATE: return statements.execImmediate(c, r);
        case OP_CREATE_PROCEDURE: return statements.createProcedure(c, r);
        default: return statements.describe(c, r);
      }
    } catch (SQLException e) {
      session.refused(e);
      throw e;
    }
  }

  // The reply to one request, null for the requests without one.
  Message handle(int op, Request r) {
    try {
      switch (op) {
        case OP_CONNECT: {
          r.int16();  // cursor number
          String database = r.text(), product = r.text(), user = r.text();
          String password = r.text(), service = r.text(), host = r.text();
          traced = "connect database " + database + " product " + product + " user " + user + " service "
              + service + " host " + host;
          session.connect(database, product, user, password, service, host);
          return Message.status(0, 1);
        }
        case OP_BEGIN:
          traced = "begin connection " + r.int16();
          return null;
        case OP_ROLLBACK:
          traced = "rollback connection " + r.int16();
          try {
            session.rollback();
          } catch (SQLException e) {
            System.err.println("rollback: " + e.getMessage());
          }
          return null;
        case OP_COMMIT:
          traced = "commit connection " + r.int16();
          session.commit();
          return Message.status(0, 0);
        case OP_SESSION_VALUE: {
          int value = r.int16();
          trace = value == 1;
          traced = "session value " + value;
          return null;
        }
        case OP_PREPARE:
        case OP_OPEN:
        case OP_FETCH:
        case OP_RELEASE:
        case OP_FETCH_KEY:
        case OP_EXECUTE:
        case OP_EXEC_IMMEDIATE:
        case OP_CREATE_PROCEDURE:
        case OP_DESCRIBE:
          return statement(op, r);
        default:
          traced = "unknown request";
          return Message.error(1, "HY000", "Unknown request " + op + ".");
      }
    } catch (SQLException e) {
      int code = e.getErrorCode() == 0 ? 1 : e.getErrorCode();
      String state = e.getSQLState() == null ? "" : e.getSQLState();
      return Message.error(code, state, String.valueOf(e.getMessage()));
    } catch (IllegalArgumentException e) {
      return Message.error(1, "HY000", "Request " + op + " is not well formed.");
    }
  }
}
