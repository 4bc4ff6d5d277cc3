#include "dbf/table_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dbf/file_lookup.h"
#include "values/date_time.h"
#include "tk/byte_order.h"
#include "tk/paths.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "dbf_rec";

namespace {

using enum ole_variant::vartype;

// Whether `text` is a number in plain notation ("-12.345": a sign, digits,
// a point, digits) with more than `decimals` digits after its point.
bool has_more_places(std::string_view text, uint32_t decimals) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || text.size() - point - 1 <= decimals) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || i == point || (i == 0 && c == '-'))) return false;
  }
  return true;
}

// Rounds such a text to `decimals` places, half away from zero, as a
// numeric field with that many decimals holds it: "1.005" to 2 places is
// "1.01", "-9.995" is "-10.00", "-0.001" is "0.00".
void round_to_places(std::string& text, uint32_t decimals) {
  const bool negative = text.front() == '-';
  const std::size_t point = text.find('.');
  std::string digits = text.substr(negative ? 1 : 0, point - (negative ? 1 : 0));
  digits += text.substr(point + 1, decimals);
  const bool up = text[point + 1 + decimals] >= '5';
  if (up) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  // At least one digit before the point, no leading zeros before it.
  while (digits.size() < decimals + 1) digits.insert(digits.begin(), '0');
  std::size_t lead = 0;
  while (lead + 1 + decimals < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  text.clear();
  if (negative && !zero) text += '-';
  text.append(digits, 0, digits.size() - decimals);
  if (decimals > 0) {
    text += '.';
    text.append(digits, digits.size() - decimals, decimals);
  }
}

// Julian day number of 1970-01-01; 0001-01-01 is day 1721426.
constexpr int64_t julian_1970 = 2440588;

// A ".cpg" file holds one short name ("UTF-8", "1252").
constexpr std::size_t kCpgTextSize = 64;


bool is_fixed_size_type(char t) { return std::strchr("BDFILNTY", t) != nullptr && t != '\0'; }

// Fields whose bytes are binary numbers rather than text: I, Y (currency),
// T, B of 8 bytes (a double; of other lengths a memo reference) and the 0
// (NULL flags) field of FoxPro tables.
bool is_binary_field(char type, uint32_t length) {
  return type == 'I' || type == 'Y' || type == 'T' || type == '0' || (type == 'B' && length == 8);
}

// Without leading and trailing blanks (spaces, and the zero bytes some
// writers pad with).
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

bool is_plain_integer(std::string_view s) {
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- descriptors ----

uint32_t dbf_get_size(const dbf_descriptor& d) {
  tk_trace(1, "dbf_get_size");
  const char type = static_cast<char>(d[11]);
  if (type == 'M') return 0;
  if (is_fixed_size_type(type)) {
    if (type == 'N') tk_trace(2, "GOT NUMERIC (%d,%d)", d[16], d[17]);
    return d[16];
  }
  const uint32_t size = tk_get_le16(&d[16]);
  tk_trace(1, "Processing as STRING (size=%d)", static_cast<int>(size));
  return size;
}

// ---- opening ----

dbf_recordset::dbf_recordset(const std::string& full_name, int type) : udb_table(full_name) {
  file_ = std::make_unique<tk_disk_file>(
      full_name, type == open_read ? tk_file::mode_read : tk_file::mode_update);
  tk_trace(2, "dbf_recordset::ctor(%s)", full_name.c_str());
  if (type != open_read && type != open_append) return;
  check_file();
  // The record count is rewritten after every appended record: kept mapped,
  // that costs a store instead of a second system call per record.
  if (type == open_append)
    file_->keep_head_mapped(dbf_offset_record_count + sizeof(uint32_t));
  read_declared_encoding();
  init_schema();
  try {
    init_memo_file(get_memo_type());
  } catch (const dbf_no_memo_exception& e) {
    const std::string table = dbf_stem_of(full_name);
    if (dbf_error_reporter* reporter = dbf_get_error_reporter())
      reporter->report(e, table);
    else
      tk_trace(3, "Error:\n%s: %s", table.c_str(), e.what());
  }
  record_count_ = tk_get_le32(header_ + dbf_offset_record_count);
}

// A ".cpg" file names the encoding for the readers that look for one first
// (GDAL takes it before the header); the header's language driver id
// serves the others.
void dbf_recordset::read_declared_encoding() {
  const std::string cpg = dbf_sibling_file(name_, "cpg");
  if (std::FILE* f = std::fopen(cpg.c_str(), "rb")) {
    char text[kCpgTextSize] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    declared_ = dbf_encoding::from_cpg_text(std::string_view(text, n));
    if (declared_) return;
  }
  declared_ = dbf_encoding::from_language_driver(header_[dbf_offset_language_driver]);
}

void dbf_recordset::set_encoding(dbf_encoding encoding) {
  if (encoding.is_utf8())
    encoder_.reset();
  else
    encoder_ = std::make_unique<dbf_text_encoder>(encoding);
}

// A value with a character its encoding lacked counts once for its field.
void dbf_recordset::count_changed(field_slot& slot) {
  if (characters_replaced_ == 0) return;
  ++slot.replaced;
  characters_replaced_ = 0;
}

std::vector<std::pair<std::string, uint64_t>> dbf_recordset::replacements() const {
  std::vector<std::pair<std::string, uint64_t>> out;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].replaced > 0) out.emplace_back(schema_[i].name, slots_[i].replaced);
  return out;
}

