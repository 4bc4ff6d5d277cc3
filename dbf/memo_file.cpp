#include "dbf/memo_file.h"

#include <cstring>

#include "tk/byte_order.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "dbf_memo";

namespace {

constexpr uint64_t max_offset = 0xFFFFFFFFu;  // tk_file offsets are 32-bit

// dBASE III: the header we write (next free block at 0, version at 16) and
// the byte that ends a memo, written twice.
constexpr uint32_t old_header_length = 17;
constexpr uint32_t old_offset_version = 16;
constexpr uint8_t old_version = 0x03;
constexpr char old_memo_end = '\x1a';
constexpr char old_memo_ending[] = {old_memo_end, old_memo_end};
// Texts up to this size are written with their end mark in one call; larger
// ones in two, rather than copied.
constexpr std::size_t kOneWriteMax = 65536;

// The 8-byte head of a dBASE IV or FoxPro block: the memo's length at 4
// (dBASE IV counts the head in it, little-endian; FoxPro big-endian).
constexpr uint32_t block_head_length = 8;
constexpr uint32_t block_head_offset_length = 4;

// dBASE IV: a 24-byte header or more, the 16-bit block size at 20.
constexpr uint32_t dbt_min_header_length = 24;
constexpr uint32_t dbt_offset_block_size = 20;

// FoxPro: the big-endian 16-bit block size at 6 of an 8-byte header or more.
constexpr uint32_t fpt_min_header_length = 8;
constexpr uint32_t fpt_offset_block_size = 6;

// SMT: a 512-byte header holding the 32-bit block size at 4; a record's
// 10-byte reference holds the block number at 6.
constexpr uint32_t smt_header_length = 512;
constexpr uint32_t smt_offset_block_size = 4;
constexpr uint32_t smt_reference_length = 10;
constexpr uint32_t smt_reference_offset_block = 6;


// The decimal block number of a text reference, as "%d" reads it: leading
// spaces, an optional sign, digits up to the first other byte. Anything
// that is not a positive number that fits is no block.
uint32_t parse_block(const char* ref, uint32_t length) {
  uint32_t i = 0;
  while (i < length && ref[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (ref[i] == '+' || ref[i] == '-')) negative = ref[i++] == '-';
  uint64_t value = 0;
  bool digits = false;
  for (; i < length && ref[i] >= '0' && ref[i] <= '9'; ++i) {
    digits = true;
    value = value * 10 + static_cast<uint64_t>(ref[i] - '0');
    if (value > max_offset) return 0;
  }
  if (!digits) {
    tk_trace(1, "Invalid MEMO block!");
    return 0;
  }
  return negative ? 0 : static_cast<uint32_t>(value);
}

}  // namespace

// ---- dbf_memo_file ----

dbf_memo_file::dbf_memo_file(const std::string& name, uint8_t mode) : tk_disk_file(name, mode) {
  tk_trace(2, "dbf_memo_file::ctor");
}

dbf_memo_file::~dbf_memo_file() = default;

uint32_t dbf_memo_file::get_block_number(const char* reference, uint32_t length) {
  tk_trace(1, "dbf_memo_file::get_block_number");
  TK_ASSERT_AT(reference != nullptr, kLocation, 52);
  return parse_block(reference, length);
}

void dbf_memo_file::write_memo(uint32_t block, std::string_view text) {
  tk_trace(1, "dbf_memo_file::write_memo(%d,%.*s)", static_cast<int>(block),
           static_cast<int>(text.size()), text.data());
}

void dbf_memo_file::check_block_offset(uint64_t offset) {
  if (offset >= get_length()) {
    tk_trace(3, "Reading MEMO out of range");
    throw dbf_exception(dbf_msg_memo_read);
  }
}

void dbf_memo_file::read_until(uint64_t offset, char stop, std::string& text) {
  const uint64_t end = get_length();
  char chunk[512];
  try {
    while (offset < end) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(sizeof chunk, end - offset));
      get_at(static_cast<uint32_t>(offset), chunk, n);
      const void* hit = std::memchr(chunk, stop, n);
      if (hit != nullptr) {
        text.append(chunk, static_cast<const char*>(hit) - chunk);
        return;
      }
      text.append(chunk, n);
      offset += n;
    }
  } catch (const dbf_exception&) {
    throw;
  } catch (const tk_exception&) {
    throw dbf_exception(dbf_msg_memo_read);
  }
}

