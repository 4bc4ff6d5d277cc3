#include "testing/stand_in.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tk/system.h"

namespace {

// The script a setup or run hands the tool, kept in the services' folder.
constexpr char kScriptFile[] = "script.sql";

std::string command_line(const std::vector<std::string>& args) {
  std::string line = "oraemu";
  for (const std::string& a : args) line += " " + a;
  return line;
}

std::string written_script(const std::string& home, const std::string& sql) {
  const std::string script = home + "/" + kScriptFile;
  write_file(script, sql);
  return script;
}

// A fatal failure of the running test, as an ASSERT gives: when the
// service a test set up is missing, a fixture's test body is not run.
void fail_test(const std::string& what) { FAIL() << what; }

}  // namespace

run_result run_oraemu_tool(const std::string& home, const std::vector<std::string>& args) {
  std::vector<std::string> all{"--home", home};
  all.insert(all.end(), args.begin(), args.end());
  return run_program(required_env("ORAEMU_TOOL"), all);
}

int oraemu_tool(const std::string& home, const std::vector<std::string>& args) {
  const run_result r = run_oraemu_tool(home, args);
  if (r.status != 0)
    fail_test(command_line(args) + " failed with status " + std::to_string(r.status) + ": " + r.err + r.out);
  return r.status;
}

int oraemu_tool(const std::vector<std::string>& args) { return oraemu_tool(required_env("ORAEMU_HOME"), args); }

int setup_service(const std::string& home, const std::string& service, const std::string& user,
                  const std::string& password, const std::string& sql) {
  return oraemu_tool(home, {"setup", service, user, password, written_script(home, sql)});
}

int make_service(const std::string& service, const std::string& user, const std::string& password,
                 const std::string& sql) {
  return setup_service(required_env("ORAEMU_HOME"), service, user, password, sql);
}

int run_service_sql(const std::string& home, const std::string& service, const std::string& user,
                    const std::string& sql) {
  return oraemu_tool(home, {"run", service, user, written_script(home, sql)});
}

service_home::service_home() { tk_set_environment("ORAEMU_HOME", path()); }

int service_home::tool(const std::vector<std::string>& args, std::string* out, std::string* err) const {
  const run_result r = run_oraemu_tool(path(), args);
  if (out) *out = r.out;
  if (err) *err = r.err;
  return r.status;
}

int service_home::checked_tool(const std::vector<std::string>& args) const { return oraemu_tool(path(), args); }

int service_home::setup(const std::string& service, const std::string& user, const std::string& password,
                        const std::string& sql) const {
  return setup_service(path(), service, user, password, sql);
}

int service_home::run(const std::string& service, const std::string& user, const std::string& sql) const {
  return run_service_sql(path(), service, user, sql);
}
