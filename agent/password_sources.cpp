#include "agent/password_sources.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tk/system.h"

namespace {

constexpr std::string_view password_prefix = "--oraclp=";

// Writes zero bytes through a volatile pointer, so the stores stay even
// when the memory is never read again.
void zero_bytes(char* data, std::size_t size) {
  volatile char* p = data;
  for (std::size_t i = 0; i < size; ++i) p[i] = '\0';
}

}  // namespace

void conceal_password_arguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    if (arg == nullptr || std::strncmp(arg, password_prefix.data(), password_prefix.size()) != 0)
      continue;
    char* value = arg + password_prefix.size();
    zero_bytes(value, std::strlen(value));
  }
}

const std::string& take_password_variable() {
  static std::string password;
  static bool taken = false;
  if (taken) return password;
  taken = true;
#ifdef _WIN32
  // Windows shows a process's environment to no other user; the variable
  // only has to leave it, so that no child process inherits it. (The C
  // runtime frees its "NAME=value" text on removal: nothing to overwrite.)
  const std::optional<std::string> found = tk_environment(password_variable);
  if (!found) return password;
  password = *found;
  tk_set_environment(password_variable, std::nullopt);
  return password;
#else
  char* value = std::getenv(password_variable);
  if (value == nullptr) return password;
  password = value;
  // The C library answers a pointer into the environment's own "NAME=value"
  // text. Once the variable is removed from the environment (so that no
  // child process inherits it), that whole text is overwritten, since the
  // system still shows the process's first environment block to others of
  // its user (/proc/PID/environ).
  char* entry = value - (std::strlen(password_variable) + 1);
  const std::size_t entry_size = std::strlen(entry);
  unsetenv(password_variable);
  zero_bytes(entry, entry_size);
  return password;
#endif
}

std::string read_password_line(std::FILE* in) {
  std::string line;
  // Room for any usual password at once: growing would leave copies of its
  // first characters behind in released memory.
  constexpr std::size_t usual_length = 256;
  line.reserve(usual_length);
  int c;
  while ((c = std::getc(in)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void wipe_secret(std::string& secret) {
  zero_bytes(secret.data(), secret.size());
  secret.clear();
}