void dbf_memo_file::read_exact(uint64_t offset, uint64_t length, std::string& text) {
  if (offset > get_length() || length > get_length() - offset) {
    tk_trace(3, "Reading MEMO out of range");
    throw dbf_exception(dbf_msg_memo_read);
  }
  text.resize(static_cast<std::size_t>(length));
  if (length == 0) return;
  try {
    get_at(static_cast<uint32_t>(offset), text.data(), static_cast<uint32_t>(length));
  } catch (const tk_exception&) {
    throw dbf_exception(dbf_msg_memo_read);
  }
}

// ---- old_memo_file ----

old_memo_file::old_memo_file(const std::string& name, uint8_t mode) : dbf_memo_file(name, mode) {
  tk_trace(2, "old_memo_file::ctor");
  if (mode == tk_file::mode_create) {
    unsigned char header[old_header_length] = {1, 0, 0, 0};
    header[old_offset_version] = old_version;
    put_at(0, header, sizeof header);
    next_block_ = 1;
    return;
  }
  unsigned char raw[4];
  try {
    get_at(0, raw, sizeof raw);
  } catch (const tk_exception&) {
    throw dbf_exception(dbf_msg_memo_read);
  }
  next_block_ = tk_get_le32(raw);
  tk_trace(2, "Next block=%d", static_cast<int>(next_block_));
  if (next_block_ == 0) throw dbf_exception(dbf_msg_memo_read);
  if (is_writable()) {
    // Another program's header may lag behind its data: never store a
    // memo over bytes the file already holds.
    const uint64_t used = (uint64_t{get_length()} + block_size - 1) / block_size;
    if (used > next_block_) next_block_ = static_cast<uint32_t>(used);
  }
}

void old_memo_file::read_memo(uint32_t block, std::string& text) {
  tk_trace(1, "old_memo_file::read_memo(%d)", static_cast<int>(block));
  text.clear();
  const uint64_t offset = uint64_t{block} * block_size;
  check_block_offset(offset);
  read_until(offset, old_memo_end, text);
}

void old_memo_file::write_memo(uint32_t block, std::string_view text) {
  tk_trace(1, "old_memo_file::write_memo(%d,%.*s)", static_cast<int>(block),
           static_cast<int>(text.size()), text.data());
  if (text.empty()) return;
  const uint64_t offset = uint64_t{block} * block_size;
  if (offset + text.size() + sizeof old_memo_ending > max_offset) throw dbf_exception(tk_msg_write_failed);
  if (text.size() > kOneWriteMax) {
    // A large text is written where it is, its end mark after it.
    put_at(static_cast<uint32_t>(offset), text.data(), static_cast<uint32_t>(text.size()));
    put_at(static_cast<uint32_t>(offset + text.size()), old_memo_ending, sizeof old_memo_ending);
    return;
  }
  buffer_.assign(text);
  buffer_.append(old_memo_ending, sizeof old_memo_ending);
  put_at(static_cast<uint32_t>(offset), buffer_.data(), static_cast<uint32_t>(buffer_.size()));
}

uint32_t old_memo_file::store(std::string_view text) {
  if (text.empty()) return 0;
  const uint32_t block = next_block_;
  write_memo(block, text);
  const uint64_t blocks = (text.size() + sizeof old_memo_ending + block_size - 1) / block_size;
  next_block_ = static_cast<uint32_t>(block + blocks);
  unsigned char raw[4];
  tk_put_le32(raw, next_block_);
  put_at(0, raw, sizeof raw);
  return block;
}

// ---- dbt_memo_file ----

