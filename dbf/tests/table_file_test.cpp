// The table file: the bytes of new tables and appended records, reading
// records back, and the checks made when an existing file is opened.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "dbf/folder_database.h"
#include "dbf/table_file.h"
#include "dbf/tests/test_support.h"
#include "testing/trace_capture.h"
#include "tk/system.h"

namespace {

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

ole_variant bytes_value(std::vector<uint8_t> b) {
  ole_variant v;
  v.attach_binary(b);
  return v;
}

std::string double_bytes(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return le32_bytes(static_cast<uint32_t>(bits)) + le32_bytes(static_cast<uint32_t>(bits >> 32));
}

std::string datetime_bytes(uint32_t day, uint32_t ms) { return le32_bytes(day) + le32_bytes(ms); }

// One column of the test table: its descriptor, a value, the descriptor
// bytes create_table must give it and the field bytes append_record must
// write for the value.
struct column_case {
  const char* what;
  t_ftd column;
  ole_variant value;
  char type;
  uint8_t length;
  uint8_t decimals;  // descriptor byte 17
  std::string bytes;
};

std::vector<column_case> column_cases() {
  return {
      {"bool true", t_ftd(0, "B1", 11), ole_variant(true), 'L', 1, 0, "T"},
      {"bool false", t_ftd(0, "B2", 11), ole_variant(false), 'L', 1, 0, "F"},
      {"date only", t_ftd(0, "D1", 7, false, ole_variant(), 2), date_value(2024, 1, 31), 'D', 8, 0,
       "20240131"},
      {"date time", t_ftd(0, "T1", 7, false, ole_variant(), 1), date_value(2024, 1, 31, 10, 20, 30), 'T', 8,
       0, datetime_bytes(2460341, 37230000)},
      {"old date", t_ftd(0, "T2", 7, false, ole_variant(), 3), date_value(1950, 6, 1), 'T', 8, 0,
       datetime_bytes(2433434, 0)},
      {"first day", t_ftd(0, "T3", 7, false, ole_variant(), 1), date_value(1, 1, 1), 'T', 8, 0,
       datetime_bytes(1721426, 0)},
      {"null date time", t_ftd(0, "T4", 7, false, ole_variant(), 1), ole_variant(), 'T', 8, 0,
       std::string(8, '\0')},
      {"date of other kind", t_ftd(0, "DC", 7, false, ole_variant(), 0), date_value(2024, 1, 31, 10, 20, 30),
       'C', 19, 0, "2024-01-31 10:20:30"},
      {"null date", t_ftd(0, "D2", 7, false, ole_variant(), 2), ole_variant(), 'D', 8, 0, std::string(8, ' ')},
      {"int 42", t_ftd(0, "I4", 3), ole_variant(42), 'N', 11, 0, "         42"},
      {"null int", t_ftd(0, "I4N", 3), ole_variant(), 'N', 11, 0, std::string(11, ' ')},
      {"signed byte", t_ftd(0, "I1", 16), ole_variant(static_cast<signed char>(-128)), 'N', 4, 0, "-128"},
      {"short", t_ftd(0, "I2", 2), ole_variant(static_cast<short>(-32768)), 'N', 6, 0, "-32768"},
      {"byte", t_ftd(0, "U1", 17), ole_variant(static_cast<unsigned char>(200)), 'N', 6, 0, "   200"},
      {"ushort", t_ftd(0, "U2", 18), ole_variant(static_cast<unsigned short>(65535)), 'N', 11, 0,
       "      65535"},
      {"uint", t_ftd(0, "U4", 19), ole_variant(4294967295u), 'N', 19, 5, "         4294967295"},
      {"float", t_ftd(0, "R4", 4), ole_variant(1.5f), 'N', 19, 5, "      1.500000e+000"},
      {"currency", t_ftd(0, "CY", 6), ole_variant(ole_currency{125000}), 'N', 19, 5,
       "               12.5"},
      {"decimal", t_ftd(0, "DEC", 14, false, ole_variant(), 0x0A02),
       ole_variant::from_string("-12345678.25", 14), 'N', 12, 2, "-12345678.25"},
      {"decimal without kind", t_ftd(0, "DEC0", 14), ole_variant::from_string("7", 14), 'N', 2, 0, " 7"},
      {"double", t_ftd(0, "R8", 5), ole_variant(-2.75), 'B', 8, 0, double_bytes(-2.75)},
      {"string", t_ftd(10, "S10", 8), ole_variant("abc"), 'C', 11, 0, "abc        "},
      {"string cut", t_ftd(3, "S3", 8), ole_variant("abcdef"), 'C', 4, 0, "abcd"},
      {"string 254", t_ftd(254, "S254", 8), ole_variant(std::string(254, 'w')), 'C', 255, 0,
       std::string(254, 'w') + " "},
      {"string 255", t_ftd(255, "S255", 8), ole_variant(std::string(255, 'v')), 'C', 255, 0,
       std::string(255, 'v')},
      {"empty memo", t_ftd(0, "M0", 8), ole_variant(""), 'M', 10, 0, std::string(10, ' ')},
      {"null memo", t_ftd(300, "M1", 8), ole_variant(), 'M', 10, 0, std::string(10, ' ')},
      {"text memo", t_ftd(0, "M2", 8), ole_variant(std::string(600, 'm')), 'M', 10, 0, "         1"},
      {"binary memo", t_ftd(0, "M3", 0x2011), bytes_value({0x01, 0xFF}), 'M', 10, 0, "         3"},
      {"int64 memo", t_ftd(0, "M4", 20), ole_variant(int64_t{-9000000000}), 'M', 10, 0, "         4"},
  };
}

class dbf_table : public ::testing::Test {
 protected:
  temp_dir dir;

