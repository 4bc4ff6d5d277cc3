#include "dbf/folder_database.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "dbf/memo_file.h"
#include "dbf/file_lookup.h"
#include "dbf/table_file.h"
#include "dbf/name_validators.h"
#include "tk/byte_order.h"
#include "tk/exceptions.h"
#include "tk/random_access_file.h"
#include "tk/paths.h"
#include "tk/strings.h"
#include "tk/system.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "dbf_db";

// A descriptor holds a field name of up to 10 bytes, then a zero.
constexpr std::size_t kFieldNameBytes = 10;

namespace {

bool ends_with_ext(const std::string& name, const char* ext) {
  const std::size_t n = std::char_traits<char>::length(ext);
  return name.size() >= n && tk_iequals(std::string_view(name).substr(name.size() - n), ext);
}

std::string with_ext(const std::string& name, const char* ext) {
  return ends_with_ext(name, ext) ? name : name + ext;
}

// Anything under the name, a dangling link included.
bool name_taken(const std::string& path) { return tk_name_taken(path); }

bool is_folder_entry(const std::string& path) { return tk_entry_of(path) == tk_entry_kind::folder; }

// Gives a file written under a passing name its own name, replacing any
// file of that name in one step.
void put_in_place(const std::string& part, const std::string& full) {
  if (!tk_replace_file(part, full)) throw tk_exception(tk_msg_write_failed, el_serious);
}

// Gives a new file written under a passing name its own name, unless that
// name is taken by then: false, and nothing replaced.
bool put_in_place_new(const std::string& part, const std::string& full) {
  switch (tk_move_new_file(part, full)) {
    case tk_move_result::moved:
      return true;
    case tk_move_result::name_taken:
      return false;
    case tk_move_result::failed:
      break;
  }
  tk_trace(2, "System error %d: %s", errno, std::strerror(errno));
  throw tk_exception(tk_msg_write_failed, el_serious);
}

}  // namespace

dbf_database::dbf_database(const std::string& folder, uint32_t flags)
    : udb_database(folder, flags, false) {
  tk_trace(2, "dbf_database::ctor");
  TK_ASSERT_AT(tk_is_folder(folder), kLocation, 22);
  std::vector<std::string> files;
  tk_temp_chdir::find_files(folder + "/*.dbf", files);
  for (std::string& f : files) {
    // Folders named like tables are not tables; a file the running user
    // cannot read is one, and is left as it is.
    if (is_folder_entry(folder + "/" + f)) continue;
    table_files_.push_back(f);
    if (ends_with_ext(f, ".dbf")) f.resize(f.size() - 4);
    table_names_.push_back(std::move(f));
  }
}

dbf_database::~dbf_database() { tk_trace(2, "dbf_database::dtor"); }

void dbf_database::check_table_name(const std::string& name) const {
  // Table names become file names in the folder: one that leaves it is a
  // programming error (the driver passes validated names).
  TK_ASSERT_AT(!name.empty() && name.find_first_of("/\\") == std::string::npos &&
                   name.find('\0') == std::string::npos && name != "." && name != "..",
               kLocation, 61);
}

std::string dbf_database::get_full_table_name(const std::string& name) const {
  tk_trace(1, "dbf_database::get_full_table_name(%s)", name.c_str());
  check_table_name(name);
  return dbf_resolve_file(name_, with_ext(name, ".dbf"));
}

void dbf_database::create_memo_file(const std::string& name) {
  tk_trace(1, "dbf_database::create_memo_file(%s)", name.c_str());
  check_table_name(name);
  const std::string full = name_ + "/" + with_ext(name, ".dbt");
  tk_trace(1, "Full memo file name: %s", full.c_str());
  // A memo file left without its table (a run ended between the two
  // renames) is ours to replace; one we cannot use is someone else's.
  if (name_taken(full) && !tk_is_file_exist(full, tk_access_read_write))
    throw tk_exception_ex(EACCES);
  // Written under a passing name, like a new table file, so the name only
  // ever shows a whole memo file.
  const std::string part = full + ".part";
  try {
    { old_memo_file memo(part, tk_file::mode_create); }
    put_in_place(part, full);
  } catch (...) {
    tk_remove_file(part);
    throw;
  }
}

