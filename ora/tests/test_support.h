// Test support for the Oracle source: a folder of stand-in services made
// with the real oraemu tool, and a logged-on session over them. The client
// library is the stand-in, loaded by name through TARNWELL_OCI_LIBRARY as a
// user's machine loads the real one.
#ifndef TARNWELL_ORA_TESTS_TEST_SUPPORT_H
#define TARNWELL_ORA_TESTS_TEST_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "ora/catalog.h"
#include "ora/session.h"

namespace ora_test {

// A temporary ORAEMU_HOME, removed with the object.
class service_home {
 public:
  service_home();
  ~service_home();
  service_home(const service_home&) = delete;
  service_home& operator=(const service_home&) = delete;

  const std::string& path() const { return m_dir; }
  // Runs the oraemu tool on this home; the test fails when it exits non-zero.
  void tool(const std::vector<std::string>& args) const;
  // Creates the service and the user when missing, then runs the script.
  void setup(const std::string& service, const std::string& user, const std::string& password,
             const std::string& script) const;
  // Runs more SQL on an existing service as the user.
  void run(const std::string& service, const std::string& user, const std::string& script) const;

 private:
  std::string m_dir;
};

// Sets an environment variable for the life of the object, then restores it.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value);
  ~scoped_env();

 private:
  std::string m_name;
  std::string m_old;
  bool m_had;
};

// The text of every field of every remaining row of a table, NULLs as "<null>".
std::vector<std::vector<std::string>> read_rows(udb_table& table);

}  // namespace ora_test

#endif