  // Creates table `name` with the columns and appends one record of their
  // values; answers the file's bytes.
  std::string write_one(const std::string& name, const std::vector<column_case>& cases) {
    udb_schema schema;
    udb_record record;
    for (const column_case& c : cases) {
      schema.add(c.column);
      record.add(c.column.name, c.column.size, c.value);
    }
    dbf_database db(dir.path(), dbf_database::flag_create);
    auto table = db.create_table(name, schema, udb_indexes());
    table->append_record(record);
    return read_file(dir.file(name + ".dbf"));
  }
};

TEST_F(dbf_table, new_table_layout_and_first_record) {
  udb_schema schema;
  schema.add(t_ftd(0, "ID", 3));
  schema.add(t_ftd(20, "NAME", 8));
  schema.add(t_ftd(0, "NOTES", 8));
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    auto table = db.create_table("people", schema, udb_indexes());
    const std::string fresh = read_file(dir.file("people.dbf"));
    ASSERT_EQ(fresh.size(), 129u);
    EXPECT_EQ(static_cast<uint8_t>(fresh[0]), 0x83);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    tk_local_time(now, local);
    EXPECT_EQ(fresh[1], local.tm_year % 100);
    EXPECT_EQ(fresh[2], local.tm_mon + 1);
    EXPECT_EQ(fresh[3], local.tm_mday);
    EXPECT_EQ(le32_at(fresh, 4), 0u);
    EXPECT_EQ(le16_at(fresh, 8), 129u);
    EXPECT_EQ(le16_at(fresh, 10), 43u);
    EXPECT_EQ(fresh.substr(12, 20), std::string(20, '\0'));
    EXPECT_EQ(fresh.substr(32, 11), std::string("ID") + std::string(9, '\0'));
    EXPECT_EQ(fresh.substr(64, 11), std::string("NAME") + std::string(7, '\0'));
    EXPECT_EQ(fresh.substr(96, 11), std::string("NOTES") + std::string(6, '\0'));
    EXPECT_EQ(fresh[128], '\x0d');
    EXPECT_EQ(read_file(dir.file("people.dbt")).size(), 17u);

    udb_record r;
    r.add("ID", 0, ole_variant(7));
    r.add("NAME", 20, ole_variant("Ann"));
    r.add("NOTES", 0, ole_variant("a note"));
    table->append_record(r);
  }
  const std::string bytes = read_file(dir.file("people.dbf"));
  ASSERT_EQ(bytes.size(), 129u + 43u);  // no end-of-file mark
  EXPECT_EQ(le32_at(bytes, 4), 1u);
  EXPECT_EQ(bytes.substr(129, 43), " " + std::string(10, ' ') + "7" + "Ann" + std::string(18, ' ') +
                                       std::string(9, ' ') + "1");
  EXPECT_EQ(read_file(dir.file("people.dbt")).substr(512), "a note\x1a\x1a");
}

