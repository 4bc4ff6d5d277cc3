// Helpers shared by the DBF tests: a temporary folder and whole-file I/O.
#pragma once

#include <cstdint>
#include <string>

// A fresh folder under the system's temporary folder, removed with its
// content at the end of the test.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// Little-endian numbers inside a byte string.
uint32_t le16_at(const std::string& bytes, std::size_t offset);
uint32_t le32_at(const std::string& bytes, std::size_t offset);
std::string le16_bytes(uint32_t v);
std::string le32_bytes(uint32_t v);
