// Column handlers against the stand-in: what each Oracle type becomes in
// the schema and which value is read back, NULLs included.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ora/table_reader.h"
#include "ora/column_handlers.h"
#include "ora/tests/test_support.h"

namespace {

using ora_test::read_rows;

class ora_type_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_home = new service_home;
    s_home->setup("ORCL", "scott", "tiger", R"sql(
CREATE TABLE ALLTYPES (
  C_VARCHAR VARCHAR2(20) NOT NULL,
  C_CHAR CHAR(5),
  C_NVARCHAR NVARCHAR2(10),
  C_NUM NUMBER(10,2),
  C_LONG LONG,
  C_ROWID ROWID,
  C_IYM INTERVAL YEAR TO MONTH,
  C_IDS INTERVAL DAY TO SECOND,
  C_DATE DATE,
  C_TS TIMESTAMP,
  C_TSTZ TIMESTAMP WITH TIME ZONE,
  C_TSLTZ TIMESTAMP WITH LOCAL TIME ZONE,
  C_RAW RAW(4),
  C_CLOB CLOB,
  C_BLOB BLOB,
  C_BFILE BFILE,
  C_BDOUBLE BINARY_DOUBLE,
  C_BFLOAT BINARY_FLOAT
);
INSERT INTO ALLTYPES VALUES ('hello', 'ab', 'nv', 12345.67, 'long text', 'AAAAB0AABAAAAAQAAA',
  INTERVAL '2-3' YEAR TO MONTH, INTERVAL '4 5:12:10.222' DAY TO SECOND,
  TO_DATE('2003-03-14 10:05:00', 'YYYY-MM-DD HH24:MI:SS'),
  TIMESTAMP '2003-03-14 10:05:00.75', TIMESTAMP '2003-03-14 10:05:00.75 +02:00',
  TIMESTAMP '2003-03-14 10:05:00.75',
  HEXTORAW('01AB'), 'clob text', HEXTORAW('DEADBEEF'), BFILENAME('DIR', 'f.txt'), 1.5d, 2.5f);
INSERT INTO ALLTYPES (C_VARCHAR) VALUES ('x');

CREATE TABLE NUMS (
  N2 NUMBER(2), N4 NUMBER(4), N10 NUMBER(10), N19 NUMBER(19), N20 NUMBER(20), N NUMBER,
  N102 NUMBER(10,2), N3M2 NUMBER(3,-2), F10 FLOAT(10), F FLOAT, N55 NUMBER(5,5)
);
INSERT INTO NUMS VALUES (-12, 1234, 1234567890, 1234567890123456789, 12345678901234567890, 1.5,
  -12345.67, 12345, 1000, 0.5, 0.12345);

-- Values a column's integer kind cannot hold, and a scale above the precision.
CREATE TABLE NUMWIDE (N10 NUMBER(10), N19 NUMBER(19), N3M2 NUMBER(3,-2), F10 FLOAT(10),
  N25 NUMBER(2,5), N382 NUMBER(38,2));
INSERT INTO NUMWIDE VALUES (9999999999, 9999999999999999999, 99900, 0.5, 0.00012, 1e30);
INSERT INTO NUMWIDE VALUES (-2147483648, -9223372036854775807, -400, 12, -0.00099, 1.25);

CREATE TABLE LONGRAWS (ID NUMBER(5), C_LONGRAW LONG RAW);
INSERT INTO LONGRAWS VALUES (1, HEXTORAW('01AB'));
INSERT INTO LONGRAWS VALUES (2, NULL);
INSERT INTO LONGRAWS VALUES (3, HEXTORAW(RPAD('01', 2000002, '23')));

CREATE TABLE LOBS (ID NUMBER(5), C CLOB, B BLOB);
INSERT INTO LOBS VALUES (1, TO_CLOB(RPAD('<', 70000, '0123456789')), NULL);
INSERT INTO LOBS VALUES (2, EMPTY_CLOB(), EMPTY_BLOB());
INSERT INTO LOBS VALUES (3, NULL, HEXTORAW(RPAD('AB', 80000, 'CD')));
)sql");
  }
  static void TearDownTestSuite() {
    delete s_home;
    s_home = nullptr;
  }

  void SetUp() override { m_db = m_engine.open_db("ORCL", "scott", "tiger"); }

  std::unique_ptr<udb_table> table(const std::string& name) { return m_db->get_table(name, ora_table::open_with_keys); }

  static service_home* s_home;
  ora_engine m_engine;
  std::unique_ptr<ora_database> m_db;
};