std::unique_ptr<udb_table> dbf_database::get_table(const std::string& name, int mode) {
  tk_trace(2, "dbf_database::get_table(%s)", name.c_str());
  const std::string full = get_full_table_name(name);
  // One the running user cannot open fails there as any file does.
  TK_ASSERT_AT(name_taken(full), kLocation, 150);
  return std::make_unique<dbf_recordset>(full, mode);
}

std::unique_ptr<udb_table> dbf_database::open_for_append(const std::string& name) {
  std::unique_ptr<udb_table> table = get_table(name, dbf_recordset::open_append);
  // An existing table keeps the encoding it declares; one that declares
  // none is written as the program's text is, UTF-8.
  auto* file = static_cast<dbf_recordset*>(table.get());
  if (file->declared_encoding()) {
    file->set_encoding(*file->declared_encoding());
    tk_trace(3, "Table %s keeps its text encoding, %s", name.c_str(), file->declared_encoding()->name().c_str());
  } else {
    tk_trace(3, "Table %s declares no text encoding: its text is written as UTF-8", name.c_str());
  }
  return table;
}

namespace {
// The memo files of the table file `full`, found while the table file is
// still there to claim them from its case variants.
std::vector<std::string> own_companions(const std::string& full) {
  std::vector<std::string> companions;
  for (const char* ext : {"dbt", "fpt", "smt", "dct", "cpg"}) {
    for (std::string& f : dbf_companion_files(full, ext)) companions.push_back(std::move(f));
  }
  return companions;
}
}  // namespace

bool dbf_database::delete_tab(const std::string& name) {
  tk_trace(1, "dbf_database::delete_tab(%s)", name.c_str());
  const std::string full = get_full_table_name(name);
  TK_ASSERT_AT(name_taken(full), kLocation, 124);
  // A table the running user cannot even read is someone else's: the
  // folder letting us delete it does not make it ours to replace.
  if (!tk_is_file_exist(full, tk_access_read)) throw tk_exception_ex(EACCES);
  const std::vector<std::string> companions = own_companions(full);
  if (!tk_remove_file(full)) throw tk_exception_ex(errno);
  for (const std::string& f : companions) tk_remove_file(f);  // those that cannot go are left
  // Forget the file deleted, not a case variant that is still there.
  const std::string file = dbf_name_of(full);
  table_files_.erase(std::remove(table_files_.begin(), table_files_.end(), file), table_files_.end());
  // The base forgets the first name equal ignoring case: make that the
  // deleted file's own.
  const auto exact = std::find(table_names_.begin(), table_names_.end(), dbf_stem_of(full));
  const auto first = std::find_if(table_names_.begin(), table_names_.end(),
                                  [&](const std::string& t) { return tk_iequals(t, name); });
  if (exact != table_names_.end() && first != table_names_.end()) std::iter_swap(exact, first);
  return udb_database::delete_tab(name);
}

void dbf_database::delete_all_tables() {
  tk_trace(2, "dbf_database::delete_all_tables");
  // By file, not by name: "DEPT.dbf" and "DEPT.DBF" are two tables.
  std::string refused;
  std::vector<std::string> left;
  for (const std::string& file : table_files_) {
    const std::string full = name_ + "/" + file;
    const std::vector<std::string> companions = own_companions(full);
    if (!tk_remove_file(full)) {
      const int error = errno;
      refused += refused.empty() ? ": " : ", ";
      refused += file + " (" + std::strerror(error) + ")";
      left.push_back(file);
      continue;
    }
    for (const std::string& f : companions) tk_remove_file(f);
  }
  table_files_ = left;
  table_names_.clear();
  for (const std::string& file : left)
    table_names_.push_back(ends_with_ext(file, ".dbf") ? file.substr(0, file.size() - 4) : file);
  // A file error like any other: the run that wanted an empty folder ends.
  if (!refused.empty()) throw tk_exception(dbf_msg_cannot_delete + refused, el_serious);
}

