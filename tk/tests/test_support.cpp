#include "test_support.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32

// Windows honours a file's read-only attribute for every user: there are no
// rights to drop.
unprivileged::unprivileged() = default;
unprivileged::~unprivileged() = default;

#else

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

#endif

std::string cwd() { return text_of(std::filesystem::current_path()); }

void PrintTo(const raised& r, std::ostream* os) { *os << "{\"" << r.message << "\", level " << r.level << "}"; }
