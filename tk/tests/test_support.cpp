#include "test_support.h"

#include "tk/trace_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

temp_dir::temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "tk_test_XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
  chmod(m_path.c_str(), 0777);
}

temp_dir::~temp_dir() {
  std::error_code ec;
  fs::remove_all(m_path, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& content) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  chmod(path.c_str(), 0666);  // writable for the unprivileged guard too
}

bool file_exists(const std::string& path) { return fs::is_regular_file(path); }
bool dir_exists(const std::string& path) { return fs::is_directory(path); }

unprivileged::unprivileged() {
  if (geteuid() == 0) {
    if (seteuid(65534) != 0) throw std::runtime_error("seteuid(nobody) failed");
    m_dropped = true;
  }
}

unprivileged::~unprivileged() {
  if (m_dropped && seteuid(0) != 0) std::abort();
}

std::string cwd() { return fs::current_path().string(); }

trace_capture::trace_capture(int threshold)
    : m_file(m_dir / "trace.log"),
      m_sink(std::make_unique<tk_trace_log>(m_file, true, threshold, false)) {}

trace_capture::~trace_capture() = default;

bool trace_capture::contains(const std::string& line) const {
  return ("\r\n" + text()).find("\r\n" + line + "\r\n") != std::string::npos;
}

void PrintTo(const raised& r, std::ostream* os) { *os << "{\"" << r.message << "\", level " << r.level << "}"; }
