// The agent's table-list reader (process_tab_file) over arbitrary files.
//
// The input is written to a file as it is and read back as a table list.
// The list must be the file's lines in order, each without its line end
// (a "\n", or a "\r\n" written elsewhere), ended at a zero byte, cut to
// 254 characters, empty lines left out, and every other byte kept as it is. Reading must end on
// every input (the fuzzer's timeout catches a stall), and nothing may crash
// or trip a sanitizer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/options.h"
#include "engine/error_handler.h"
#include "engine/error_presenter.h"
#include "engine/converter.h"
#include "ora/session.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

class failing_presenter : public error_presenter {
 public:
  bool serious_error_ends_process() const override { return true; }
  void show_internal_error(const std::string&) override { std::abort(); }
  void show_serious_error(const std::string&) override { std::abort(); }
  bool show_recoverable_error(const std::string&, bool&) override { std::abort(); }
  [[noreturn]] void end_process(int) override { std::abort(); }
};

std::string g_dir, g_file;

void remove_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(g_dir, ignored);
}

std::vector<std::string> expected_names(const uint8_t* data, std::size_t size) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= size) {
    std::size_t end = start;
    while (end < size && data[end] != '\n') ++end;
    std::string line(reinterpret_cast<const char*>(data) + start, end - start);
    const std::size_t nul = line.find('\0');  // a name ends at a zero byte
    if (nul != std::string::npos) line.resize(nul);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 254) line.resize(254);
    if (!line.empty()) names.push_back(line);
    start = end + 1;
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // exit_with_message asks the driver whether it is silent: it must exist.
  static failing_presenter presenter;
  static error_handler handler(oracle_error_count, oracle_error_table, presenter);
  static tarnwell_convertor driver(program_kind::agent);
  char pattern[] = "/tmp/fuzz_tab_file-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  g_dir = pattern;
  g_file = g_dir + "/tables.txt";
  std::atexit(remove_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(g_file.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  require(process_tab_file(g_file) == expected_names(data, size));
  return 0;
}