dbt_memo_file::dbt_memo_file(const std::string& name, uint8_t mode) : dbf_memo_file(name, mode) {
  tk_trace(1, "dbt_memo_file::ctor");
  if (get_length() < dbt_min_header_length) throw dbf_exception(dbf_msg_memo_corrupted);
  block_size_ = get_word(dbt_offset_block_size);
  if (block_size_ == 0) throw dbf_exception(dbf_msg_memo_corrupted);
  tk_trace(2, "DBT block size=%d", static_cast<int>(block_size_));
}

void dbt_memo_file::read_memo(uint32_t block, std::string& text) {
  tk_trace(1, "dbt_memo_file::read_memo(%d)", static_cast<int>(block));
  text.clear();
  const uint64_t offset = uint64_t{block} * block_size_;
  check_block_offset(offset);
  std::string head;
  read_exact(offset, block_head_length, head);
  const uint32_t length = tk_get_le32(head.data() + block_head_offset_length);
  if (length < block_head_length) throw dbf_exception(dbf_msg_memo_read);
  read_exact(offset + block_head_length, length - block_head_length, text);
}

// ---- fpt_memo_file ----

fpt_memo_file::fpt_memo_file(const std::string& name, uint8_t mode, int kind)
    : dbf_memo_file(name, mode), kind_(kind) {
  tk_trace(1, "fpt_memo_file::ctor");
  if (get_length() < fpt_min_header_length) throw dbf_exception(dbf_msg_memo_corrupted);
  unsigned char raw[2];
  get_at(fpt_offset_block_size, raw, sizeof raw);
  block_size_ = tk_get_be16(raw);
  if (block_size_ == 0) throw dbf_exception(dbf_msg_memo_corrupted);
  tk_trace(2, "FPT block size=%d", static_cast<int>(block_size_));
}

uint32_t fpt_memo_file::get_block_number(const char* reference, uint32_t length) {
  tk_trace(1, "fpt_memo_file::get_block_number");
  TK_ASSERT_AT(reference != nullptr, kLocation, 202);
  // Visual FoxPro tables keep a binary block number in a 4-byte field.
  if ((kind_ == dbf_memo_vfp || kind_ == dbf_memo_dct) && length == 4)
    return tk_get_le32(reference);
  return parse_block(reference, length);
}

void fpt_memo_file::read_memo(uint32_t block, std::string& text) {
  tk_trace(1, "fpt_memo_file::read_memo(%d)", static_cast<int>(block));
  text.clear();
  const uint64_t offset = uint64_t{block} * block_size_;
  check_block_offset(offset);
  std::string head;
  read_exact(offset, block_head_length, head);
  const uint32_t length = tk_get_be32(head.data() + block_head_offset_length);
  read_exact(offset + block_head_length, length, text);
}

// ---- smt_memo_file ----

smt_memo_file::smt_memo_file(const std::string& name, uint8_t mode) : dbf_memo_file(name, mode) {
  tk_trace(1, "smt_memo_file::ctor");
  if (get_length() < smt_header_length) throw dbf_exception(dbf_msg_memo_corrupted);
  block_size_ = get_dword(smt_offset_block_size);
  // A block size of 0 would put every memo on the header.
  if (block_size_ == 0) throw dbf_exception(dbf_msg_memo_corrupted);
}

uint32_t smt_memo_file::get_block_number(const char* reference, uint32_t length) {
  tk_trace(1, "smt_memo_file::get_block_number");
  TK_ASSERT_AT(reference != nullptr, kLocation, 232);
  if (length < smt_reference_length ||
      std::memcmp(reference, "          ", smt_reference_length) == 0) {
    tk_trace(1, "No MEMO block!");
    return 0;
  }
  return tk_get_le32(reference + smt_reference_offset_block);
}

void smt_memo_file::read_memo(uint32_t block, std::string& text) {
  tk_trace(1, "smt_memo_file::read_memo(%d)", static_cast<int>(block));
  text.clear();
  const uint64_t offset = uint64_t{block} * block_size_;
  check_block_offset(offset);
  read_until(offset, '\0', text);
}
