// Memo files: the dBASE III writer, and the readers of the four dialects
// with their header checks.
#include <gtest/gtest.h>

#include "dbf/memo_file.h"
#include "dbf/tests/test_support.h"

namespace {

std::string be16_bytes(uint32_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be32_bytes(uint32_t v) { return be16_bytes(v >> 16) + be16_bytes(v); }

TEST(old_memo_file, stores_memos_block_by_block) {
  temp_dir dir;
  const std::string path = dir.file("t.dbt");
  {
    old_memo_file memo(path, tk_file::mode_create);
  }
  const std::string fresh = read_file(path);
  ASSERT_EQ(fresh.size(), 17u);
  EXPECT_EQ(le32_at(fresh, 0), 1u);
  EXPECT_EQ(fresh[16], '\x03');
  EXPECT_EQ(fresh.substr(4, 12), std::string(12, '\0'));

  // Each row: the text stored, the block it gets, the next free block after.
  struct {
    std::string text;
    uint32_t block;
    uint32_t next;
  } steps[] = {
      {"first", 1, 2},
      {std::string(600, 'x'), 2, 4},  // 602 bytes with the end mark: two blocks
      {"", 0, 4},                     // nothing stored
      {std::string(510, 'y'), 4, 5},  // 512 with the end mark: one block
      {"0x01FF", 5, 6},
  };
  old_memo_file memo(path, tk_file::mode_update);
  for (const auto& s : steps) {
    EXPECT_EQ(memo.store(s.text), s.block);
    EXPECT_EQ(memo.next_block(), s.next);
    EXPECT_EQ(le32_at(read_file(path), 0), s.next) << "header after " << s.block;
  }
  const std::string bytes = read_file(path);
  EXPECT_EQ(bytes.substr(17, 512 - 17), std::string(512 - 17, '\0'));
  EXPECT_EQ(bytes.substr(512, 7), "first\x1a\x1a");
  EXPECT_EQ(bytes.substr(4 * 512, 512), std::string(510, 'y') + "\x1a\x1a");
  EXPECT_EQ(bytes.substr(5 * 512), "0x01FF\x1a\x1a");

  for (const auto& s : steps) {
    if (s.block == 0) continue;
    std::string text;
    memo.read_memo(s.block, text);
    EXPECT_EQ(text, s.text);
  }
}

TEST(old_memo_file, appends_after_data_the_header_does_not_count) {
  temp_dir dir;
  const std::string path = dir.file("t.dbt");
  // Header says block 1 is free, but the file already holds two blocks.
  write_file(path, le32_bytes(1) + std::string(508, '\0') + std::string(512, 'z'));
  old_memo_file memo(path, tk_file::mode_update);
  EXPECT_EQ(memo.store("new"), 2u);
  EXPECT_EQ(read_file(path).substr(512, 512), std::string(512, 'z'));
}

TEST(dbf_memo_file, block_numbers_of_references) {
  temp_dir dir;
  const std::string path = dir.file("t.dbt");
  write_file(path, le32_bytes(1) + std::string(20, '\0'));
  old_memo_file old(path, tk_file::mode_read);
  struct {
    std::string ref;
    uint32_t block;
  } cases[] = {
      {"         1", 1},  {"       123", 123}, {"12        ", 12}, {std::string(10, ' '), 0},
      {std::string(10, '\0'), 0}, {"      -5  ", 0}, {"  abc     ", 0}, {"9999999999", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(old.get_block_number(c.ref.data(), 10), c.block) << c.ref;

  // Visual FoxPro: 4-byte little-endian numbers; SMT: 4 bytes at offset 6.
  const std::string fpt_path = dir.file("t.fpt");
  write_file(fpt_path, be32_bytes(2) + be16_bytes(0) + be16_bytes(64) + std::string(120, '\0'));
  fpt_memo_file vfp(fpt_path, tk_file::mode_read, dbf_memo_vfp);
  EXPECT_EQ(vfp.get_block_number(le32_bytes(7).data(), 4), 7u);
  EXPECT_EQ(vfp.get_block_number("        12", 10), 12u);
  const std::string smt_path = dir.file("t.smt");
  write_file(smt_path, std::string(4, '\0') + le32_bytes(32) + std::string(600, '\0'));
  smt_memo_file smt(smt_path, tk_file::mode_read);
  EXPECT_EQ(smt.get_block_number((std::string(6, '\0') + le32_bytes(3)).data(), 10), 3u);
  EXPECT_EQ(smt.get_block_number(std::string(10, ' ').data(), 10), 0u);
}

TEST(dbf_memo_file, readers_of_each_dialect) {
  temp_dir dir;
  // dBASE IV: block size 64 at header bytes 20-21; the block at 1 holds an
  // 8-byte header whose length counts itself.
  std::string dbt4 = le32_bytes(3) + std::string(16, '\0') + le16_bytes(64) + std::string(42, '\0');
  dbt4 += std::string("\xff\xff\x08\x00", 4) + le32_bytes(8 + 5) + "hello";
  write_file(dir.file("iv.dbt"), dbt4);
  // FoxPro: big-endian block size 64; the block holds type and length.
  std::string fpt = be32_bytes(3) + be16_bytes(0) + be16_bytes(64) + std::string(56, '\0');
  fpt += be32_bytes(1) + be32_bytes(3) + "abc";
  write_file(dir.file("fp.fpt"), fpt);
  // SMT: 512-byte header, block size 32, memos end at a zero byte.
  std::string smt = std::string(4, '\0') + le32_bytes(32) + std::string(504, '\0');
  smt += "smt text" + std::string(1, '\0') + "junk";
  write_file(dir.file("s.smt"), smt);
  // dBASE III: a memo may also end at the end of the file.
  write_file(dir.file("old.dbt"), le32_bytes(2) + std::string(508, '\0') + "no end mark");

  std::string text;
  dbt_memo_file(dir.file("iv.dbt"), tk_file::mode_read).read_memo(1, text);
  EXPECT_EQ(text, "hello");
  fpt_memo_file(dir.file("fp.fpt"), tk_file::mode_read, dbf_memo_fpt).read_memo(1, text);
  EXPECT_EQ(text, "abc");
  smt_memo_file(dir.file("s.smt"), tk_file::mode_read).read_memo(16, text);
  EXPECT_EQ(text, "smt text");
  old_memo_file(dir.file("old.dbt"), tk_file::mode_read).read_memo(1, text);
  EXPECT_EQ(text, "no end mark");
}

// Every malformed header or block gives its message, never a crash or a
// read outside the file.
TEST(dbf_memo_file, malformed_files_give_their_errors) {
  temp_dir dir;
  const std::string corrupted = "Memo file is corrupted";
  const std::string unreadable = "Failed to read MEMO field";
  struct {
    const char* what;
    const char* ext;
    std::string bytes;
    uint32_t block;  // 0: the header alone is checked
    std::string message;
  } cases[] = {
      {"dBASE IV too short", "dbt4", std::string(23, '\0'), 0, corrupted},
      {"dBASE IV block size 0", "dbt4", std::string(24, '\0'), 0, corrupted},
      {"FoxPro too short", "fpt", std::string(7, '\0'), 0, corrupted},
      {"FoxPro block size 0", "fpt", std::string(8, '\0'), 0, corrupted},
      {"SMT too short", "smt", std::string(511, '\0'), 0, corrupted},
      {"SMT block size 0", "smt", std::string(600, '\0'), 0, corrupted},
      {"dBASE III next block 0", "dbt", std::string(17, '\0'), 0, unreadable},
      {"dBASE III too short", "dbt", std::string(2, '\1'), 0, unreadable},
      {"dBASE III block past the end", "dbt", le32_bytes(1) + std::string(13, '\0'), 1, unreadable},
      {"dBASE III huge block", "dbt", le32_bytes(1) + std::string(13, '\0'), 0xFFFFFFFF, unreadable},
      {"dBASE IV huge length", "dbt4",
       std::string(20, '\0') + le16_bytes(32) + std::string(10, '\0') + "\xff\xff\x08" +
           std::string(1, '\0') + le32_bytes(0x7FFFFFFF),
       1, unreadable},
      {"dBASE IV length below its header", "dbt4",
       std::string(20, '\0') + le16_bytes(32) + std::string(10, '\0') + std::string(4, '\0') + le32_bytes(3),
       1, unreadable},
      {"dBASE IV block header cut", "dbt4", std::string(20, '\0') + le16_bytes(32) + std::string(12, '\0'),
       1, unreadable},
      {"FoxPro huge length", "fpt",
       be32_bytes(2) + be16_bytes(0) + be16_bytes(16) + std::string(8, '\0') + be32_bytes(1) +
           be32_bytes(0xFFFFFFF0),
       1, unreadable},
      {"FoxPro block past the end", "fpt", be32_bytes(2) + be16_bytes(0) + be16_bytes(16), 5, unreadable},
      {"SMT block past the end", "smt", std::string(4, '\0') + le32_bytes(1024) + std::string(600, 'x'), 1,
       unreadable},
  };
  for (const auto& c : cases) {
    const std::string ext = std::string(c.ext) == "dbt4" ? "dbt" : c.ext;
    const std::string path = dir.file("m." + ext);
    write_file(path, c.bytes);
    try {
      std::unique_ptr<dbf_memo_file> memo;
      const std::string kind = c.ext;
      if (kind == "dbt4") memo = std::make_unique<dbt_memo_file>(path, tk_file::mode_read);
      if (kind == "dbt") memo = std::make_unique<old_memo_file>(path, tk_file::mode_read);
      if (kind == "fpt") memo = std::make_unique<fpt_memo_file>(path, tk_file::mode_read, dbf_memo_fpt);
      if (kind == "smt") memo = std::make_unique<smt_memo_file>(path, tk_file::mode_read);
      ASSERT_NE(c.block, 0u) << c.what << ": the header was accepted";
      std::string text;
      memo->read_memo(c.block, text);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const dbf_exception& e) {
      EXPECT_EQ(e.message(), c.message) << c.what;
      EXPECT_EQ(e.level(), 0) << c.what;
    }
  }
}

}  // namespace
