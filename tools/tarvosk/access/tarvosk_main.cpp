// tarvosk, vakrun's server access program for JDBC servers: started by
// vakrun for one connection with its queue id (twice), the cursor count and
// the shared segment's id, it runs each operation with the gateway's JDBC
// back end (the Java server-access module tarvosk.jar) on the shared arena.
#include "sqlgateway/calllevel/cpi_shared.h"
#include "sqlgateway/jdbc/jdb_backend.h"

int main(int argc, char **argv) {
  JDBInstallBackEnd();
  return CPIServeProgram(argc, argv, CPI_JDBC_SERVER);
}