service_home* ora_type_test::s_home = nullptr;

struct column_case {
  const char* name;
  uint16_t vartype;
  uint32_t size;
  int32_t kind;
  bool not_null;
  uint16_t value_vt;      // kind of the value read from the first row
  const char* value;      // its text
  const char* null_value; // the text read from the row of NULLs
};

// Every handler of the type table, one column each.
const column_case kAllTypes[] = {
    {"C_VARCHAR", 8, 20, 0, true, 8, "hello", "x"},
    {"C_CHAR", 8, 5, 0, false, 8, "ab   ", "<null>"},
    {"C_NVARCHAR", 8, 20, 0, false, 8, "nv", "<null>"},
    {"C_NUM", 14, 0, 0x0A02, false, 14, "12345.67", "<null>"},
    {"C_LONG", 8, 1000000, 0, false, 8, "long text", "<null>"},
    {"C_ROWID", 8, 255, 0, false, 8, "AAAAB0AABAAAAAQAAA", "<null>"},
    {"C_IYM", 8, 16, 0, false, 8, "+02-03", "<null>"},
    // The interval text is longer than the 16-byte buffer: OCI cuts it to 15
    // characters and reports success with information, which is no error.
    {"C_IDS", 8, 16, 0, false, 8, "+04 05:12:10.22", "<null>"},
    {"C_DATE", 7, 0, 1, false, 7, "2003-03-14 10:05:00", "<null>"},
    // Every timestamp kind arrives as a DATE: fractions and zones are lost.
    {"C_TS", 7, 0, 1, false, 7, "2003-03-14 10:05:00", "<null>"},
    {"C_TSTZ", 7, 0, 1, false, 7, "2003-03-14 10:05:00", "<null>"},
    {"C_TSLTZ", 7, 0, 1, false, 7, "2003-03-14 10:05:00", "<null>"},
    // RAW values always have the declared size; the bytes past a shorter
    // value are zero.
    {"C_RAW", 65, 4, 0, false, 0x2011, "0x01AB0000", "<null>"},
    {"C_CLOB", 8, 0, 0, false, 8, "clob text", "<null>"},
    {"C_BLOB", 65, 0, 0, false, 0x2011, "0xDEADBEEF", "<null>"},
    {"C_BFILE", 8, 18, 0, true, 8, "<unsupported type>", "<unsupported type>"},
    {"C_BDOUBLE", 8, 18, 0, true, 8, "<unsupported type>", "<unsupported type>"},
    {"C_BFLOAT", 8, 18, 0, true, 8, "<unsupported type>", "<unsupported type>"},
};

