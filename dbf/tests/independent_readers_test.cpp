// Tables we write, read back by independent DBF readers from Debian's
// packages: dbfread (python3-dbfread), shapelib's dbfdump and GDAL's ogrinfo.
//
// Which reader understands which field type:
//   C, N, D, L   both readers;
//   T, M         dbfread only (dbfdump prints T's bytes raw and shows a memo
//                field's block reference, not the memo);
//   B            neither: in a dBASE III table dbfread takes B for a dBASE
//                IV memo reference and dbfdump prints the bytes raw. The
//                test has dbfread hand over the field's 8 bytes and unpacks
//                the double from them, which still checks the layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "dbf/folder_database.h"
#include "dbf/table_file.h"
#include "dbf/tests/test_support.h"

// The independent readers are Python programs of Linux's packages.
#ifdef _WIN32
#define SKIP_WITHOUT_PYTHON_READERS() GTEST_SKIP() << "the Python DBF readers are Linux packages"
#else
#define SKIP_WITHOUT_PYTHON_READERS() (void)0
#endif

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return "popen failed";
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  if (status != 0) out += "\n[exit status " + std::to_string(status) + "]";
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ole_variant date_value(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  ole_date_parts p;
  p.year = static_cast<uint16_t>(y);
  p.month = static_cast<uint16_t>(m);
  p.day = static_cast<uint16_t>(d);
  p.hour = static_cast<uint16_t>(hh);
  p.minute = static_cast<uint16_t>(mm);
  p.second = static_cast<uint16_t>(ss);
  return ole_variant(p);
}

std::string long_text(char first, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
  return s;
}

