#include "dbf/folder_database.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "dbf/memo_file.h"
#include "dbf/file_lookup.h"
#include "dbf/table_file.h"
#include "dbf/name_validators.h"
#include "tk/byte_order.h"
#include "tk/exceptions.h"
#include "tk/random_access_file.h"
#include "tk/paths.h"
#include "tk/strings.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "dbf_db";

namespace {

bool ends_with_ext(const std::string& name, const char* ext) {
  const std::size_t n = std::char_traits<char>::length(ext);
  return name.size() >= n && tk_iequals(std::string_view(name).substr(name.size() - n), ext);
}

// Gives a file written under a passing name its own name, replacing any
// file of that name in one step.
void put_in_place(const std::string& part, const std::string& full) {
  std::error_code failed;
  std::filesystem::rename(part, full, failed);
  if (failed) throw tk_exception(tk_msg_write_failed, el_serious);
}

}  // namespace

dbf_database::dbf_database(const std::string& folder, uint32_t flags)
    : udb_database(folder, flags, false) {
  tk_trace(2, "dbf_database::ctor");
  TK_ASSERT_AT(tk_is_folder(folder), kLocation, 22);
  std::vector<std::string> files;
  tk_temp_chdir::find_files(folder + "/*.dbf", files);
  for (std::string& f : files) {
    // Folders named like tables are not tables.
    if (!tk_is_file_exist(folder + "/" + f, tk_access_read)) continue;
    if (ends_with_ext(f, ".dbf")) f.resize(f.size() - 4);
    table_names_.push_back(std::move(f));
  }
}

dbf_database::~dbf_database() { tk_trace(2, "dbf_database::dtor"); }

void dbf_database::check_table_name(const std::string& name) const {
  // Table names become file names in the folder: one that leaves it is a
  // programming error (the driver passes validated names).
  TK_ASSERT_AT(!name.empty() && name.find('/') == std::string::npos &&
                   name.find('\0') == std::string::npos && name != "." && name != "..",
               kLocation, 61);
}

std::string dbf_database::get_full_table_name(const std::string& name) const {
  tk_trace(1, "dbf_database::get_full_table_name(%s)", name.c_str());
  check_table_name(name);
  return dbf_resolve_file(name_, ends_with_ext(name, ".dbf") ? name : name + ".dbf");
}

void dbf_database::create_memo_file(const std::string& name) {
  tk_trace(1, "dbf_database::create_memo_file(%s)", name.c_str());
  check_table_name(name);
  const std::string full = name_ + "/" + (ends_with_ext(name, ".dbt") ? name : name + ".dbt");
  tk_trace(1, "Full memo file name: %s", full.c_str());
  // Written under a passing name, like a new table file, so the name only
  // ever shows a whole memo file.
  const std::string part = full + ".part";
  try {
    { old_memo_file memo(part, tk_file::mode_create); }
    put_in_place(part, full);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    throw;
  }
}

std::unique_ptr<udb_table> dbf_database::get_table(const std::string& name, int mode) {
  tk_trace(2, "dbf_database::get_table(%s)", name.c_str());
  const std::string full = get_full_table_name(name);
  TK_ASSERT_AT(tk_is_file_exist(full, tk_access_read), kLocation, 150);
  return std::make_unique<dbf_recordset>(full, mode);
}

bool dbf_database::delete_tab(const std::string& name) {
  tk_trace(1, "dbf_database::delete_tab(%s)", name.c_str());
  const std::string full = get_full_table_name(name);
  TK_ASSERT_AT(tk_is_file_exist(full, tk_access_read), kLocation, 124);
  if (std::remove(full.c_str()) != 0) throw tk_exception_ex(errno);
  remove_memo_files(full);
  return udb_database::delete_tab(name);
}

void dbf_database::discard_new_table(const std::string& name) {
  tk_trace(1, "dbf_database::discard_new_table(%s)", name.c_str());
  const std::string full = get_full_table_name(name);
  if (std::remove(full.c_str()) != 0 && errno != ENOENT) throw tk_exception_ex(errno);
  remove_memo_files(full);
}