TEST_F(dbf_table, each_kind_gets_its_field_and_bytes) {
  const std::vector<column_case> cases = column_cases();
  const std::string bytes = write_one("kinds", cases);
  const uint32_t header = le16_at(bytes, 8);
  ASSERT_EQ(header, 32u * cases.size() + 33u);
  ASSERT_EQ(le32_at(bytes, 4), 1u);
  std::size_t at = header + 1;
  EXPECT_EQ(bytes[header], ' ') << "a live record is flagged with a space";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const column_case& c = cases[i];
    const std::size_t d = 32 + 32 * i;
    EXPECT_EQ(bytes[d + 11], c.type) << c.what;
    EXPECT_EQ(static_cast<uint8_t>(bytes[d + 16]), c.length) << c.what;
    EXPECT_EQ(static_cast<uint8_t>(bytes[d + 17]), c.decimals) << c.what;
    EXPECT_EQ(bytes.substr(at, c.length), c.bytes) << c.what;
    at += c.length;
  }
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(le16_at(bytes, 10), at - header);

  const std::string memo = read_file(dir.file("kinds.dbt"));
  EXPECT_EQ(le32_at(memo, 0), 5u);
  EXPECT_EQ(memo.substr(512, 602), std::string(600, 'm') + "\x1a\x1a");
  EXPECT_EQ(memo.substr(3 * 512, 8), "0x01FF\x1a\x1a");
  EXPECT_EQ(memo.substr(4 * 512), "-9000000000\x1a\x1a");
}

TEST_F(dbf_table, reads_back_every_kind_it_writes) {
  const std::vector<column_case> cases = column_cases();
  write_one("back", cases);
  // What each written value reads back as: kind and text.
  struct expected {
    uint16_t vt;
    std::string text;
  };
  const std::vector<expected> back = {
      {11, "1"}, {11, "0"}, {7, "2024-01-31"}, {7, "2024-01-31 10:20:30"}, {7, "1950-06-01"},
      {7, "0001-01-01"}, {0, ""}, {8, "2024-01-31 10:20:30"}, {0, ""}, {20, "42"}, {0, ""},
      {2, "-128"}, {3, "-32768"}, {3, "200"}, {20, "65535"}, {14, "4294967295"}, {14, "1.5"},
      {14, "12.5"}, {14, "-12345678.25"}, {16, "7"}, {5, "-2.750000000000000e+000"}, {8, "abc"},
      {8, "abcd"}, {8, std::string(254, 'w')}, {8, std::string(255, 'v')}, {0, ""}, {0, ""},
      {8, std::string(600, 'm')}, {8, "0x01FF"}, {8, "-9000000000"},
  };
  ASSERT_EQ(back.size(), cases.size());

  dbf_database db(dir.path(), dbf_database::flag_create);
  auto table = db.get_table("back", dbf_recordset::open_read);
  ASSERT_EQ(table->record_count(), 1u);
  ASSERT_TRUE(table->fetch_row());
  udb_record* r = table->get_item();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ((*r)[i].name, cases[i].column.name) << cases[i].what;
    EXPECT_EQ((*r)[i].get_vartype(), back[i].vt) << cases[i].what;
    EXPECT_EQ((*r)[i].to_string(), back[i].text) << cases[i].what;
  }
  table->next();
  EXPECT_FALSE(table->fetch_row());
  EXPECT_EQ(table->get_item(), nullptr);
}