ole_variant all_bytes() {
  std::vector<uint8_t> b(256);
  for (int i = 0; i < 256; ++i) b[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  ole_variant v;
  v.attach_binary(b);
  return v;
}

std::string all_bytes_text() {
  static const char* hex = "0123456789ABCDEF";
  std::string s = "0x";
  for (int i = 0; i < 256; ++i) s += std::string{hex[i >> 4], hex[i & 15]};
  return s;
}

// A column, and per record the value written, the text dbfread must give
// and the text dbfdump must give (nullptr: dbfdump does not understand it).
struct column {
  t_ftd ftd;
  std::vector<ole_variant> values;
  std::vector<std::string> dbfread;
  std::vector<const char*> dbfdump;
};

std::vector<column> columns() {
  const t_ftd date_only(0, "D", 7, false, ole_variant(), 2);
  const t_ftd date_time(0, "T", 7, false, ole_variant(), 1);
  return {
      {t_ftd(0, "I1", 16), {ole_variant(static_cast<signed char>(-128)), ole_variant(static_cast<signed char>(7)), ole_variant()},
       {"-128", "7", "None"}, {"-128", "7", ""}},
      {t_ftd(0, "I2", 2), {ole_variant(static_cast<short>(-32768)), ole_variant(static_cast<short>(32767)), ole_variant()},
       {"-32768", "32767", "None"}, {"-32768", "32767", ""}},
      {t_ftd(0, "U1", 17), {ole_variant(static_cast<unsigned char>(255)), ole_variant(static_cast<unsigned char>(0)), ole_variant()},
       {"255", "0", "None"}, {"255", "0", ""}},
      {t_ftd(0, "I4", 3), {ole_variant(-2147483647 - 1), ole_variant(2147483647), ole_variant()},
       {"-2147483648", "2147483647", "None"}, {"-2147483648", "2147483647", ""}},
      {t_ftd(0, "U2", 18), {ole_variant(static_cast<unsigned short>(65535)), ole_variant(static_cast<unsigned short>(1)), ole_variant()},
       {"65535", "1", "None"}, {"65535", "1", ""}},
      {t_ftd(0, "U4", 19), {ole_variant(4294967295u), ole_variant(0u), ole_variant()},
       {"4294967295", "0", "None"}, {"4294967295", "0", ""}},
      {t_ftd(0, "R4", 4), {ole_variant(1.5f), ole_variant(-0.25f), ole_variant()},
       {"1.5", "-0.25", "None"}, {"1.500000e+000", "-2.500000e-001", ""}},
      {t_ftd(0, "CY", 6), {ole_variant(ole_currency{125000}), ole_variant(ole_currency{-1}), ole_variant()},
       {"12.5", "-0.0001", "None"}, {"12.5", "-0.0001", ""}},
      {t_ftd(0, "DEC", 14, false, ole_variant(), 0x0A02),
       {ole_variant::from_string("-12345678.25", 14), ole_variant::from_string("0.5", 14), ole_variant()},
       {"-12345678.25", "0.5", "None"}, {"-12345678.25", "0.5", ""}},
      {t_ftd(0, "R8", 5), {ole_variant(3.141592653589793), ole_variant(-1e300), ole_variant()},
       {"3.141592653589793", "-1e+300", "0.0"}, {nullptr, nullptr, nullptr}},
      {t_ftd(0, "L", 11), {ole_variant(true), ole_variant(false), ole_variant()},
       {"True", "False", "False"}, {"T", "F", "F"}},
      {date_only, {date_value(2024, 1, 31), date_value(1899, 12, 30), ole_variant()},
       {"2024-01-31", "1899-12-30", "None"}, {"20240131", "18991230", ""}},
      {date_time, {date_value(2024, 1, 31, 10, 20, 30), date_value(1950, 6, 1, 23, 59, 59), ole_variant()},
       {"2024-01-31 10:20:30", "1950-06-01 23:59:59", "None"}, {nullptr, nullptr, nullptr}},
      {t_ftd(10, "C10", 8), {ole_variant("hello"), ole_variant("0123456789"), ole_variant()},
       {"hello", "0123456789", ""}, {"hello", "0123456789", ""}},
      {t_ftd(255, "C255", 8), {ole_variant(long_text('a', 255)), ole_variant("x"), ole_variant()},
       {long_text('a', 255), "x", ""}, {nullptr, "x", ""}},
      {t_ftd(0, "NOTE", 8), {ole_variant(long_text('A', 1300)), ole_variant(""), ole_variant("short")},
       {long_text('A', 1300), "None", "short"}, {"1", "", "6"}},
      {t_ftd(0, "BLOB", 0x2011), {all_bytes(), ole_variant(), all_bytes()},
       {all_bytes_text(), "None", all_bytes_text()}, {"4", "", "7"}},
      {t_ftd(1, "LAST", 8), {ole_variant("z"), ole_variant("y"), ole_variant()},
       {"z", "y", ""}, {"z", "y", ""}},
  };
}

class dbf_readers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<column> cols = columns();
    udb_schema schema;
    for (const column& c : cols) schema.add(c.ftd);
    dbf_database db(dir.path(), dbf_database::flag_create);
    auto table = db.create_table("every", schema, udb_indexes());
    for (std::size_t r = 0; r < 3; ++r) {
      udb_record rec;
      for (const column& c : cols) rec.add(c.ftd.name, c.ftd.size, c.values[r]);
      table->append_record(rec);
    }
  }

  temp_dir dir;
};

TEST_F(dbf_readers, dbfread_reads_every_value_back) {
  SKIP_WITHOUT_PYTHON_READERS();
  const char* source = std::getenv("TARNWELL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string out = run(std::string("/usr/bin/python3 ") + source + "/testing/dbfread_dump.py " +
                              dir.file("every.dbf"));
  const std::vector<std::string> lines = lines_of(out);
  const std::vector<column> cols = columns();
  ASSERT_EQ(lines.size(), 4u) << out;
  std::string names = "fields:";
  for (std::size_t i = 0; i < cols.size(); ++i) names += (i ? "," : "") + cols[i].ftd.name;
  EXPECT_EQ(lines[0], names);
  for (std::size_t r = 0; r < 3; ++r) {
    std::string expected;
    for (std::size_t i = 0; i < cols.size(); ++i) expected += (i ? "|" : "") + cols[i].dbfread[r];
    EXPECT_EQ(lines[r + 1], expected) << "record " << r;
  }
}

