// Opens a DBF table with its memo file and reads every record.
//
// Input: two bytes (little-endian) give the length of the table file; the
// table's bytes follow, and the rest is the memo file, written under every
// memo extension so that whichever memo kind the version byte names finds
// it. An empty rest means no memo file.
//
// A malformed file must end in dbf_exception; anything else (a crash, a
// sanitizer report, an internal assertion, another exception) is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbf/table_file.h"

namespace {

std::string g_dir;

void remove_dir() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

void write_all(const std::string& path, const uint8_t* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/fuzz_dbf_open-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  g_dir = pattern;
  std::atexit(remove_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t table_size = static_cast<std::size_t>(data[0] | data[1] << 8);
  data += 2;
  size -= 2;
  if (table_size > size) table_size = size;
  const std::string table = g_dir + "/t.dbf";
  write_all(table, data, table_size);
  for (const char* ext : {"dbt", "fpt", "dct", "smt"}) {
    const std::string memo = g_dir + "/t." + ext;
    if (size > table_size)
      write_all(memo, data + table_size, size - table_size);
    else
      unlink(memo.c_str());
  }

  try {
    dbf_recordset t(table, dbf_recordset::open_read);
    for (t.first(); t.fetch_row(); t.next()) {
      try {
        udb_record* r = t.get_item();
        for (std::size_t i = 0; r != nullptr && i < r->size(); ++i) (void)(*r)[i].to_string();
        (void)t.is_deleted();
      } catch (const dbf_exception&) {
        // One bad record (an unreadable memo); the next one may be fine.
      }
    }
  } catch (const dbf_exception&) {
  }
  return 0;
}