TEST_F(dbf_table, count_matches_complete_records_after_each_append) {
  udb_schema schema;
  schema.add(t_ftd(0, "N", 3));
  schema.add(t_ftd(0, "M", 8));
  dbf_database db(dir.path(), dbf_database::flag_create);
  auto table = db.create_table("grow", schema, udb_indexes());
  const std::string path = dir.file("grow.dbf");
  const uint32_t header = 32 * 2 + 33;
  const uint32_t length = 1 + 11 + 10;
  for (uint32_t i = 0; i < 6; ++i) {
    udb_record r;
    r.add("N", 0, ole_variant(static_cast<int>(i)));
    r.add("M", 0, ole_variant(i % 2 ? "memo text" : ""));
    table->append_record(r);
    const std::string bytes = read_file(path);
    EXPECT_EQ(le32_at(bytes, 4), i + 1);
    EXPECT_EQ(bytes.size(), header + (i + 1) * length);
    EXPECT_EQ(bytes.substr(header + i * length, 12), " " + std::string(10, ' ') + std::to_string(i));
    // The memo file's next free block is up to date as well: one block per
    // memo stored so far (odd records hold one).
    EXPECT_EQ(le32_at(read_file(dir.file("grow.dbt")), 0), 1 + (i + 1) / 2);
  }
  EXPECT_EQ(table->record_count(), 6u);
}

TEST_F(dbf_table, record_with_missing_or_extra_fields) {
  udb_schema schema;
  schema.add(t_ftd(0, "A", 3));
  schema.add(t_ftd(3, "B", 8));
  dbf_database db(dir.path(), dbf_database::flag_create);
  auto table = db.create_table("short", schema, udb_indexes());
  udb_record one;
  one.add("A", 0, ole_variant(1));
  table->append_record(one);  // B stays blank
  udb_record three;
  three.add("A", 0, ole_variant(2));
  three.add("B", 3, ole_variant("xy"));
  three.add("C", 3, ole_variant("ignored"));
  table->append_record(three);
  const std::string bytes = read_file(dir.file("short.dbf"));
  EXPECT_EQ(bytes.substr(97), "           1    " + std::string("           2xy  "));
}

TEST_F(dbf_table, a_number_wider_than_its_field_is_refused) {
  // An existing table (opened in merge mode) may have narrower fields than
  // the values: cutting digits would store a different number.
  udb_schema schema;
  schema.add(t_ftd(0, "SMALL", 16));  // N(4)
  schema.add(t_ftd(4, "TEXT", 8));
  dbf_database db(dir.path(), dbf_database::flag_create);
  auto table = db.create_table("narrow", schema, udb_indexes());
  udb_record r;
  r.add("SMALL", 0, ole_variant(123456));
  r.add("TEXT", 4, ole_variant("abc"));
  try {
    table->append_record(r);
    FAIL() << "no error";
  } catch (const dbf_exception& e) {
    EXPECT_EQ(e.message(), "Number is too long for its field");
  }
  EXPECT_EQ(table->record_count(), 0u);
  EXPECT_EQ(read_file(dir.file("narrow.dbf")).size(), 32u * 2 + 33);
}

