// Test support for the Oracle source. Services come from the shared
// stand-in helpers (made with the real oraemu tool); the client library is
// the stand-in, loaded by name through TARNWELL_OCI_LIBRARY as a user's
// machine loads the real one.
#ifndef TARNWELL_ORA_TESTS_TEST_SUPPORT_H
#define TARNWELL_ORA_TESTS_TEST_SUPPORT_H

#include <string>
#include <vector>

#include "ora/catalog.h"
#include "ora/session.h"
#include "testing/files.h"
#include "testing/stand_in.h"

namespace ora_test {

// The text of every field of every remaining row of a table, NULLs as "<null>".
std::vector<std::vector<std::string>> read_rows(udb_table& table);

}  // namespace ora_test

#endif
