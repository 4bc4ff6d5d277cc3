// Fetched values through the C API: Oracle's number texts, the 7-byte
// DATE, truncation, indicators and the text forms of the other types.
#include <gtest/gtest.h>

#include <cstring>

#include "oraemu/tests/oci_harness.h"

namespace oraemu_test {
namespace {

struct fetched {
  sword status = 0;
  std::vector<unsigned char> bytes;  // the whole buffer after the fetch
  sb2 ind = 0;
  ub2 rlen = 0, rcode = 0;
  std::string error;  // OCIErrorGet right after the fetch
};

// Fetches every row of a one-column query with the given external type
// and buffer size; the buffer starts filled with 0x5A.
std::vector<fetched> fetch_all(oci_session& s, const std::string& sql, ub2 dty, sb4 size, bool with_ind = true) {
  stmt_handle st(s);
  EXPECT_EQ(st.prepare(sql), OCI_SUCCESS);
  EXPECT_EQ(oci().StmtExecute(s.svc, st.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
      << sql << ": " << s.error_text();
  std::vector<unsigned char> buf(static_cast<size_t>(size));
  sb2 ind = 7;
  ub2 rlen = 0, rcode = 0;
  OCIDefine* d = nullptr;
  EXPECT_EQ(oci().DefineByPos(st.h, &d, s.err, 1, buf.data(), size, dty, with_ind ? &ind : nullptr, &rlen, &rcode,
                              OCI_DEFAULT),
            OCI_SUCCESS);
  std::vector<fetched> out;
  while (true) {
    std::memset(buf.data(), 0x5A, buf.size());
    sword rc = oci().StmtFetch(st.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
    if (rc == OCI_NO_DATA) break;
    out.push_back({rc, buf, ind, rlen, rcode, s.error_text()});
    if (rc == OCI_ERROR) break;
  }
  return out;
}

std::string text_of(const fetched& f) { return std::string(reinterpret_cast<const char*>(f.bytes.data())); }

class Values : public ::testing::Test {
 protected:
  void SetUp() override {
    home.setup("ORCL", "scott", "tiger", R"(
CREATE TABLE nums (id NUMBER PRIMARY KEY, n NUMBER);
INSERT INTO nums VALUES (1, .5);
INSERT INTO nums VALUES (2, -.5);
INSERT INTO nums VALUES (3, 1e30);
INSERT INTO nums VALUES (4, 1e-30);
INSERT INTO nums VALUES (5, 123);
INSERT INTO nums VALUES (6, -0.000123);
INSERT INTO nums VALUES (7, 0);
INSERT INTO nums VALUES (8, 12345678901234567890123456789012345678);
INSERT INTO nums VALUES (9, 9.99e125);
INSERT INTO nums VALUES (10, -1e-130);
INSERT INTO nums VALUES (11, 1234567890123456789012345678901234567890123);
INSERT INTO nums VALUES (12, '  42.50 ');
INSERT INTO nums VALUES (13, 1e-131);
INSERT INTO nums VALUES (14, 00012.3400);
CREATE TABLE scaled (id NUMBER, a NUMBER(5,2), b NUMBER(3,-2), c NUMBER(4), d FLOAT(10));
INSERT INTO scaled VALUES (1, 1.005, 12345, 2.5, 1234.5678);
INSERT INTO scaled VALUES (2, -1.005, -149, -2.5, .000123456);
CREATE TABLE dates (id NUMBER, d DATE, ts TIMESTAMP(6), tz TIMESTAMP(2) WITH TIME ZONE);
INSERT INTO dates VALUES (1, TO_DATE('1992-11-30 15:17:00', 'YYYY-MM-DD HH24:MI:SS'),
  TIMESTAMP '2003-03-14 10:05:00.75', TIMESTAMP '2003-03-14 23:59:59.999 +02:00');
INSERT INTO dates VALUES (2, TO_DATE('2003-03-14 10:05:00', 'YYYY-MM-DD HH24:MI:SS'), NULL, NULL);
INSERT INTO dates VALUES (3, TO_DATE('2000-01-01', 'YYYY-MM-DD'), NULL, NULL);
INSERT INTO dates VALUES (4, DATE '0999-12-31', NULL, NULL);
INSERT INTO dates VALUES (5, TO_DATE('0001-01-01', 'YYYY-MM-DD'), NULL, NULL);
INSERT INTO dates VALUES (6, TO_DATE('-4712-01-01', 'SYYYY-MM-DD'), NULL, NULL);
INSERT INTO dates VALUES (7, TO_DATE('31-DEC-1999 23:59:59', 'DD-MON-YYYY HH24:MI:SS'), NULL, NULL);
CREATE TABLE misc (id NUMBER, v VARCHAR2(20), c CHAR(5), r RAW(4), lr LONG RAW, bd BINARY_DOUBLE,
  ym INTERVAL YEAR TO MONTH, ds INTERVAL DAY TO SECOND, rid ROWID, e VARCHAR2(5));
INSERT INTO misc VALUES (1, 'Hello, world', 'ab', HEXTORAW('01ab'), HEXTORAW('01AB'), 1.5d,
  INTERVAL '2-3' YEAR TO MONTH, INTERVAL '4 5:12:10.222' DAY TO SECOND, 'AAAR3sAAEAAAACXAAA', '');
INSERT INTO misc (id) VALUES (2);
)");
    ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS) << s.error_text();
  }
  service_home home;
  oci_session s;
};

TEST_F(Values, NumbersAsOracleText) {
  const std::vector<std::string> want = {
      ".5",
      "-.5",
      "1000000000000000000000000000000",
      ".000000000000000000000000000001",
      "123",
      "-.000123",
      "0",
      "12345678901234567890123456789012345678",
      "9.99E+125",  // longer than 64 characters in fixed notation: scientific
      "-1E-130",
      // 43 digits: an odd exponent leaves room for 39 significant digits.
      "1234567890123456789012345678901234567890000",
      "42.5",
      "0",  // below 1e-130 the server stores zero
      "12.34",
  };
  auto rows = fetch_all(s, "SELECT n FROM nums ORDER BY id", SQLT_STR, 200);
  ASSERT_EQ(rows.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(rows[i].status, OCI_SUCCESS);
    EXPECT_EQ(text_of(rows[i]), want[i]);
    EXPECT_EQ(rows[i].ind, 0);
    EXPECT_EQ(rows[i].rlen, want[i].size());
  }
}

TEST_F(Values, MoneyLikeNumbersAsOracleText) {
  // Stored as doubles. Those nearest to a decimal of two places are printed
  // from their hundredths; the others, and the large ones where two-place
  // decimals share a double, from their shortest digits.
  struct num {
    const char* literal;
    const char* text;
  };
  const num kNums[] = {
      {"7919.01", "7919.01"},
      {"-0.05", "-.05"},
      {"0.5", ".5"},
      {"12.10", "12.1"},
      {"-123456.7", "-123456.7"},
      {"7919 * 0.01", "79.19"},
      {"2.675", "2.675"},
      {"0.125", ".125"},
      {"1e-5", ".00001"},
      {"999999999999.99", "999999999999.99"},
      {"-999999999999.99", "-999999999999.99"},
      {"1000000000000.01", "1000000000000.01"},
      {"123456789012345.6", "123456789012345.6"},
  };
  ASSERT_EQ(execute(s, "CREATE TABLE money (id NUMBER, n NUMBER)"), OCI_SUCCESS) << s.error_text();
  for (size_t i = 0; i < std::size(kNums); ++i)
    ASSERT_EQ(execute(s, "INSERT INTO money VALUES (" + std::to_string(i) + ", " + kNums[i].literal + ")"),
              OCI_SUCCESS)
        << kNums[i].literal << ": " << s.error_text();
  auto rows = fetch_all(s, "SELECT n FROM money ORDER BY id", SQLT_STR, 64);
  ASSERT_EQ(rows.size(), std::size(kNums));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(text_of(rows[i]), kNums[i].text) << kNums[i].literal;
}

// A negative literal keeps every digit, as its positive twin does, in a
// list of values and in a query; a subtraction is still one.
TEST_F(Values, NegativeLiteralsKeepEveryDigit) {
  const std::string nines(38, '9');
  struct num {
    std::string literal;
    std::string text;
  };
  const num kNums[] = {
      {"-12345678901234567890123456789012345678", "-12345678901234567890123456789012345678"},
      {"-" + nines, "-" + nines},
      {"- 1234567890123456789.5", "-1234567890123456789.5"},
      {"(-1234567890123456789012)", "-1234567890123456789012"},
      {"0 - -1234567890123456", "1234567890123456"},
      {"5 -1234567890123456", "-1234567890123451"},
  };
  ASSERT_EQ(execute(s, "CREATE TABLE signed (id NUMBER, n NUMBER(38), x NUMBER)"), OCI_SUCCESS)
      << s.error_text();
  for (size_t i = 0; i < std::size(kNums); ++i) {
    const std::string column = i < 2 ? "n" : "x";
    ASSERT_EQ(execute(s, "INSERT INTO signed (id, " + column + ") VALUES (" + std::to_string(i) + ", " +
                             kNums[i].literal + ")"),
              OCI_SUCCESS)
        << kNums[i].literal << ": " << s.error_text();
  }
  auto rows = fetch_all(s, "SELECT NVL(n, x) FROM signed ORDER BY id", SQLT_STR, 64);
  ASSERT_EQ(rows.size(), std::size(kNums));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(text_of(rows[i]), kNums[i].text) << kNums[i].literal;
  EXPECT_EQ(text_of(fetch_all(s, "SELECT -" + nines + " FROM dual", SQLT_STR, 64).at(0)), "-" + nines);
}

TEST_F(Values, ColumnScaleAndPrecisionRoundOnInsert) {
  struct col {
    const char* name;
    const char* first;
    const char* second;
  };
  const col kCols[] = {{"a", "1.01", "-1.01"}, {"b", "12300", "-100"}, {"c", "3", "-3"}, {"d", "1235", ".0001235"}};
  for (const col& c : kCols) {
    SCOPED_TRACE(c.name);
    auto rows = fetch_all(s, std::string("SELECT ") + c.name + " FROM scaled ORDER BY id", SQLT_STR, 64);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(text_of(rows[0]), c.first);
    EXPECT_EQ(text_of(rows[1]), c.second);
  }
  struct bad {
    const char* sql;
    int code;
  };
  const bad kBad[] = {{"INSERT INTO scaled (c) VALUES (10000)", 1438},
                      {"INSERT INTO scaled (a) VALUES (999.995)", 1438},
                      {"INSERT INTO scaled (b) VALUES (99951)", 1438},
                      {"INSERT INTO scaled (a) VALUES ('abc')", 1722},
                      {"INSERT INTO nums VALUES (99, 1e126)", 1426}};
  for (const bad& b : kBad) {
    SCOPED_TRACE(b.sql);
    EXPECT_EQ(execute(s, b.sql), OCI_ERROR);
    EXPECT_EQ(s.error_code(), b.code);
  }
}

TEST_F(Values, IntegersIntoFourBytes) {
  auto rows = fetch_all(s, "SELECT n FROM nums WHERE id IN (5, 7, 12) ORDER BY id", SQLT_INT, 4);
  ASSERT_EQ(rows.size(), 3u);
  const int32_t kWant[] = {123, 0, 42};  // 42.5 loses its fraction
  for (size_t i = 0; i < rows.size(); ++i) {
    int32_t v;
    std::memcpy(&v, rows[i].bytes.data(), 4);
    EXPECT_EQ(v, kWant[i]);
    EXPECT_EQ(rows[i].rlen, 4);
  }
  auto big = fetch_all(s, "SELECT n FROM nums WHERE id = 3", SQLT_INT, 4);
  ASSERT_EQ(big.size(), 1u);
  EXPECT_EQ(big[0].status, OCI_ERROR);
  EXPECT_EQ(s.error_code(), 1455);
}

TEST_F(Values, DatesAsSevenBytes) {
  const unsigned char kWant[][7] = {
      {119, 192, 11, 30, 16, 18, 1},  // 30-NOV-1992 15:17
      {120, 103, 3, 14, 11, 6, 1},    // 14-MAR-2003 10:05
      {120, 100, 1, 1, 1, 1, 1},      // a date without time
      {109, 199, 12, 31, 1, 1, 1},    // before 1000 AD
      {100, 101, 1, 1, 1, 1, 1},      // 1 AD
      {53, 88, 1, 1, 1, 1, 1},        // 4712 BC
      {119, 199, 12, 31, 24, 60, 60},
  };
  auto rows = fetch_all(s, "SELECT d FROM dates ORDER BY id", SQLT_DAT, 7);
  ASSERT_EQ(rows.size(), std::size(kWant));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(rows[i].bytes, std::vector<unsigned char>(kWant[i], kWant[i] + 7));
    EXPECT_EQ(rows[i].rlen, 7);
  }
  // Timestamps arrive cut to whole seconds.
  auto ts = fetch_all(s, "SELECT ts FROM dates WHERE id = 1", SQLT_DAT, 7);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(ts[0].bytes, (std::vector<unsigned char>{120, 103, 3, 14, 11, 6, 1}));
  auto tz = fetch_all(s, "SELECT tz FROM dates WHERE id = 1", SQLT_DAT, 7);
  ASSERT_EQ(tz.size(), 1u);
  // 23:59:59.999 kept two fractional digits, which rounded into the next day.
  EXPECT_EQ(tz[0].bytes, (std::vector<unsigned char>{120, 103, 3, 15, 1, 1, 1}));
}

TEST_F(Values, DatesAsTextInTheSessionFormat) {
  auto d = fetch_all(s, "SELECT d FROM dates WHERE id = 2", SQLT_STR, 64);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(text_of(d[0]), "14-MAR-03");
  auto ts = fetch_all(s, "SELECT ts FROM dates WHERE id = 1", SQLT_STR, 64);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(text_of(ts[0]), "14-MAR-03 10.05.00.750000 AM");
  auto tz = fetch_all(s, "SELECT tz FROM dates WHERE id = 1", SQLT_STR, 64);
  ASSERT_EQ(tz.size(), 1u);
  EXPECT_EQ(text_of(tz[0]), "15-MAR-03 12.00.00.00 AM +02:00");
  auto fmt = fetch_all(s, "SELECT TO_CHAR(d, 'YYYY-MM-DD HH24:MI:SS') FROM dates WHERE id = 1", SQLT_STR, 64);
  ASSERT_EQ(fmt.size(), 1u);
  EXPECT_EQ(text_of(fmt[0]), "1992-11-30 15:17:00");
}

TEST_F(Values, TruncationReportsSuccessWithInfo) {
  auto rows = fetch_all(s, "SELECT v FROM misc WHERE id = 1", SQLT_STR, 6);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, OCI_SUCCESS_WITH_INFO);
  EXPECT_EQ(text_of(rows[0]), "Hello");
  EXPECT_EQ(rows[0].ind, 12);  // the length before the cut
  EXPECT_EQ(rows[0].rlen, 5);
  EXPECT_EQ(rows[0].rcode, 1406);
  EXPECT_EQ(rows[0].error, "ORA-01406: fetched column value was truncated\n");

  auto num = fetch_all(s, "SELECT n FROM nums WHERE id = 6", SQLT_STR, 4);
  ASSERT_EQ(num.size(), 1u);
  EXPECT_EQ(num[0].status, OCI_SUCCESS_WITH_INFO);
  EXPECT_EQ(text_of(num[0]), "-.0");

  auto raw = fetch_all(s, "SELECT r FROM misc WHERE id = 1", SQLT_BIN, 1);
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(raw[0].status, OCI_SUCCESS_WITH_INFO);
  EXPECT_EQ(raw[0].bytes[0], 0x01);
  EXPECT_EQ(raw[0].ind, 2);
}

TEST_F(Values, IndicatorsMarkNullOnly) {
  const char* kCols[] = {"v", "c", "r", "lr", "bd", "ym", "ds", "rid", "e"};
  for (const char* c : kCols) {
    SCOPED_TRACE(c);
    auto rows = fetch_all(s, std::string("SELECT ") + c + " FROM misc ORDER BY id", SQLT_STR, 100);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].ind, -1);
    EXPECT_EQ(rows[1].bytes[0], 0x5A) << "a NULL leaves the buffer alone";
    if (std::string(c) != "e") {
      EXPECT_EQ(rows[0].ind, 0);
    }
  }
  // '' is NULL in Oracle.
  auto empty = fetch_all(s, "SELECT e FROM misc WHERE id = 1", SQLT_STR, 10);
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].ind, -1);
  // Without an indicator a NULL is an error.
  auto no_ind = fetch_all(s, "SELECT v FROM misc WHERE id = 2", SQLT_STR, 100, false);
  ASSERT_EQ(no_ind.size(), 1u);
  EXPECT_EQ(no_ind[0].status, OCI_ERROR);
  EXPECT_EQ(s.error_text(), "ORA-01405: fetched column value is NULL\n");
}