// A field with fewer decimals than a value (an existing table's, in merge
// mode) holds the nearest value it can, half away from zero, rather than
// losing the record or holding more places than it declares; the log says
// so once for the field.
TEST_F(dbf_table, a_number_with_more_places_than_its_field_is_rounded_to_them) {
  udb_schema schema;
  schema.add(t_ftd(0, "AMOUNT", 14, false, ole_variant(), decimal_kind{8, 2}.pack()));  // N(10,2)
  dbf_database db(dir.path(), dbf_database::flag_create);
  auto table = db.create_table("amounts", schema, udb_indexes());
  struct {
    const char* value;
    const char* field;
  } cases[] = {
      {"1.005", "      1.01"},       {"-9.995", "    -10.00"},   {"-0.001", "      0.00"},
      {"0.125", "      0.13"},       {"12.5", "      12.5"},      {"1234567.891", "1234567.89"},
      {"0.12345678901234567890123456789012", "      0.12"},
  };
  trace_capture trace(3);
  for (const auto& c : cases) {
    udb_record r;
    r.add("AMOUNT", 0, ole_variant::from_string(c.value, ole_variant::vt_decimal));
    table->append_record(r);
  }
  const std::string bytes = read_file(dir.file("amounts.dbf"));
  const std::size_t first = 32u * 2 + 1;
  ASSERT_EQ(bytes.size(), first + std::size(cases) * 11);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(bytes.substr(first + i * 11 + 1, 10), cases[i].field) << cases[i].value;
  const std::string log = trace.text();
  EXPECT_NE(log.find("Number 1.005 written as 1.01, the nearest value its field of 2 decimals holds"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("-9.995"), std::string::npos) << log;
}

// A minimal valid table: one C(3) field, `records` records.
std::string small_table(uint32_t records, uint8_t version = 0x03) {
  std::string b(32, '\0');
  b[0] = static_cast<char>(version);
  b.replace(4, 4, le32_bytes(records));
  b.replace(8, 2, le16_bytes(65));
  b.replace(10, 2, le16_bytes(4));
  std::string d(32, '\0');
  d.replace(0, 3, "TXT");
  d[11] = 'C';
  d[16] = 3;
  b += d + "\x0d";
  for (uint32_t i = 0; i < records; ++i) b += " r" + std::to_string(i % 10) + " ";
  return b;
}

TEST_F(dbf_table, malformed_files_are_refused_with_their_message) {
  const std::string not_dbf = "File does not comply with DBF format";
  const std::string corrupted = "DBF file is corrupted";
  struct {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"20-byte file", std::string(20, '\3'), not_dbf},
      {"empty file", "", not_dbf},
      {"record length 1", small_table(2).replace(10, 2, le16_bytes(1)), not_dbf},
      {"record length 0", small_table(2).replace(10, 2, le16_bytes(0)), not_dbf},
      {"negative count", small_table(2).replace(4, 4, le32_bytes(0x80000000)), not_dbf},
      {"count beyond the file", small_table(2).replace(4, 4, le32_bytes(3)), not_dbf},
      {"huge count", small_table(2).replace(4, 4, le32_bytes(0x7FFFFFFF)), not_dbf},
      {"last record cut", small_table(2).substr(0, 65 + 7), not_dbf},
      {"header beyond the file", small_table(0).replace(8, 2, le16_bytes(0xFFFF)), not_dbf},
      {"header length 0", small_table(1).replace(8, 2, le16_bytes(0)), corrupted},
      {"field longer than the record", small_table(1).replace(48, 1, std::string(1, '\x09')), corrupted},
      {"C field length over 16 bits", small_table(1).replace(49, 1, std::string(1, '\x01')), corrupted},
      {"no terminator before the records", small_table(1).replace(64, 1, "X").replace(8, 2, le16_bytes(64)),
       corrupted},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file("bad.dbf");
    write_file(path, c.bytes);
    try {
      dbf_recordset t(path, dbf_recordset::open_read);
      ADD_FAILURE() << c.what << ": opened";
    } catch (const dbf_exception& e) {
      EXPECT_EQ(e.message(), c.message) << c.what;
    }
  }
}

TEST_F(dbf_table, header_without_terminator_ends_after_its_descriptors) {
  // Header length 65 leaves room for one descriptor and the terminator; a
  // writer that put a space there still gets its one field read.
  std::string b = small_table(1);
  b[64] = ' ';
  const std::string path = dir.file("noterm.dbf");
  write_file(path, b);
  dbf_recordset t(path, dbf_recordset::open_read);
  ASSERT_EQ(t.schema().size(), 1u);
  EXPECT_EQ(t.get_item()->operator[](0).to_string(), "r0");
}

TEST_F(dbf_table, deleted_records_are_flagged_with_a_star) {
  std::string b = small_table(3);
  b[65 + 4] = '*';
  const std::string path = dir.file("del.dbf");
  write_file(path, b);
  dbf_recordset t(path, dbf_recordset::open_read);
  std::vector<bool> flags;
  for (t.first(); t.fetch_row(); t.next()) flags.push_back(t.is_deleted());
  EXPECT_EQ(flags, (std::vector<bool>{false, true, false}));
  t.prev();
  t.prev();
  EXPECT_EQ(t.get_item()->operator[](0).to_string(), "r1");
  t.first();
  t.prev();
  EXPECT_EQ(t.get_item()->operator[](0).to_string(), "r0");
}