dbf_recordset::~dbf_recordset() { tk_trace(2, "dbf_recordset::dtor"); }

void dbf_recordset::check_file() {
  const uint32_t length = file_->get_length();
  if (length < dbf_header_size) {
    tk_trace(2, "File is too small");
    throw dbf_exception(dbf_msg_not_dbf);
  }
  file_->get_at(0, header_, dbf_header_size);
  header_length_ = tk_get_le16(header_ + dbf_offset_header_length);
  record_length_ = tk_get_le16(header_ + dbf_offset_record_length);
  const auto count = static_cast<int32_t>(tk_get_le32(header_ + dbf_offset_record_count));
  if (record_length_ <= 1 || count < 0) {
    tk_trace(2, "Invalid DBF header");
    throw dbf_exception(dbf_msg_not_dbf);
  }
  if (length < uint64_t{record_length_} * static_cast<uint32_t>(count) + header_length_) {
    tk_trace(2, "Invalid file size");
    throw dbf_exception(dbf_msg_not_dbf);
  }
}

void dbf_recordset::init_schema() {
  tk_trace(2, "dbf_recordset::init_schema");
  tk_trace(2, "dbf file is not FoxPro 3.0");
  tk_trace(2, "DATA OFFSET=%d, sizeof(dbf_header)=%d, sizeof(dbf_field_descriptor)=%d",
           static_cast<int>(header_length_), 32, 32);
  // Descriptors that fit in the header before the record area. The
  // file-size check made sure the header lies inside the file.
  const int n = (static_cast<int>(header_length_) - 32) / 32;
  tk_trace(2, "Table has %d fields", n);
  uint32_t offset = 1;  // after the deletion flag
  for (int i = 0;; ++i) {
    const uint32_t at = dbf_header_size + dbf_descriptor_size * static_cast<uint32_t>(i);
    if (i > n || at >= header_length_) {
      tk_trace(2, "Error:\n\tcalculated n_fields=%d\n\tactual n_fields=%d", n, i);
      throw dbf_exception(dbf_msg_corrupted);
    }
    if (file_->get_byte(at) == dbf_terminator) break;
    if (i == n) break;  // n descriptors and no terminator: the header ends here

    dbf_descriptor d;
    file_->get_at(at, d.data(), dbf_descriptor_size);
    const char type = static_cast<char>(d[11]);
    const std::size_t name_length =
        std::find(d.begin(), d.begin() + 11, uint8_t{0}) - d.begin();
    // Names are in the table's declared code page; the program's are UTF-8.
    std::string name(reinterpret_cast<const char*>(d.data()), name_length);
    if (declared_ && !declared_->is_utf8()) name = dbf_decode_to_utf8(*declared_, name);
    tk_trace(1, "Got field: %s, type=%c, size=%d, nullable='%s'", name.c_str(), type, d[16],
             (d[18] & 2) ? "yes" : "no");

    const uint16_t vartype = dbf_get_vartype(d);
    int32_t kind = 0;
    if (type == 'T') kind = ftd_date_and_time;
    if (type == 'D') kind = ftd_date_only;
    if (vartype == vt_decimal) {
      tk_trace(1, "Got VT_DECIMAL(%d,%d)", d[16], d[17]);
      kind = decimal_kind{d[16], d[17]}.pack();
    }
    schema_.add(new t_ftd(dbf_get_size(d), name, vartype, false, ole_variant(), kind));

    // A memo reference takes the descriptor's length byte (10, or 4 in
    // Visual FoxPro tables).
    const uint32_t length = type == 'M' ? d[16] : dbf_get_size(d);
    slots_.push_back(field_slot{type, d[17], vartype, offset, length});
    offset += length;
    if (offset > record_length_) {
      tk_trace(2, "Fields are longer than the record");
      throw dbf_exception(dbf_msg_corrupted);
    }
    descriptors_.push_back(d);
  }

  // A blank record is spaces, but binary fields are blank as zero bytes
  // (a zero number, the empty date-time, no NULL flags): spaces there
  // would read as numbers or as flags.
  blank_.assign(record_length_, ' ');
  for (const field_slot& slot : slots_) {
    if (is_binary_field(slot.type, slot.length))
      std::fill_n(blank_.begin() + slot.offset, slot.length, '\0');
  }
}

