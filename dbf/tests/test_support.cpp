#include "dbf/tests/test_support.h"

uint32_t le16_at(const std::string& b, std::size_t o) {
  return uint32_t{static_cast<uint8_t>(b.at(o))} | uint32_t{static_cast<uint8_t>(b.at(o + 1))} << 8;
}

uint32_t le32_at(const std::string& b, std::size_t o) {
  return le16_at(b, o) | le16_at(b, o + 2) << 16;
}

std::string le16_bytes(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
}

std::string le32_bytes(uint32_t v) { return le16_bytes(v) + le16_bytes(v >> 16); }
