#include "dbf/tests/test_support.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

temp_dir::temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwell-dbf-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

temp_dir::~temp_dir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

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