int dbf_recordset::get_memo_type() const {
  tk_trace(1, "dbf_recordset::get_memo_type");
  const uint8_t version = header_[dbf_offset_version];
  const uint8_t flags = header_[dbf_offset_table_flags];
  // Visual FoxPro's table flags.
  constexpr uint8_t flag_has_memo = 0x02;
  constexpr uint8_t flag_database_container = 0x04;
  switch (version) {
    case 0x30: case 0x31: case 0x32:
      if (flags & flag_has_memo) {
        tk_trace(2, "MEMO TYPE=Visual FoxPro 3.0");
        return (flags & flag_database_container) ? dbf_memo_dct : dbf_memo_vfp;
      }
      break;
    case 0x7B: case 0x8B: case 0xCB:
      tk_trace(2, "MEMO TYPE=DBASE IV");
      return dbf_memo_dbase4;
    case dbf_version_with_memo:
      tk_trace(2, "MEMO TYPE=OLD (FoxBASE/dBASE III)");
      return dbf_memo_old;
    case 0xE5:
      tk_trace(2, "MEMO TYPE=SMT");
      return dbf_memo_smt;
    case 0xF5:
      tk_trace(2, "MEMO TYPE=FPT");
      return dbf_memo_fpt;
    default:
      break;
  }
  tk_trace(2, "MEMO TYPE=NO MEMO");
  return dbf_memo_none;
}

void dbf_recordset::init_memo_file(int kind) {
  tk_trace(2, "dbf_recordset::init_memo_file");
  memo_kind_ = kind;
  if (kind == dbf_memo_none) return;
  const char* ext = kind == dbf_memo_fpt || kind == dbf_memo_vfp ? "fpt"
                    : kind == dbf_memo_dct                      ? "dct"
                    : kind == dbf_memo_smt                      ? "smt"
                                                                : "dbt";
  const std::string path = dbf_sibling_file(name_, ext);
  if (!tk_is_file_exist(path, tk_access_read)) throw dbf_no_memo_exception();
  switch (kind) {
    case dbf_memo_dbase4:
      memo_ = std::make_unique<dbt_memo_file>(path, tk_file::mode_read);
      break;
    case dbf_memo_fpt: case dbf_memo_vfp: case dbf_memo_dct:
      memo_ = std::make_unique<fpt_memo_file>(path, tk_file::mode_read, kind);
      break;
    case dbf_memo_smt:
      memo_ = std::make_unique<smt_memo_file>(path, tk_file::mode_read);
      break;
    default: {
      // The dBASE III memo file is the one we append memos to: kept open
      // for the life of the table.
      const bool append = file_->is_writable();
      auto old = std::make_unique<old_memo_file>(
          path, append ? tk_file::mode_update : tk_file::mode_read);
      if (append) {
        writer_ = old.get();
        old->keep_head_mapped(4);  // the next free block, rewritten per memo
      }
      memo_ = std::move(old);
      break;
    }
  }
}

// ---- appending ----