TEST_F(dbf_readers, dbfdump_reads_the_types_it_knows) {
  SKIP_WITHOUT_PYTHON_READERS();
  const std::string out = run("dbfdump -r -m " + dir.file("every.dbf"));
  // "-m" prints "Record: n", then one "NAME: raw text" line per field.
  std::vector<std::map<std::string, std::string>> records;
  for (const std::string& line : lines_of(out)) {
    if (line.rfind("Record: ", 0) == 0) {
      records.emplace_back();
      continue;
    }
    const std::size_t colon = line.find(": ");
    if (records.empty() || colon == std::string::npos) continue;
    std::string value = line.substr(colon + 2);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    records.back()[line.substr(0, colon)] = value;
  }
  ASSERT_EQ(records.size(), 3u) << out;
  for (const column& c : columns()) {
    for (std::size_t r = 0; r < 3; ++r) {
      if (c.dbfdump[r] == nullptr) continue;
      ASSERT_TRUE(records[r].count(c.ftd.name)) << c.ftd.name << "\n" << out;
      EXPECT_EQ(records[r][c.ftd.name], c.dbfdump[r]) << c.ftd.name << " record " << r;
    }
  }
}

// Merge mode appends to tables other programs wrote. A FoxPro table's
// binary fields (I, Y currency and the _NullFlags field of type 0) take
// binary values, zero when the value is NULL or the record does not reach
// them; dbfread reads all three.
TEST(dbf_foreign_table, foxpro_binary_fields_read_back_in_dbfread) {
  SKIP_WITHOUT_PYTHON_READERS();
  temp_dir dir;
  std::string b(32, '\0');
  b[0] = 0x30;
  b.replace(8, 2, le16_bytes(32 + 3 * 32 + 1 + 263));  // with the backlink area
  b.replace(10, 2, le16_bytes(1 + 4 + 8 + 1));
  const struct {
    const char* name;
    char type;
    uint8_t length;
  } fields[] = {{"ID", 'I', 4}, {"PRICE", 'Y', 8}, {"_NullFlags", '0', 1}};
  for (const auto& f : fields) {
    std::string d(32, '\0');
    d.replace(0, std::strlen(f.name), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    b += d;
  }
  b += "\x0d" + std::string(263, '\0');
  const std::string path = dir.file("fox.dbf");
  write_file(path, b);
  {
    dbf_recordset t(path, dbf_recordset::open_append);
    const ole_variant prices[] = {ole_variant::from_string("12.5", 14), ole_variant(),
                                  ole_variant(ole_currency{-1}), ole_variant(-3.25)};
    for (const ole_variant& price : prices) {
      udb_record r;
      r.add("ID", 0, ole_variant(7));
      r.add("PRICE", 0, price);
      t.append_record(r);
    }
    udb_record id_only;
    id_only.add("ID", 0, ole_variant(8));
    t.append_record(id_only);
  }
  const char* source = std::getenv("TARNWELL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string out =
      run(std::string("/usr/bin/python3 ") + source + "/testing/dbfread_dump.py " + path);
  EXPECT_EQ(lines_of(out), (std::vector<std::string>{
                               "fields:ID,PRICE,_NullFlags",
                               "7|12.5|b'\\x00'",
                               "7|0|b'\\x00'",
                               "7|-0.0001|b'\\x00'",
                               "7|-3.25|b'\\x00'",
                               "8|0|b'\\x00'",
                           }))
      << out;
}

// GDAL's reader, told nothing, finds a code page table's encoding by its
// ".cpg" (and header byte 29) and shows the original text, field names
// included.
TEST(dbf_gdal, ogrinfo_shows_the_original_text_of_a_code_page_table) {
  SKIP_WITHOUT_PYTHON_READERS();
  temp_dir dir;
  udb_schema schema;
  schema.add(t_ftd(4, "ID", ole_variant::vt_i4));
  schema.add(t_ftd(30, "Straße", ole_variant::vt_bstr));
  dbf_database db(dir.path(), dbf_database::flag_create);
  db.set_encoding(*dbf_encoding::from_code_page(1252));
  {
    auto t = db.create_table("kunden", schema, udb_indexes());
    udb_record r;
    r.add("ID", 0, ole_variant(1));
    r.add("Straße", 0, ole_variant("Grüß Gott, Frau Müller"));
    t->append_record(r);
  }
  const std::string out = run("ogrinfo -al " + dir.file("kunden.dbf"));
  EXPECT_NE(out.find("  Straße (String) = Grüß Gott, Frau Müller\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("[exit status"), std::string::npos) << out;
}

}  // namespace