TEST_F(ora_type_test, every_type_has_its_schema_entry_and_value) {
  auto t = table("ALLTYPES");
  const udb_schema& schema = t->schema();
  ASSERT_EQ(schema.size(), std::size(kAllTypes));
  ASSERT_EQ(t->record_count(), 2u);

  ASSERT_TRUE(t->fetch_row());
  const udb_record* values = t->get_item();
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(values->size(), std::size(kAllTypes));
  for (std::size_t i = 0; i < std::size(kAllTypes); ++i) {
    const column_case& c = kAllTypes[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(schema[i].name, c.name);
    EXPECT_EQ(schema[i].vartype, c.vartype);
    EXPECT_EQ(schema[i].size, c.size);
    EXPECT_EQ(schema[i].kind, c.kind);
    EXPECT_EQ(schema[i].b_not_null, c.not_null);
    EXPECT_TRUE(schema[i].default_value.is_empty());
    EXPECT_EQ((*values)[i].name, c.name);
    EXPECT_EQ((*values)[i].size, c.size);
    EXPECT_EQ((*values)[i].vt(), c.value_vt);
    EXPECT_EQ((*values)[i].to_string(), c.value);
  }
  t->next();

  ASSERT_TRUE(t->fetch_row());
  const udb_record* nulls = t->get_item();
  ASSERT_NE(nulls, nullptr);
  for (std::size_t i = 0; i < std::size(kAllTypes); ++i) {
    const column_case& c = kAllTypes[i];
    SCOPED_TRACE(c.name);
    const udb_field& f = (*nulls)[i];
    EXPECT_EQ(f.vt() == ole_variant::vt_empty ? std::string("<null>") : f.to_string(), c.null_value);
  }
  t->next();
  EXPECT_FALSE(t->fetch_row());
}

struct number_case {
  const char* name;
  uint16_t vartype;
  int32_t kind;
  const char* value;
};

TEST_F(ora_type_test, number_columns_get_the_smallest_kind_that_holds_them) {
  const number_case cases[] = {
      {"N2", 16, 0, "-12"},
      {"N4", 2, 0, "1234"},
      {"N10", 3, 0, "1234567890"},
      {"N19", 20, 0, "1234567890123456789"},
      {"N20", 5, 0, "1.234567890123457e+019"},
      {"N", 5, 0, "1.500000000000000e+000"},
      {"N102", 14, 0x0A02, "-12345.67"},
      // NUMBER(3,-2) holds whole hundreds up to 99,900: five digits.
      {"N3M2", 3, 0, "12300"},
      // FLOAT(10) describes as precision 10 (bits), scale -127: a double.
      {"F10", 5, 0, "1.000000000000000e+003"},
      // FLOAT is precision 126: beyond 38, a double.
      {"F", 5, 0, "5.000000000000000e-001"},
      // Precision equal to the scale is recorded one digit wider.
      {"N55", 14, 0x0605, "0.12345"},
  };
  auto t = table("NUMS");
  ASSERT_EQ(t->schema().size(), std::size(cases));
  auto rows = read_rows(*t);
  ASSERT_EQ(rows.size(), 1u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const t_ftd& f = t->schema()[i];
    EXPECT_EQ(f.name, cases[i].name);
    EXPECT_EQ(f.vartype, cases[i].vartype);
    EXPECT_EQ(f.kind, cases[i].kind);
    EXPECT_EQ(f.size, 0u);
    EXPECT_EQ(rows[0][i], cases[i].value);
  }
}

// The schema keeps the refined kind, but no value is changed to fit it: a
// value the kind cannot hold (NUMBER(10) beyond 32 bits, NUMBER(19) beyond
// 64) is read as the exact number instead (a decimal; past its 96 bits, its
// exact text). A scale above the precision widens the precision to one digit
// more than the scale, so that the value fits.
TEST_F(ora_type_test, numbers_are_never_cut_to_the_columns_kind) {
  struct wide_case {
    const char* name;
    uint16_t vartype;
    int32_t kind;
    const char* values[2];
    uint16_t second_vt;  // the kind of the second row's value, which fits
  } cases[] = {
      {"N10", 3, 0, {"9999999999", "-2147483648"}, 3},
      {"N19", 20, 0, {"9999999999999999999", "-9223372036854775807"}, 20},
      {"N3M2", 3, 0, {"99900", "-400"}, 3},
      {"F10", 5, 0, {"5.000000000000000e-001", "1.200000000000000e+001"}, 5},
      {"N25", 14, 0x0605, {"0.00012", "-0.00099"}, 14},
      // Beyond the 96 bits of a decimal: the exact digits, not no value.
      {"N382", 14, 0x2602, {"1000000000000000000000000000000", "1.25"}, 14},
  };
  auto t = table("NUMWIDE");
  ASSERT_EQ(t->schema().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(t->schema()[i].vartype, cases[i].vartype);
    EXPECT_EQ(t->schema()[i].kind, cases[i].kind);
  }
  for (int row = 0; row < 2; ++row) {
    ASSERT_TRUE(t->fetch_row());
    const udb_record* r = t->get_item();
    ASSERT_NE(r, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(std::string(cases[i].name) + " row " + std::to_string(row));
      EXPECT_EQ((*r)[i].to_string(), cases[i].values[row]);
      if (row == 1) {
        EXPECT_EQ((*r)[i].vt(), cases[i].second_vt);
      }
    }
    t->next();
  }
  EXPECT_FALSE(t->fetch_row());
}

TEST_F(ora_type_test, long_raw_arrives_through_its_hexadecimal_text) {
  auto t = table("LONGRAWS");
  const t_ftd& f = t->schema()[1];
  EXPECT_EQ(f.vartype, 65);
  EXPECT_EQ(f.size, 1000000u);
  ASSERT_TRUE(t->fetch_row());
  const udb_record* r = t->get_item();
  ASSERT_NE(r, nullptr);
  const uint8_t* bytes = nullptr;
  ASSERT_EQ((*r)[1].vt(), ole_variant::vt_byte_array);
  ASSERT_EQ((*r)[1].get_bytes(bytes), 2u);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0xAB);
  t->next();
  ASSERT_TRUE(t->fetch_row());
  EXPECT_TRUE(t->get_item()->operator[](1).is_empty());
  t->next();

  // A value longer than the buffer arrives cut, like a long LONG: its first
  // 999,999 bytes, the whole pairs of hexadecimal digits the buffer holds.
  ASSERT_TRUE(t->fetch_row());
  r = t->get_item();
  ASSERT_EQ((*r)[1].vt(), ole_variant::vt_byte_array);
  const auto cut = (*r)[1].bytes();
  ASSERT_EQ(cut.size(), 999999u);
  EXPECT_EQ(cut[0], 0x01);
  EXPECT_EQ(cut[1], 0x23);
  EXPECT_EQ(cut[999998], 0x23);
  t->next();
  EXPECT_FALSE(t->fetch_row());
}