void dbf_recordset::append_record(const udb_record& record) {
  tk_trace(1, "dbf_recordset::append_record");
  TK_ASSERT_AT(file_->is_writable(), kLocation, 328);
  const uint64_t at = header_length_ + uint64_t{record_count_} * record_length_;
  if (at + record_length_ > 0xFFFFFFFFu || record_count_ >= 0x7FFFFFFFu)
    throw dbf_exception(tk_msg_write_failed);

  // A live record: flag and every field blank, then each value in its slot.
  record_.assign(blank_);
  const std::size_t n = std::min(record.size(), slots_.size());
  for (std::size_t i = 0; i < n; ++i) {
    field_slot& slot = slots_[i];
    if (tk_trace_wanted(1))
      tk_trace(1, "Processing field #%d (size=%d): %s", static_cast<int>(i),
               static_cast<int>(slot.length), record[i].to_string().c_str());
    encode_field(slot, record[i], record_.data() + slot.offset);
  }

  // The record first, then the count that makes it part of the table. What
  // a failed write left of the record is cut off again: readers that read
  // records up to the end of the file must find only whole ones.
  try {
    file_->put_at(static_cast<uint32_t>(at), record_.data(), record_length_);
  } catch (const tk_exception&) {
    std::error_code ignored;
    std::filesystem::resize_file(file_->name(), at, ignored);
    throw;
  }
  ++record_count_;
  uint8_t* count = header_ + dbf_offset_record_count;
  tk_put_le32(count, record_count_);
  file_->put_at(dbf_offset_record_count, count, sizeof(uint32_t));
}

void dbf_recordset::cut_back(uint32_t records) {
  tk_trace(1, "dbf_recordset::cut_back(%u)", static_cast<unsigned>(records));
  TK_ASSERT_AT(file_->is_writable() && records <= record_count_, kLocation, 341);
  record_count_ = records;
  if (cursor_ > record_count_) cursor_ = record_count_;
  uint8_t* count = header_ + dbf_offset_record_count;
  tk_put_le32(count, record_count_);
  file_->put_at(dbf_offset_record_count, count, sizeof(uint32_t));
  std::error_code failed;
  std::filesystem::resize_file(file_->name(), header_length_ + uint64_t{record_count_} * record_length_,
                               failed);
  if (failed) throw tk_exception(tk_msg_write_failed, el_serious);
}

