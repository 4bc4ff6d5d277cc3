#include "testing/files.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tk/system.h"

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
constexpr mode_t kEveryoneMayEnter = 0777;
constexpr mode_t kEveryoneMayWrite = 0666;
#endif

}  // namespace

fs::path path_of(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string text_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

temp_dir::temp_dir() {
#ifdef _WIN32
  // No mkdtemp: a name made of the process, a count and the clock, taken
  // by the one call that fails when it exists.
  static std::atomic<unsigned> count{0};
  for (int attempt = 0;; ++attempt) {
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    const fs::path candidate = fs::temp_directory_path() / ("tarnwell-test-" + std::to_string(GetCurrentProcessId()) +
                                                            "-" + std::to_string(count++) + "-" +
                                                            std::to_string(tick % 1000000));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      m_path = text_of(candidate);
      return;
    }
    if (attempt > 100) throw std::runtime_error("cannot make a temporary folder");
  }
#else
  std::string pattern = (fs::temp_directory_path() / "tarnwell-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
  chmod(m_path.c_str(), kEveryoneMayEnter);
#endif
}

temp_dir::~temp_dir() {
  std::error_code ec;
  fs::remove_all(path_of(m_path), ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path_of(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& content) {
  {
    std::ofstream out(path_of(path), std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
#ifndef _WIN32
  chmod(path.c_str(), kEveryoneMayWrite);
#endif
}

bool file_exists(const std::string& path) { return fs::is_regular_file(path_of(path)); }

bool dir_exists(const std::string& path) { return fs::is_directory(path_of(path)); }

int make_folder(const std::string& path, unsigned mode) {
#ifdef _WIN32
  (void)mode;
  return CreateDirectoryW(tk_to_wide(path).c_str(), nullptr) ? 0 : -1;
#else
  return mkdir(path.c_str(), static_cast<mode_t>(mode));
#endif
}

void set_env(const std::string& name, const char* value) {
  tk_set_environment(name, value ? std::optional<std::string>(value) : std::nullopt);
}

scoped_env::scoped_env(const char* name, const char* value) : m_name(name) {
  const std::optional<std::string> old = tk_environment(name);
  m_had = old.has_value();
  if (old) m_old = *old;
  tk_set_environment(name, value ? std::optional<std::string>(value) : std::nullopt);
}

scoped_env::~scoped_env() {
  tk_set_environment(m_name, m_had ? std::optional<std::string>(m_old) : std::nullopt);
}

std::string required_env(const char* name) {
  const std::string value = tk_environment(name).value_or(std::string());
  if (value.empty()) throw std::runtime_error(std::string("environment variable ") + name + " is not set");
  return value;
}
