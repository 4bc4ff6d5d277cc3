#include "ora/tests/test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ora_test {

service_home::service_home() {
  std::string base = std::filesystem::temp_directory_path().string() + "/ora-test-XXXXXX";
  if (!mkdtemp(base.data())) std::abort();
  m_dir = base;
  setenv("ORAEMU_HOME", m_dir.c_str(), 1);
}

service_home::~service_home() {
  std::error_code ec;
  std::filesystem::remove_all(m_dir, ec);
}

void service_home::tool(const std::vector<std::string>& args) const {
  const char* exe = std::getenv("ORAEMU_TOOL");
  ASSERT_NE(exe, nullptr) << "ORAEMU_TOOL is not set";
  const std::string err_file = m_dir + "/tool.err";
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(err_file.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(126);
    std::vector<char*> argv;
    std::string home_flag = "--home";
    argv.push_back(const_cast<char*>(exe));
    argv.push_back(home_flag.data());
    argv.push_back(const_cast<char*>(m_dir.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(err_file);
  std::stringstream err;
  err << in.rdbuf();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "oraemu " << args[0] << ": " << err.str();
}

void service_home::setup(const std::string& service, const std::string& user,
                         const std::string& password, const std::string& script) const {
  const std::string file = m_dir + "/setup.sql";
  std::ofstream(file) << script;
  tool({"setup", service, user, password, file});
}

void service_home::run(const std::string& service, const std::string& user,
                       const std::string& script) const {
  const std::string file = m_dir + "/run.sql";
  std::ofstream(file) << script;
  tool({"run", service, user, file});
}

scoped_env::scoped_env(const char* name, const char* value) : m_name(name) {
  const char* old = std::getenv(name);
  m_had = old != nullptr;
  if (old) m_old = old;
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

scoped_env::~scoped_env() {
  if (m_had) {
    setenv(m_name.c_str(), m_old.c_str(), 1);
  } else {
    unsetenv(m_name.c_str());
  }
}

std::vector<std::vector<std::string>> read_rows(udb_table& table) {
  std::vector<std::vector<std::string>> rows;
  table.first();
  while (table.fetch_row()) {
    udb_record* record = table.get_item();
    if (!record) break;
    std::vector<std::string> row;
    for (std::size_t i = 0; i < record->size(); ++i) {
      const udb_field& f = (*record)[i];
      row.push_back(f.vt() == ole_variant::vt_empty ? "<null>" : f.to_string());
    }
    rows.push_back(std::move(row));
    table.next();
  }
  return rows;
}

}  // namespace ora_test