void dbf_recordset::encode_field(field_slot& slot, const ole_variant& value, char* out) {
  const uint32_t length = slot.length;
  char bytes[8];
  switch (slot.type) {
    case 'B': {
      if (length != 8) {
        // A dBASE binary memo field: its bytes are a memo reference.
        tk_trace(1, "Processing as MEMO");
        encode_memo(slot, value, out);
        return;
      }
      tk_trace(1, "Processing as DOUBLE");
      const double d = value.to_double();
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      tk_put_le64(out, bits);
      return;
    }
    case 'Y': {
      if (length != 8) break;
      // An 8-byte count of ten-thousandths, never the value's text.
      tk_trace(1, "Processing as CURRENCY");
      ole_currency cy{};
      if (value.vt() == ole_variant::vt_cy) {
        cy = value.currency();
      } else {
        value.write_string(text_);
        if (!text_.empty() && ole_cy_from_str(text_, cy) != ole_s_ok)
          throw dbf_exception(dbf_msg_number_too_long);
      }
      tk_put_le64(out, static_cast<uint64_t>(cy.value));
      return;
    }
    case '0':
      return;  // NULL flags: none set (the blank record's zero bytes)
    case 'L':
      tk_trace(1, "Processing as LOGICAL");
      if (length >= 1) out[0] = value.to_bool() ? 'T' : 'F';
      return;
    case 'I':
      tk_trace(1, "Processing as INTEGER");
      tk_put_le32(bytes, static_cast<uint32_t>(value.to_long()));
      std::memcpy(out, bytes, std::min<uint32_t>(4, length));
      return;
    case 'M': case 'G': case 'P':  // P: a picture memo
      tk_trace(1, "Processing as MEMO");
      encode_memo(slot, value, out);
      return;
    case 'T': {
      tk_trace(1, "Processing as DATETIME");
      const ole_date_parts p = value.get_systemtime();
      // No date parts (a NULL or empty value): the empty date-time, 8 zero
      // bytes, rather than a day number computed from zeros.
      uint32_t day = 0;
      if (p.year != 0 || p.month != 0 || p.day != 0)
        day = static_cast<uint32_t>(ole_days_from_civil(p.year, p.month, p.day) + julian_1970);
      const uint32_t ms = ((uint32_t{p.hour} * 60 + p.minute) * 60 + p.second) * 1000;
      tk_put_le32(bytes, day);
      tk_put_le32(bytes + 4, ms);
      std::memcpy(out, bytes, std::min<uint32_t>(8, length));
      return;
    }
    default:
      break;
  }

  if (slot.type == 'C' && value.vt() == ole_variant::vt_bstr) {
    // A text is its own to_string: copied once, straight into the record,
    // cut only between characters. UTF-8 needs no conversion.
    const std::string_view text = value.text();
    if (encoder_) {
      encoder_->encode(text, out, length, characters_replaced_);
      count_changed(slot);
    } else {
      std::memcpy(out, text.data(), dbf_utf8_fit(text, length));
    }
    return;
  }
  value.write_string(text_);
  if (slot.type == 'D') {
    // 2024-01-31 becomes 20240131 (a time after the day is cut below).
    if (std::count(text_.begin(), text_.end(), '-') == 2)
      text_.erase(std::remove(text_.begin(), text_.end(), '-'), text_.end());
  }
  if (slot.type == 'C') {
    if (encoder_) {
      encoder_->encode(text_, out, length, characters_replaced_);
      count_changed(slot);
    } else {
      std::memcpy(out, text_.data(), dbf_utf8_fit(text_, length));
    }
    return;
  }
  if ((slot.type == 'N' || slot.type == 'F') && has_more_places(text_, slot.decimals)) {
    // A field with fewer decimals than the value (an existing table's, in
    // merge mode) holds the nearest value it can; the log says so once per
    // field rather than for every record.
    const std::string exact = slot.rounding_traced ? std::string() : text_;
    round_to_places(text_, slot.decimals);
    if (!slot.rounding_traced) {
      slot.rounding_traced = true;
      tk_trace(3, "Number %s written as %s, the nearest value its field of %d decimals holds (%s)",
               exact.c_str(), text_.c_str(), static_cast<int>(slot.decimals), file_->name().c_str());
    }
  }
  if (text_.size() > length) {
    // Cutting digits off a number would store another number.
    if (slot.type == 'N' || slot.type == 'F') throw dbf_exception(dbf_msg_number_too_long);
    std::memcpy(out, text_.data(), length);
    return;
  }
  std::memcpy(out + (length - text_.size()), text_.data(), text_.size());
}

void dbf_recordset::encode_memo(field_slot& slot, const ole_variant& value, char* out) {
  // A text goes to the memo file as the value holds it: a large memo is
  // never copied whole on its way, unless it must be converted.
  std::string_view text;
  if (value.vt() == ole_variant::vt_bstr) {
    text = value.text();
    if (encoder_) {
      encoder_->encode(text, text_, characters_replaced_);
      count_changed(slot);
      text = text_;
    }
  } else {
    value.write_string(text_);
    text = text_;
  }
  if (text.empty()) {
    tk_trace(1, "Skip empty MEMO");
    return;  // the reference stays blank: no memo
  }
  if (writer_ == nullptr) {
    // Without its memo file (missing when the table was opened) the record
    // fails as opening that file would; the table goes on.
    if (memo_ == nullptr) throw dbf_exception(tk_msg_open_failed);
    throw dbf_exception(dbf_msg_memo_unsupported);
  }
  if (slot.length < 10) throw dbf_exception(dbf_msg_memo_unsupported);
  const uint32_t block = writer_->store(text);
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(block));
  std::memcpy(out + (slot.length - static_cast<uint32_t>(n)), digits, static_cast<std::size_t>(n));
}

// ---- reading ----

void dbf_recordset::read_record(uint32_t index) {
  record_.resize(record_length_);
  const uint64_t at = header_length_ + uint64_t{index} * record_length_;
  if (at + record_length_ > 0xFFFFFFFFu) throw dbf_exception(tk_msg_read_failed);
  file_->get_at(static_cast<uint32_t>(at), record_.data(), record_length_);
}