TEST_F(ora_type_test, lobs_are_read_whole_piece_by_piece) {
  std::string expected = "<";
  while (expected.size() < 70000) expected += "0123456789";
  expected.resize(70000);
  std::string blob(40000, '\xCD');
  blob[0] = '\xAB';

  auto t = table("LOBS");
  EXPECT_EQ(t->schema()[1].vartype, 8);
  EXPECT_EQ(t->schema()[2].vartype, 65);

  ASSERT_TRUE(t->fetch_row());
  const udb_record* r = t->get_item();
  EXPECT_EQ((*r)[1].vt(), ole_variant::vt_bstr);
  EXPECT_EQ((*r)[1].to_string().size(), 70000u);
  EXPECT_TRUE((*r)[1].to_string() == expected) << "the 70,000 characters differ";
  EXPECT_TRUE((*r)[2].is_empty());
  t->next();

  // An empty CLOB is an empty text, not a NULL; an empty BLOB no bytes.
  ASSERT_TRUE(t->fetch_row());
  r = t->get_item();
  EXPECT_EQ((*r)[1].vt(), ole_variant::vt_bstr);
  EXPECT_EQ((*r)[1].to_string(), "");
  EXPECT_EQ((*r)[2].vt(), ole_variant::vt_byte_array);
  EXPECT_EQ((*r)[2].bytes().size(), 0u);
  t->next();

  ASSERT_TRUE(t->fetch_row());
  r = t->get_item();
  EXPECT_TRUE((*r)[1].is_empty());
  const auto bytes = (*r)[2].bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), blob);
  t->next();
  EXPECT_FALSE(t->fetch_row());
}

// Oracle's 7-byte DATE: century + 100, year of century + 100, month, day,
// hour + 1, minute + 1, second + 1.
TEST(ora_date_bytes, decode_into_date_parts) {
  struct {
    unsigned char bytes[7];
    ole_date_parts parts;
  } cases[] = {
      {{120, 103, 3, 14, 11, 6, 1}, {2003, 3, 0, 14, 10, 5, 0, 0}},
      {{119, 192, 11, 30, 16, 18, 1}, {1992, 11, 0, 30, 15, 17, 0, 0}},
      {{120, 100, 1, 1, 1, 1, 1}, {2000, 1, 0, 1, 0, 0, 0, 0}},
      {{120, 124, 12, 31, 24, 60, 60}, {2024, 12, 0, 31, 23, 59, 59, 0}},
      // Zero time bytes (never written by a server) read as 0, not -1.
      {{120, 103, 3, 14, 0, 0, 0}, {2003, 3, 0, 14, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parts.year);
    EXPECT_EQ(ora_date::decode(c.bytes), c.parts);
  }
}

}  // namespace