TEST_F(dbf_table, c_fields_of_older_writers_keep_their_16_bit_length) {
  // A C field of length 256 (descriptor bytes 0x00 0x01), then a C(2).
  std::string b(32, '\0');
  b[0] = 0x03;
  b.replace(4, 4, le32_bytes(1));
  b.replace(8, 2, le16_bytes(32 * 2 + 33));
  b.replace(10, 2, le16_bytes(1 + 256 + 2));
  std::string wide(32, '\0'), tail(32, '\0');
  wide.replace(0, 4, "WIDE");
  wide[11] = 'C';
  wide[17] = 1;
  tail.replace(0, 4, "TAIL");
  tail[11] = 'C';
  tail[16] = 2;
  b += wide + tail + "\x0d" + " " + std::string(255, 'w') + "!" + "ok";
  const std::string path = dir.file("wide.dbf");
  write_file(path, b);
  dbf_recordset t(path, dbf_recordset::open_read);
  ASSERT_EQ(t.schema().size(), 2u);
  EXPECT_EQ(t.schema()[0].size, 256u);
  udb_record* r = t.get_item();
  EXPECT_EQ((*r)[0].to_string(), std::string(255, 'w') + "!");
  EXPECT_EQ((*r)[1].to_string(), "ok");
}

TEST_F(dbf_table, memos_are_not_written_into_other_memo_formats) {
  // A dBASE IV table: its memo file is read, but our dBASE III memo blocks
  // would corrupt it, so a non-empty memo fails the record. A B field of
  // length 10 there is a binary memo, not a double, and a P field a picture
  // memo: their references are never written from the value either.
  struct {
    char type;
    ole_variant value;
  } cases[] = {{'M', ole_variant("text")}, {'B', ole_variant(12.5)}, {'P', ole_variant("12")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::string b(32, '\0');
    b[0] = static_cast<char>(0x8B);
    b.replace(8, 2, le16_bytes(65));
    b.replace(10, 2, le16_bytes(11));
    std::string d(32, '\0');
    d.replace(0, 4, "NOTE");
    d[11] = c.type;
    d[16] = 10;
    b += d + "\x0d";
    write_file(dir.file("iv.dbf"), b);
    const std::string memo = std::string(20, '\0') + le16_bytes(512) + std::string(10, '\0');
    write_file(dir.file("iv.dbt"), memo);
    dbf_recordset t(dir.file("iv.dbf"), dbf_recordset::open_append);
    udb_record r;
    r.add("NOTE", 0, c.value);
    try {
      t.append_record(r);
      ADD_FAILURE() << "no error";
    } catch (const dbf_exception& e) {
      EXPECT_EQ(e.message(), "Unsupported memo file format");
    }
    r[0].set_value(ole_variant(""));
    t.append_record(r);
    EXPECT_EQ(t.record_count(), 1u);
    EXPECT_EQ(read_file(dir.file("iv.dbf")).substr(65), std::string(11, ' '));
    EXPECT_EQ(read_file(dir.file("iv.dbt")), memo);
  }
}

struct recording_reporter : dbf_error_reporter {
  std::vector<std::string> reports;
  void report(const tk_exception& e, const std::string& table) override {
    reports.push_back(table + ": " + e.what());
  }
};

TEST_F(dbf_table, missing_memo_file_is_reported_and_survived) {
  udb_schema schema;
  schema.add(t_ftd(0, "ID", 3));
  schema.add(t_ftd(0, "NOTES", 8));
  recording_reporter reporter;
  dbf_set_error_reporter(&reporter);
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    {
      auto t = db.create_table("memo", schema, udb_indexes());
      udb_record r;
      r.add("ID", 0, ole_variant(1));
      r.add("NOTES", 0, ole_variant("kept"));
      t->append_record(r);
    }
    ASSERT_EQ(std::remove(dir.file("memo.dbt").c_str()), 0);
    auto t = db.get_table("memo", dbf_recordset::open_append);
    EXPECT_EQ(reporter.reports, std::vector<std::string>{"memo: Memo file not found"});
    EXPECT_FALSE(static_cast<dbf_recordset&>(*t).has_memo_file());
    udb_record* back = t->get_item();
    EXPECT_EQ((*back)[0].to_string(), "1");
    EXPECT_TRUE((*back)[1].is_empty());

    udb_record empty_memo;
    empty_memo.add("ID", 0, ole_variant(2));
    empty_memo.add("NOTES", 0, ole_variant(""));
    t->append_record(empty_memo);
    udb_record with_memo;
    with_memo.add("ID", 0, ole_variant(3));
    with_memo.add("NOTES", 0, ole_variant("lost?"));
    // Storing a memo needs the memo file: that record fails as opening the
    // file would, and the table goes on.
    try {
      t->append_record(with_memo);
      ADD_FAILURE() << "a memo was stored without a memo file";
    } catch (const dbf_exception& e) {
      EXPECT_STREQ(e.what(), "Error opening file");
      EXPECT_EQ(e.level(), el_recoverable);
    }
    EXPECT_EQ(t->record_count(), 2u);
    t->append_record(empty_memo);
    EXPECT_EQ(t->record_count(), 3u);
  }
  dbf_set_error_reporter(nullptr);
}

