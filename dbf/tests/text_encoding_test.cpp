// The DBF text encodings: what each code page declares (header byte 29,
// ".cpg"), which one an Oracle character set gets, the conversion with "?"
// counted and cut between characters, and tables that keep the encoding
// they declare when records are appended.
#include <gtest/gtest.h>

#include "dbf/folder_database.h"
#include "dbf/table_file.h"
#include "dbf/tests/test_support.h"
#include "dbf/text_encoding.h"

namespace {

TEST(dbf_encoding, each_code_page_declares_itself_and_is_found_again) {
  struct row {
    int code_page;
    uint8_t language_driver;
    const char* oracle_charset;  // one the code page holds whole
  };
  const row rows[] = {
      {437, 0x01, "US8PC437"},      {850, 0x02, "WE8PC850"},       {852, 0x64, "EE8PC852"},
      {866, 0x65, "RU8PC866"},      {874, 0x7C, "TH8TISASCII"},    {932, 0x7B, "JA16SJIS"},
      {936, 0x7A, "ZHS16GBK"},      {949, 0x79, "KO16MSWIN949"},   {950, 0x78, "ZHT16MSWIN950"},
      {1250, 0xC8, "EE8MSWIN1250"}, {1251, 0xC9, "CL8MSWIN1251"},  {1252, 0x03, "WE8ISO8859P15"},
      {1253, 0xCB, "EL8MSWIN1253"}, {1254, 0xCA, "TR8MSWIN1254"},  {1257, 0xCC, "BLT8MSWIN1257"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code_page);
    const std::optional<dbf_encoding> e = dbf_encoding::from_code_page(r.code_page);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->language_driver(), r.language_driver);
    EXPECT_EQ(dbf_encoding::from_language_driver(r.language_driver), e);
    EXPECT_EQ(dbf_encoding::from_cpg_text(e->cpg_text()), e);
    EXPECT_EQ(dbf_encoding::from_cpg_text("ANSI " + std::to_string(r.code_page) + "\r\n"), e);
    EXPECT_EQ(dbf_encoding::from_option(std::to_string(r.code_page)), e);
    EXPECT_EQ(dbf_encoding::for_oracle_charset(r.oracle_charset), e);
    EXPECT_TRUE(e->holds_oracle_charset(r.oracle_charset));
    EXPECT_FALSE(e->holds_oracle_charset("AL32UTF8"));
    EXPECT_TRUE(e->holds_oracle_charset("US7ASCII"));
  }
  // Everything else is UTF-8, which declares no language driver.
  for (const char* charset : {"AL32UTF8", "UTF8", "EL8ISO8859P7", "JA16EUC", ""})
    EXPECT_TRUE(dbf_encoding::for_oracle_charset(charset).is_utf8()) << charset;
  EXPECT_EQ(dbf_encoding::utf8().language_driver(), 0);
  EXPECT_EQ(dbf_encoding::utf8().cpg_text(), "UTF-8");
  EXPECT_EQ(dbf_encoding::from_option("UTF-8"), dbf_encoding::utf8());
  EXPECT_FALSE(dbf_encoding::from_option("1255"));
  EXPECT_FALSE(dbf_encoding::from_option("auto"));
  EXPECT_FALSE(dbf_encoding::from_language_driver(0));
}

TEST(dbf_text_encoder, replaces_what_the_code_page_lacks_and_cuts_between_characters) {
  struct row {
    int code_page;  // 0: UTF-8
    std::string text;
    std::size_t width;
    std::string bytes;
    uint64_t replaced;
  };
  const std::string omega = "\xCE\xA9";
  const row rows[] = {
      {1252, "M\xC3\xBCller \xE2\x82\xAC", 20, "M\xFCller \x80", 0},
      {1252, "a" + omega + "b", 20, "a?b", 1},
      {1253, "a" + omega + "b", 20, "a\xD9" "b", 0},
      {1251, "\xD0\x96", 20, "\xC6", 0},
      {932, "\xE6\x97\xA5x", 20, "\x93\xFAx", 0},
      {932, "a\xE6\x97\xA5", 2, "a", 0},  // the two-byte character does not fit after "a"
      {0, "ab\xC3\xA4", 3, "ab", 0},      // UTF-8 is cut before the character, not inside it
      {0, "\xF0\x9F\x98\x80", 4, "\xF0\x9F\x98\x80", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code_page);
    dbf_text_encoder encoder(r.code_page ? *dbf_encoding::from_code_page(r.code_page) : dbf_encoding::utf8());
    std::string out(r.width, ' ');
    uint64_t replaced = 0;
    out.resize(encoder.encode(r.text, out.data(), r.width, replaced));
    EXPECT_EQ(out, r.bytes);
    EXPECT_EQ(replaced, r.replaced);
  }
}

udb_schema one_text() {
  udb_schema s;
  s.add(t_ftd(10, "NAME", 8));
  return s;
}

void append_name(udb_table& t, const char* text) {
  udb_record r;
  r.add("NAME", 10, ole_variant(text));
  t.append_record(r);
}

std::string field_of_record(const std::string& dbf, uint32_t index) {
  const std::string bytes = read_file(dbf);
  dbf_recordset t(dbf, dbf_recordset::open_read);
  return bytes.substr(t.header_length() + index * t.record_length() + 1, 10);
}

TEST(dbf_database, a_table_keeps_its_declared_encoding_when_merged_into) {
  temp_dir dir;
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    db.set_encoding(*dbf_encoding::from_code_page(1251));
    db.create_table("CYR", one_text(), udb_indexes());
    db.set_encoding(dbf_encoding::utf8());
    db.create_table("UNI", one_text(), udb_indexes());
  }
  EXPECT_EQ(read_file(dir.file("CYR.cpg")), "1251");
  EXPECT_EQ(read_file(dir.file("UNI.cpg")), "UTF-8");
  // A table without a ".cpg" still declares itself by its header; one
  // with neither is written as the program's text is.
  ASSERT_EQ(std::remove(dir.file("CYR.cpg").c_str()), 0);
  ASSERT_EQ(std::remove(dir.file("UNI.cpg").c_str()), 0);
  {
    dbf_database db(dir.path(), dbf_database::flag_merge);
    db.set_encoding(*dbf_encoding::from_code_page(1252));
    auto cyr = db.open_for_append("CYR");
    append_name(*cyr, "\xD0\x96\xC3\xBC");  // Ж and ü: 1251 has only the first
    auto uni = db.open_for_append("UNI");
    append_name(*uni, "\xD0\x96\xC3\xBC");
    const auto replaced = static_cast<dbf_recordset&>(*cyr).replacements();
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0], (std::pair<std::string, uint64_t>("NAME", 1)));
  }
  EXPECT_EQ(field_of_record(dir.file("CYR.dbf"), 0), "\xC6?        ");
  EXPECT_EQ(field_of_record(dir.file("UNI.dbf"), 0), "\xD0\x96\xC3\xBC      ");
}

}  // namespace