TEST_F(Values, OtherTypesAsText) {
  struct row {
    const char* col;
    const char* text;
  };
  const row kRows[] = {
      {"c", "ab   "},  // CHAR pads with blanks
      {"r", "01AB"},   {"lr", "01AB"}, {"bd", "1.5E+000"}, {"ym", "+02-03"}, {"ds", "+04 05:12:10.222000"},
      {"rid", "AAAR3sAAEAAAACXAAA"},
  };
  for (const row& r : kRows) {
    SCOPED_TRACE(r.col);
    auto rows = fetch_all(s, std::string("SELECT ") + r.col + " FROM misc WHERE id = 1", SQLT_STR, 100);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, OCI_SUCCESS) << s.error_text();
    EXPECT_EQ(text_of(rows[0]), r.text);
  }
  auto raw = fetch_all(s, "SELECT r FROM misc WHERE id = 1", SQLT_BIN, 4);
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_EQ(raw[0].rlen, 2);
  EXPECT_EQ(raw[0].bytes[0], 0x01);
  EXPECT_EQ(raw[0].bytes[1], 0xAB);
  EXPECT_EQ(raw[0].bytes[2], 0x5A) << "bytes past the value are left alone";
}

TEST_F(Values, ConversionsTheServerRefuses) {
  auto d = fetch_all(s, "SELECT n FROM nums WHERE id = 1", SQLT_DAT, 7);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].status, OCI_ERROR);
  EXPECT_EQ(s.error_text(), "ORA-00932: inconsistent datatypes: expected DATE got NUMBER\n");
  auto i = fetch_all(s, "SELECT v FROM misc WHERE id = 1", SQLT_INT, 4);
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(i[0].status, OCI_ERROR);
  EXPECT_EQ(s.error_code(), 1722);
}

}  // namespace
}  // namespace oraemu_test
