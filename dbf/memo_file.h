// Memo files: the long texts and binary data of a table's memo fields, kept
// in blocks of a companion file and referred to by block number from the
// table's records.
//
// We write dBASE III memo files (".dbt", 512-byte blocks). When an existing
// table is opened we also read the memo files of the other common dialects:
// dBASE IV (".dbt" with a block size in its header), FoxPro (".fpt", and the
// ".dct" of a database container) and SMT (".smt").
//
// Every read is bounded by the file's length: a reference or a block header
// that points past the end raises dbf_exception "Failed to read MEMO field";
// a header that cannot be right raises "Memo file is corrupted".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbf/errors.h"
#include "tk/random_access_file.h"

// Memo kinds (dbf_recordset::get_memo_type).
enum dbf_memo_kind : int {
  dbf_memo_none = 0,
  dbf_memo_old = 1,     // dBASE III ".dbt" (the one we write)
  dbf_memo_dbase4 = 3,  // dBASE IV ".dbt"
  dbf_memo_fpt = 4,     // FoxPro ".fpt"
  dbf_memo_vfp = 8,     // Visual FoxPro ".fpt"
  dbf_memo_dct = 12,    // Visual FoxPro database container ".dct"
  dbf_memo_smt = 16,    // ".smt"
};

class dbf_memo_file : public tk_disk_file {
 public:
  dbf_memo_file(const std::string& name, uint8_t mode);
  ~dbf_memo_file() override;

  // The block number held by a memo reference of a record (`length` bytes,
  // normally 10): decimal digits padded with spaces. Text without digits
  // (10 spaces, 10 zero bytes) gives 0, which means no memo.
  virtual uint32_t get_block_number(const char* reference, uint32_t length);
  // The memo stored at `block`.
  virtual void read_memo(uint32_t block, std::string& text) = 0;
  // Only the dBASE III file writes; the others trace and ignore the call.
  virtual void write_memo(uint32_t block, std::string_view text);

 protected:
  // Appends to `text` the bytes from `offset` up to (not including) the
  // first `stop` byte or the end of the file.
  void read_until(uint64_t offset, char stop, std::string& text);
  // Reads `length` bytes at `offset` into `text`; past the end of the file
  // raises "Failed to read MEMO field".
  void read_exact(uint64_t offset, uint64_t length, std::string& text);
  // Raises "Failed to read MEMO field" (traced as out of range) when
  // `offset` is at or beyond the end of the file.
  void check_block_offset(uint64_t offset);
};

// dBASE III / FoxBASE memo file: the one we write. Block 0 is the header
// (next free block at offset 0, version 0x03 at offset 16); each memo starts
// at block × 512 and ends with 0x1A 0x1A.
class old_memo_file : public dbf_memo_file {
 public:
  static constexpr uint32_t block_size = 512;

  // tk_file::mode_create writes the 17-byte header of an empty file; otherwise the next
  // free block is read, and a file without one (shorter than 4 bytes, or 0)
  // raises "Failed to read MEMO field".
  old_memo_file(const std::string& name, uint8_t mode);

  void read_memo(uint32_t block, std::string& text) override;
  void write_memo(uint32_t block, std::string_view text) override;

  // Stores a memo at the next free block, advances the next free block in
  // the header and answers the block used. Empty text stores nothing and
  // answers 0. The header is written after the memo, so the file on disk
  // is valid at every step.
  uint32_t store(std::string_view text);

  uint32_t next_block() const { return next_block_; }

 private:
  uint32_t next_block_ = 1;
  std::string buffer_;  // text and end mark, reused across memos
};

// dBASE IV memo file: block size at header bytes 20-21; each block starts
// with an 8-byte header whose bytes 4-7 hold the length including it.
class dbt_memo_file : public dbf_memo_file {
 public:
  dbt_memo_file(const std::string& name, uint8_t mode);
  void read_memo(uint32_t block, std::string& text) override;
  uint32_t block_length() const { return block_size_; }

 private:
  uint32_t block_size_ = 0;
};

// FoxPro memo file (".fpt", ".dct"): big-endian block size at header bytes
// 6-7; each block holds a big-endian type and length, then the data.
// Tables of kind dbf_memo_vfp and dbf_memo_dct (Visual FoxPro) refer to
// blocks with a 4-byte little-endian number.
class fpt_memo_file : public dbf_memo_file {
 public:
  fpt_memo_file(const std::string& name, uint8_t mode, int kind);
  uint32_t get_block_number(const char* reference, uint32_t length) override;
  void read_memo(uint32_t block, std::string& text) override;
  uint32_t block_length() const { return block_size_; }

 private:
  uint32_t block_size_ = 0;
  int kind_;
};

// SMT memo file: a 512-byte header with the block size at bytes 4-7; a memo
// runs from its block to the first zero byte. References hold a 4-byte
// little-endian block number at offset 6.
class smt_memo_file : public dbf_memo_file {
 public:
  smt_memo_file(const std::string& name, uint8_t mode);
  uint32_t get_block_number(const char* reference, uint32_t length) override;
  void read_memo(uint32_t block, std::string& text) override;
  uint32_t block_length() const { return block_size_; }

 private:
  uint32_t block_size_ = 0;
};