TEST_F(dbf_table, memo_kind_follows_the_version_byte) {
  struct {
    uint8_t version;
    uint8_t flags;
    int kind;
    const char* memo_name;  // written beside the table
    std::string memo;
  } cases[] = {
      {0x03, 0, dbf_memo_none, nullptr, ""},
      {0x83, 0, dbf_memo_old, "t.dbt", le32_bytes(1) + std::string(13, '\0')},
      {0x8B, 0, dbf_memo_dbase4, "t.dbt", std::string(20, '\0') + le16_bytes(512) + std::string(10, '\0')},
      {0x7B, 0, dbf_memo_dbase4, "T.DBT", std::string(20, '\0') + le16_bytes(512) + std::string(10, '\0')},
      {0xCB, 0, dbf_memo_dbase4, "t.dbt", std::string(20, '\0') + le16_bytes(512) + std::string(10, '\0')},
      {0xF5, 0, dbf_memo_fpt, "t.fpt", std::string(6, '\0') + std::string("\x00\x40", 2)},
      {0x30, 0x02, dbf_memo_vfp, "t.FPT", std::string(6, '\0') + std::string("\x00\x40", 2)},
      {0x30, 0x06, dbf_memo_dct, "t.dct", std::string(6, '\0') + std::string("\x00\x40", 2)},
      {0x31, 0x00, dbf_memo_none, nullptr, ""},
      {0xE5, 0, dbf_memo_smt, "t.smt", std::string(4, '\0') + le32_bytes(32) + std::string(504, '\0')},
  };
  for (const auto& c : cases) {
    temp_dir d;
    std::string table = small_table(1, c.version);
    table[28] = static_cast<char>(c.flags);
    write_file(d.file("t.dbf"), table);
    if (c.memo_name) write_file(d.file(c.memo_name), c.memo);
    dbf_recordset t(d.file("t.dbf"), dbf_recordset::open_read);
    EXPECT_EQ(t.get_memo_type(), c.kind) << int{c.version};
    EXPECT_EQ(t.has_memo_file(), c.memo_name != nullptr) << int{c.version};
  }
}

TEST_F(dbf_table, memo_references_that_point_nowhere_fail_the_record) {
  udb_schema schema;
  schema.add(t_ftd(0, "NOTES", 8));
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    auto t = db.create_table("refs", schema, udb_indexes());
    udb_record r;
    r.add("NOTES", 0, ole_variant("x"));
    t->append_record(r);
    t->append_record(r);
  }
  std::string bytes = read_file(dir.file("refs.dbf"));
  bytes.replace(65 + 1 + 11, 10, "       999");  // second record, block 999
  write_file(dir.file("refs.dbf"), bytes);
  dbf_recordset t(dir.file("refs.dbf"), dbf_recordset::open_read);
  EXPECT_EQ(t.get_item()->operator[](0).to_string(), "x");
  t.next();
  try {
    t.get_item();
    FAIL() << "no error";
  } catch (const dbf_exception& e) {
    EXPECT_EQ(e.message(), "Failed to read MEMO field");
  }
}

}  // namespace
