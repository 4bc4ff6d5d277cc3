#include "test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

unprivileged::unprivileged() {
  if (geteuid() == 0) {
    if (seteuid(kNobody) != 0) throw std::runtime_error("seteuid(nobody) failed");
    m_dropped = true;
  }
}

unprivileged::~unprivileged() {
  if (m_dropped && seteuid(0) != 0) std::abort();
}

std::string cwd() { return std::filesystem::current_path().string(); }

void PrintTo(const raised& r, std::ostream* os) { *os << "{\"" << r.message << "\", level " << r.level << "}"; }