void dbf_database::remove_memo_files(const std::string& full_table_name) {
  const std::string folder = dbf_folder_of(full_table_name);
  const std::string stem = dbf_stem_of(full_table_name);
  for (const char* ext : {"dbt", "fpt", "smt", "dct"}) {
    for (const std::string& f : dbf_matching_files(folder, stem + "." + ext))
      std::remove(f.c_str());  // companions that cannot go are left
  }
}

void dbf_database::delete_all_tables() {
  tk_trace(2, "dbf_database::delete_all_tables");
  const std::vector<std::string> names = table_names_;
  for (const std::string& n : names) delete_tab(n);
}

std::unique_ptr<udb_table> dbf_database::create_table(const std::string& name,
                                                      const udb_schema& schema,
                                                      const udb_indexes&) {
  tk_trace(1, "dbf_database::create_table(%s)", name.c_str());
  check_table_name(name);
  TK_ASSERT_AT((flags_ & flag_read_only) == 0, kLocation, 46);
  if (is_table_exist(name)) {
    TK_ASSERT_AT((flags_ & flag_merge) != 0, kLocation, 52);
    return get_table(name, dbf_recordset::open_append);
  }
  const std::string full = name_ + "/" + (ends_with_ext(name, ".dbf") ? name : name + ".dbf");

  const std::size_t n = schema.size();
  const uint64_t header_length = dbf_header_size + uint64_t{dbf_descriptor_size} * n + 1;
  uint8_t header[dbf_header_size] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  uint8_t* date = header + dbf_offset_date;
  date[0] = static_cast<uint8_t>(local.tm_year % 100);
  date[1] = static_cast<uint8_t>(local.tm_mon + 1);
  date[2] = static_cast<uint8_t>(local.tm_mday);

  // Build every descriptor before touching the disk, so that a table that
  // cannot be written leaves no file behind.
  dbf_fn_validator names(schema);
  std::vector<dbf_descriptor> descriptors;
  descriptors.reserve(n);
  bool has_memo = false;
  uint64_t record_length = 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::string field_name = schema[i].name;
    if (!names.is_acceptable(field_name)) {
      field_name = names.get_safe_name(field_name);
      names.add_name(field_name);
    }
    dbf_descriptor d = dbf_create_field(schema[i]);
    TK_ASSERT_AT(field_name.size() <= 10, kLocation, 151);
    std::copy(field_name.begin(), field_name.end(), d.begin());
    const char type = static_cast<char>(d[11]);
    if (type == 'M' || type == 'G' || type == 'P') {
      has_memo = true;
      record_length += 10;
    } else {
      record_length += dbf_get_size(d);
    }
    descriptors.push_back(d);
  }
  // Both lengths are 16-bit in the header.
  if (header_length > 0xFFFF || record_length > 0xFFFF)
    throw dbf_exception(dbf_msg_record_too_long);
  header[dbf_offset_version] = has_memo ? dbf_version_with_memo : dbf_version_plain;
  tk_put_le16(header + dbf_offset_header_length, static_cast<uint16_t>(header_length));
  tk_put_le16(header + dbf_offset_record_length, static_cast<uint16_t>(record_length));

  // The table file is written under a passing name and takes its own name
  // only once it is whole and its memo file exists: a full disk or a killed
  // process never leaves a table file that readers cannot open.
  const std::string part = full + ".part";
  try {
    {
      tk_memory_file file(part, tk_file::mode_create);
      file.set_size(static_cast<uint32_t>(header_length));
      file.put_at(0, header, sizeof header);
      for (std::size_t i = 0; i < n; ++i)
        file.put_at(static_cast<uint32_t>(dbf_header_size + dbf_descriptor_size * i),
                    descriptors[i].data(), dbf_descriptor_size);
      const uint8_t terminator = dbf_terminator;
      file.put_at(static_cast<uint32_t>(header_length - 1), &terminator, 1);
      file.flush();
    }
    if (has_memo) create_memo_file(name);
    put_in_place(part, full);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    throw;
  }
  return get_table(name, dbf_recordset::open_append);
}