bool dbf_recordset::is_deleted() {
  if (cursor_ >= record_count_) return false;
  try {
    read_record(cursor_);
  } catch (const dbf_exception&) {
    throw;
  } catch (const tk_exception& e) {
    throw dbf_exception(e.message());
  }
  return record_[0] == '*';
}

udb_record* dbf_recordset::get_item() {
  tk_trace(1, "dbf_recordset::get_item");
  current_.reset();
  if (cursor_ >= record_count_) return nullptr;
  try {
    read_record(cursor_);
    auto record = std::make_unique<udb_record>();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      udb_field& field = record->add(schema_[i].name, schema_[i].size);
      decode_field(slots_[i], record_.data() + slots_[i].offset, field);
    }
    current_ = std::move(record);
  } catch (const dbf_exception&) {
    throw;
  } catch (const tk_exception& e) {
    throw dbf_exception(e.message());
  }
  return current_.get();
}

void dbf_recordset::decode_field(const field_slot& slot, const char* in, udb_field& field) {
  const uint32_t length = slot.length;
  const std::string_view raw(in, length);
  switch (slot.type) {
    case 'B':
      if (length == 8) {
        const uint64_t bits = tk_get_le64(in);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        field.set_value(ole_variant(d));
        return;
      }
      break;  // a dBASE binary memo field: read as a memo below
    case 'I':
      if (length == 4)
        field.set_value(ole_variant(static_cast<int32_t>(tk_get_le32(in))));
      return;
    case 'Y':
      if (length == 8) {
        ole_currency cy;
        cy.value = static_cast<int64_t>(tk_get_le64(in));
        field.set_value(ole_variant(cy));
      }
      return;
    case 'L':
      if (length >= 1) {
        const char c = in[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') field.set_value(ole_variant(true));
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n') field.set_value(ole_variant(false));
      }
      return;  // '?' and blank: no value
    case 'T': {
      if (length != 8) return;
      const uint32_t day = tk_get_le32(in);
      const uint32_t ms = tk_get_le32(in + 4);
      if (day == 0) return;  // the empty date-time
      int64_t y, m, d;
      ole_civil_from_days(int64_t{day} - julian_1970, y, m, d);
      if (y < 1 || y > 9999 || ms >= 86400000u) return;
      ole_date_parts p;
      p.year = static_cast<uint16_t>(y);
      p.month = static_cast<uint16_t>(m);
      p.day = static_cast<uint16_t>(d);
      p.hour = static_cast<uint16_t>(ms / 3600000);
      p.minute = static_cast<uint16_t>(ms / 60000 % 60);
      p.second = static_cast<uint16_t>(ms / 1000 % 60);
      p.millisecond = static_cast<uint16_t>(ms % 1000);
      field.set_value(ole_variant(p));
      return;
    }
    case 'D': {
      const std::string_view text = trim_blanks(raw);
      if (text.empty() || text.find_first_not_of('0') == std::string_view::npos) return;
      field.assign_from_string(text, vt_date);
      return;
    }
    case 'N': case 'F': {
      const std::string_view text = trim_blanks(raw);
      if (text.empty()) return;
      // Integer kinds only for integer texts: other writers put fractions
      // in fields without decimals.
      uint16_t vt = slot.vartype;
      if ((vt == vt_i1 || vt == vt_i2 || vt == vt_i4 || vt == vt_i8) && !is_plain_integer(text))
        vt = vt_r8;
      field.assign_from_string(text, vt);
      if (field.is_empty()) field.assign_from_string(text, vt_r8);
      return;
    }
    case 'M': case 'G': case 'P':
      break;
    default: {
      std::string_view text = raw;
      while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
      field.attach_string(text);
      return;
    }
  }

  // A memo reference.
  tk_trace(1, "dbf_record::get_memo_field");
  if (memo_ == nullptr) {
    tk_trace(1, "No MEMO file!");
    return;
  }
  const uint32_t block = memo_->get_block_number(in, length);
  tk_trace(1, "Got memo block number: %d", static_cast<int>(block));
  if (block == 0) return;
  memo_->read_memo(block, text_);
  tk_trace(1, "Got MEMO: %s", text_.c_str());
  field.attach_string(text_);
}
