// The JDBC connection of one module: the product's driver and URL built from
// checked parts, the user and password as connection properties, and the
// commit mode (auto-commit off for postgres and oracle, on for the others);
// on postgres a refused statement is undone alone (a savepoint before each).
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

  // A product the module knows: its driver class and URL form. The URL is
  // the prefix, the host, ":", the service and, when the product names the
  // database in its URL, the separator and the percent-encoded database;
  // otherwise the database goes as the connection property databaseName.
  private static final class Product {
    final String name, driver, prefix, separator;
    final boolean manualCommit;

    Product(String name, String driver, String prefix, String separator, boolean manualCommit) {
      this.name = name;
      this.driver = driver;
      this.prefix = prefix;
      this.separator = separator;
      this.manualCommit = manualCommit;
    }
  }

  private static final Product[] PRODUCTS = {
    new Product("postgres", "org.postgresql.Driver", "jdbc:postgresql://", "/", true),
    new Product("oracle", "oracle.jdbc.OracleDriver", "jdbc:oracle:thin:@//", "/", true),
    new Product("sqlserver", "com.microsoft.sqlserver.jdbc.SQLServerDriver", "jdbc:sqlserver://", null, false),
    new Product("mysql", "com.mysql.cj.jdbc.Driver", "jdbc:mysql://", "/", false),
    new Product("ibmdb2", "com.ibm.db2.jcc.DB2Driver", "jdbc:db2://", "/", false),
  };

  private Connection connection;
  private boolean autoCommit;
  private SQLException refusal;
  private boolean keepsTransaction;

  // 1 when a connection of the product commits each statement itself, else 0.
  static int autoCommitFor(String product) {
    Product p = find(product);
    return p == null || !p.manualCommit ? 1 : 0;
  }

  private static Product find(String product) {
    String kind = product.toLowerCase(Locale.ROOT);
    for (Product p : PRODUCTS)
      if (p.name.equals(kind)) return p;
    return null;
  }

  void connect(String database, String product, String user, String password, String service, String host)
      throws SQLException {
    Product p = find(product);
    if (p == null)
      throw new SQLException("No JDBC driver for the product \"" + product + "\" (driver: none known).",
          STATE_NO_CONNECTION);
    try {
      Class.forName(p.driver);
    } catch (ClassNotFoundException e) {
      throw new SQLException("No JDBC driver for the product \"" + product + "\" (driver: " + p.driver
          + " is missing).", STATE_NO_CONNECTION);
    }
    if (!HOST.matcher(host).matches()) throw new SQLException("The host name is not valid.", STATE_NO_CONNECTION);
    if (!SERVICE.matcher(service).matches()) throw new SQLException("The service is not a port number.", STATE_NO_CONNECTION);
    Properties props = new Properties();
    props.setProperty("user", user);
    props.setProperty("password", password);
    // Texts bound to parameters take the type of their column (a date, a number).
    if (p.name.equals("postgres")) props.setProperty("stringtype", "unspecified");
    // A statement the server refuses (a duplicate key) is undone alone, as
    // on the other servers: the driver takes a savepoint before each one,
    // and the transaction goes on with the statement's other rows.
    keepsTransaction = p.name.equals("postgres");
    if (keepsTransaction) props.setProperty("autosave", "always");
    String url = p.prefix + host + ":" + service;
    if (p.separator != null) url += p.separator + URLEncoder.encode(database, StandardCharsets.UTF_8).replace("+", "%20");
    else props.setProperty("databaseName", database);
    connection = DriverManager.getConnection(url, props);
    autoCommit = autoCommitFor(product) == 1;
    connection.setAutoCommit(autoCommit);
  }

  boolean autoCommit() {
    return autoCommit;
  }

  Connection connection() {
    return connection;
  }

  // A statement of the transaction was refused; unless the connection undid
  // that statement alone, the server has rolled the transaction back, so
  // its commit must not be reported as done.
  void refused(SQLException e) {
    if (refusal == null && connection != null && !autoCommit && !keepsTransaction) refusal = e;
  }

  void commit() throws SQLException {
    SQLException e = refusal;
    refusal = null;
    if (e != null) {
      rollback();
      throw new SQLException("The transaction was rolled back: the server refused a statement in it ("
          + e.getMessage() + ").", "40000", e.getErrorCode());
    }
    if (connection != null && !connection.getAutoCommit()) connection.commit();
  }

  void rollback() throws SQLException {
    refusal = null;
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
