// Services of the OCI stand-in, made for tests with the stand-in's own tool
// (the program ORAEMU_TOOL names) as its users make them: a service and a
// user created, then a SQL script run as that user. A refusal of the tool
// is a fatal failure of the running test, with what the tool said; the
// helpers answer the tool's exit status as well, for tests that assert on
// it.
#pragma once

#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/programs.h"

// Runs the stand-in's tool on the services of the folder `home` and answers
// what it did, judging nothing.
run_result run_oraemu_tool(const std::string& home, const std::vector<std::string>& args);

// The same, but an exit status other than 0 fails the running test.
int oraemu_tool(const std::string& home, const std::vector<std::string>& args);
// On the folder ORAEMU_HOME names.
int oraemu_tool(const std::vector<std::string>& args);

// Creates the service and the user when missing, then runs `sql` as that
// user. The script is written into `home` first.
int setup_service(const std::string& home, const std::string& service, const std::string& user,
                  const std::string& password, const std::string& sql);
// The same in the folder ORAEMU_HOME names.
int make_service(const std::string& service, const std::string& user, const std::string& password,
                 const std::string& sql);
// Runs more SQL on an existing service as the user.
int run_service_sql(const std::string& home, const std::string& service, const std::string& user,
                    const std::string& sql);

// A temporary folder of services that ORAEMU_HOME names from its making on,
// so the stand-in loaded by the test program finds them.
class service_home {
 public:
  service_home();
  service_home(const service_home&) = delete;
  service_home& operator=(const service_home&) = delete;

  const std::string& path() const { return m_dir.path(); }
  std::string file(const std::string& name) const { return m_dir.file(name); }

  // Runs the tool on this home and answers its exit status, its standard
  // output and error in *out and *err when asked; judges nothing.
  int tool(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) const;
  // Runs the tool on this home; an exit status other than 0 fails the test.
  int checked_tool(const std::vector<std::string>& args) const;
  int setup(const std::string& service, const std::string& user, const std::string& password,
            const std::string& sql) const;
  int run(const std::string& service, const std::string& user, const std::string& sql) const;

 private:
  temp_dir m_dir;
};
