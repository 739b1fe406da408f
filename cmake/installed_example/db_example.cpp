// A program on the database reader built outside the project: it opens and
// frees an ODBC environment through the reader's driver-manager table, so it
// links the reader and the ODBC driver manager.
#include <iostream>

#include "db/odbc_api.h"

int main() {
    const OdbcApi& api = DriverManagerApi();
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(api.AllocEnv(&environment))) {
        std::cerr << "no ODBC environment\n";
        return 1;
    }
    api.FreeEnv(environment);
    return 0;
}