std::unique_ptr<udb_table> dbf_database::create_table(const std::string& name,
                                                      const udb_schema& schema,
                                                      const udb_indexes&) {
  tk_trace(1, "dbf_database::create_table(%s)", name.c_str());
  check_table_name(name);
  TK_ASSERT_AT((flags_ & flag_read_only) == 0, kLocation, 46);
  if (is_table_exist(name)) {
    TK_ASSERT_AT((flags_ & flag_merge) != 0, kLocation, 52);
    return open_for_append(name);
  }
  return create_new_table(name, schema);
}

// A text column whose declared characters are known is as wide as they are
// in a code page; its size (the longest value in UTF-8) stays for UTF-8.
t_ftd dbf_database::in_target_bytes(const t_ftd& column) const {
  t_ftd out = column;
  if (!encoding_.is_utf8() && column.vartype == ole_variant::vt_bstr && column.characters > 0)
    out.size = std::min<uint32_t>(column.size, column.characters * static_cast<uint32_t>(encoding_.max_char_bytes()));
  return out;
}

// The ".cpg" file beside a table: the encoding's name and nothing else,
// as GDAL and QGIS read it.
void dbf_database::write_cpg_file(const std::string& full) const {
  const std::string path = dbf_sibling_file(full, "cpg");
  const std::string text = encoding_.cpg_text();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw tk_exception_ex(errno);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) throw tk_exception(tk_msg_write_failed, el_serious);
}

std::unique_ptr<udb_table> dbf_database::create_new_table(const std::string& name,
                                                          const udb_schema& schema) {
  tk_trace(1, "dbf_database::create_new_table(%s)", name.c_str());
  check_table_name(name);
  TK_ASSERT_AT((flags_ & flag_read_only) == 0, kLocation, 46);
  const std::string full = name_ + "/" + with_ext(name, ".dbf");
  if (name_taken(full)) throw tk_exception_ex(EEXIST);

  const std::size_t n = schema.size();
  const uint64_t header_length = dbf_header_size + uint64_t{dbf_descriptor_size} * n + 1;
  uint8_t header[dbf_header_size] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  tk_local_time(now, local);
  uint8_t* date = header + dbf_offset_date;
  date[0] = static_cast<uint8_t>(local.tm_year % 100);
  date[1] = static_cast<uint8_t>(local.tm_mon + 1);
  date[2] = static_cast<uint8_t>(local.tm_mday);

  // Build every descriptor before touching the disk, so that a table that
  // cannot be written leaves no file behind.
  // Field names keep the letters the table's encoding holds and go into
  // the header in its bytes (UTF-8 tables: UTF-8 bytes, at most 10).
  dbf_fn_validator names(schema, encoding_);
  std::optional<dbf_text_encoder> name_encoder;
  if (!encoding_.is_utf8()) name_encoder.emplace(encoding_);
  dbf_validator decided(kFieldNameBytes, encoding_);
  std::vector<dbf_descriptor> descriptors;
  descriptors.reserve(n);
  bool has_memo = false;
  uint64_t record_length = 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::string field_name = schema[i].name;
    // Two columns whose names differ only in case would be one field to
    // every reader: the later one gets a generated name.
    if (!names.is_acceptable(field_name) || decided.is_duplicated(field_name)) {
      field_name = names.get_safe_name(field_name);
      names.add_name(field_name);
    }
    decided.add_name(field_name);
    dbf_descriptor d = dbf_create_field(in_target_bytes(schema[i]));
    if (name_encoder) {
      uint64_t replaced = 0;
      name_encoder->encode(field_name, reinterpret_cast<char*>(d.data()), kFieldNameBytes, replaced);
    } else {
      TK_ASSERT_AT(field_name.size() <= kFieldNameBytes, kLocation, 151);
      std::copy(field_name.begin(), field_name.end(), d.begin());
    }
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
  header[dbf_offset_language_driver] = encoding_.language_driver();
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
    write_cpg_file(full);
    // The name was free a moment ago; a file that took it since stays.
    if (!put_in_place_new(part, full)) throw tk_exception_ex(EEXIST);
  } catch (...) {
    tk_remove_file(part);
    throw;
  }
  auto table = std::make_unique<dbf_recordset>(full, dbf_recordset::open_append);
  table->set_encoding(encoding_);
  return table;
}
