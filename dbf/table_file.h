// The DBF table file and dbf_recordset, the table over one such file.
//
// Layout (little-endian numbers): a 32-byte header, one 32-byte descriptor
// per field, the terminator 0x0D, then the records, each a deletion-flag
// byte followed by the fields at their lengths. No end-of-file mark.
//
// Header: version (0x03, or 0x83 with memo fields), creation date (year
// modulo 100, month, day), record count (bytes 4-7), header length (8-9),
// record length (10-11). Descriptor: name (0-10, zero padded), type letter
// (11), length (16) and decimal count (17); a C field's length is the 16-bit
// number at 16-17 when reading, and never more than 255 when we create one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/errors.h"
#include "dbf/field_map.h"
#include "dbf/memo_file.h"
#include "tk/random_access_file.h"
#include "udb/database.h"

constexpr uint32_t dbf_header_size = 32;
constexpr uint32_t dbf_descriptor_size = 32;
constexpr uint8_t dbf_terminator = 0x0D;

// Where the header's fields lie.
constexpr uint32_t dbf_offset_version = 0;
constexpr uint32_t dbf_offset_date = 1;            // year % 100, month, day
constexpr uint32_t dbf_offset_record_count = 4;    // 32-bit
constexpr uint32_t dbf_offset_header_length = 8;   // 16-bit
constexpr uint32_t dbf_offset_record_length = 10;  // 16-bit
constexpr uint32_t dbf_offset_table_flags = 28;    // Visual FoxPro: memo, container

// The versions we write.
constexpr uint8_t dbf_version_plain = 0x03;
constexpr uint8_t dbf_version_with_memo = 0x83;

// The schema size of an existing field: 0 for M, the length byte for the
// fixed-size types (B D F I L N T Y), the 16-bit length for the others.
uint32_t dbf_get_size(const dbf_descriptor& d);

class dbf_recordset : public udb_table {
 public:
  // Opening types: 1 read only, 8 read and append. Both read and check the
  // file and its memo file. The table's name is the full path.
  static constexpr int open_read = udb_database::open_read;
  static constexpr int open_append = 8;

  // A file that is not a DBF table raises dbf_exception "File does not
  // comply with DBF format" or "DBF file is corrupted". A missing memo
  // file is reported through dbf_error_reporter and the table opens
  // without it.
  dbf_recordset(const std::string& full_name, int type);
  ~dbf_recordset() override;

  // Appends one record (fields in this table's order; missing trailing
  // fields are written blank, extra ones ignored). The record reaches the
  // file in one write, then the new count in a second: at any moment the
  // file is a valid table whose count matches its complete records.
  void append_record(const udb_record& record) override;

  // Cuts the table back to its first `records` records (no more than it
  // holds): the count first, then the file, so that at every moment the
  // count matches whole records. Memo blocks of the records cut off stay
  // in the memo file, unreferenced.
  void cut_back(uint32_t records);

  // Decodes the record under the cursor; owned by the table until the
  // next call. Deleted records (flag "*") are returned like the others.
  udb_record* get_item() override;
  // The record under the cursor is already at hand: true while the cursor
  // is before the end. first(), next() and prev() move the cursor.
  bool fetch_row() override { return cursor_ < record_count_; }
  void next() override { ++cursor_; }
  void prev() override {
    if (cursor_ > 0) --cursor_;
  }
  void first() override { cursor_ = 0; }

  // Whether the record under the cursor is marked deleted.
  bool is_deleted();

  int get_memo_type() const;
  uint32_t header_length() const { return header_length_; }
  uint32_t record_length() const { return record_length_; }
  const std::vector<dbf_descriptor>& descriptors() const { return descriptors_; }
  bool has_memo_file() const { return memo_ != nullptr; }

 private:
  // Where a field sits in the record and how it is coded.
  struct field_slot {
    char type;
    uint8_t decimals;
    uint16_t vartype;  // the schema's value kind
    uint32_t offset;  // from the start of the record (flag byte is 0)
    uint32_t length;
    bool rounding_traced = false;  // a number was rounded to the decimals
  };

  void check_file();
  void init_schema();
  void init_memo_file(int kind);
  void read_record(uint32_t index);
  void encode_field(field_slot& slot, const ole_variant& value, char* out);
  void encode_memo(const field_slot& slot, const ole_variant& value, char* out);
  void decode_field(const field_slot& slot, const char* in, udb_field& field);

  std::unique_ptr<tk_disk_file> file_;
  uint8_t header_[dbf_header_size] = {};
  uint32_t header_length_ = 0;
  uint32_t record_length_ = 0;
  uint32_t cursor_ = 0;
  int memo_kind_ = dbf_memo_none;
  std::unique_ptr<dbf_memo_file> memo_;
  old_memo_file* writer_ = nullptr;  // memo_ when we can append memos to it
  std::vector<dbf_descriptor> descriptors_;
  std::vector<field_slot> slots_;
  std::unique_ptr<udb_record> current_;
  std::string blank_;   // a record with every field blank (see init_schema)
  std::string record_;  // the record being encoded or decoded, reused
  std::string text_;    // scratch for memo texts, reused
};
