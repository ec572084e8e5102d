// The JDBC connection of one module: the URL built from checked parts, the
// user and password as connection properties, and the commit mode.
package vak.tarvosk;

import java.net.URLEncoder;
import java.nio.charset.StandardCharsets;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.SQLException;
import java.util.Locale;
import java.util.Properties;
import java.util.regex.Pattern;

final class Session {
  private static final Pattern HOST = Pattern.compile("[A-Za-z0-9.-]+");
  private static final Pattern SERVICE = Pattern.compile("[0-9]{1,5}");
  static final String STATE_NO_CONNECTION = "08001";

  private Connection connection;

  void connect(String database, String product, String user, String password, String service, String host)
      throws SQLException {
    String kind = product.toLowerCase(Locale.ROOT);
    if (!kind.equals("postgres")) {
      String driver = kind.equals("oracle") ? "oracle.jdbc.OracleDriver"
          : kind.equals("sqlserver") ? "com.microsoft.sqlserver.jdbc.SQLServerDriver" : "none known";
      throw new SQLException("No JDBC driver for the product \"" + product + "\" (driver: " + driver + ").",
          STATE_NO_CONNECTION);
    }
    if (!HOST.matcher(host).matches()) throw new SQLException("The host name is not valid.", STATE_NO_CONNECTION);
    if (!SERVICE.matcher(service).matches()) throw new SQLException("The service is not a port number.", STATE_NO_CONNECTION);
    String url = "jdbc:postgresql://" + host + ":" + service + "/" + URLEncoder.encode(database, StandardCharsets.UTF_8).replace("+", "%20");
    Properties p = new Properties();
    p.setProperty("user", user);
    p.setProperty("password", password);
    try {
      Class.forName("org.postgresql.Driver");
    } catch (ClassNotFoundException e) {
      throw new SQLException("The JDBC driver org.postgresql.Driver is missing.", STATE_NO_CONNECTION);
    }
    connection = DriverManager.getConnection(url, p);
    connection.setAutoCommit(!(kind.equals("postgres") || kind.equals("oracle")));
  }

  void commit() throws SQLException {
    if (connection != null && !connection.getAutoCommit()) connection.commit();
  }

  void rollback() throws SQLException {
    if (connection != null && !connection.getAutoCommit()) connection.rollback();
  }

  void close() {
    if (connection == null) return;
    try {
      connection.close();
    } catch (SQLException e) {
      System.err.println("close: " + e.getMessage());
    }
    connection = null;
  }
}
