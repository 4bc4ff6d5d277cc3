#include "oraemu/bytes.h"

namespace oraemu {

namespace {
const char kHex[] = "0123456789ABCDEF";

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void hex_upper(const unsigned char* p, size_t n, char* out) {
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kHex[p[i] >> 4];
    out[2 * i + 1] = kHex[p[i] & 15];
  }
}

std::string hex_upper(const unsigned char* p, size_t n) {
  std::string s(2 * n, '\0');
  hex_upper(p, n, s.data());
  return s;
}

bool hex_decode(std::string_view hex, std::string& out) {
  out.clear();
  out.reserve(hex.size() / 2 + 1);
  size_t i = 0;
  if (hex.size() % 2 == 1) {
    int v = nibble(hex[0]);
    if (v < 0) return false;
    out += static_cast<char>(v);
    i = 1;
  }
  for (; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

}  // namespace oraemu
