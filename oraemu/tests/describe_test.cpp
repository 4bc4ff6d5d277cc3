// Describe through the C API: every Oracle type's code, size, precision,
// scale and nullability, each written at its documented width.
#include <gtest/gtest.h>

#include <cstring>

#include "oraemu/tests/oci_harness.h"

namespace oraemu_test {
namespace {

struct described {
  ub2 type, size;
  sb2 precision;
  sb1 scale;
  ub1 nullable, form;
};

// Reads an attribute into a buffer of 0xAA bytes and checks that exactly
// `width` bytes were written and reported.
template <typename T>
T attr(oci_session& s, void* param, ub4 attr_type) {
  unsigned char buf[16];
  std::memset(buf, 0xAA, sizeof buf);
  ub4 size = 0;
  EXPECT_EQ(oci().AttrGet(param, OCI_DTYPE_PARAM, buf, &size, attr_type, s.err), OCI_SUCCESS) << s.error_text();
  EXPECT_EQ(size, sizeof(T)) << "attribute " << attr_type;
  for (size_t i = sizeof(T); i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0xAA) << "attribute " << attr_type << " overran";
  T v;
  std::memcpy(&v, buf, sizeof v);
  return v;
}

std::vector<std::pair<std::string, described>> describe(oci_session& s, const std::string& sql) {
  stmt_handle st(s);
  EXPECT_EQ(st.prepare(sql), OCI_SUCCESS);
  EXPECT_EQ(oci().StmtExecute(s.svc, st.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << s.error_text();
  ub4 n = 0;
  EXPECT_EQ(oci().AttrGet(st.h, OCI_HTYPE_STMT, &n, nullptr, OCI_ATTR_PARAM_COUNT, s.err), OCI_SUCCESS);
  std::vector<std::pair<std::string, described>> out;
  for (ub4 i = 1; i <= n; ++i) {
    void* p = nullptr;
    EXPECT_EQ(oci().ParamGet(st.h, OCI_HTYPE_STMT, s.err, &p, i), OCI_SUCCESS);
    OraText* name = nullptr;
    ub4 len = 0;
    EXPECT_EQ(oci().AttrGet(p, OCI_DTYPE_PARAM, &name, &len, OCI_ATTR_NAME, s.err), OCI_SUCCESS);
    described d{attr<ub2>(s, p, OCI_ATTR_DATA_TYPE), attr<ub2>(s, p, OCI_ATTR_DATA_SIZE),
                attr<sb2>(s, p, OCI_ATTR_PRECISION), attr<sb1>(s, p, OCI_ATTR_SCALE),
                attr<ub1>(s, p, OCI_ATTR_IS_NULL), attr<ub1>(s, p, OCI_ATTR_CHARSET_FORM)};
    out.emplace_back(std::string(reinterpret_cast<char*>(name), len), d);
  }
  return out;
}

TEST(Describe, EveryTypeAsTheServerReportsIt) {
  struct row {
    const char* decl;
    described want;
  };
  const row kTypes[] = {
      {"VARCHAR2(20)", {1, 20, 0, 0, 1, 1}},
      {"VARCHAR2(30) NOT NULL", {1, 30, 0, 0, 0, 1}},
      {"NVARCHAR2(10)", {1, 20, 0, 0, 1, 2}},
      {"CHAR(5)", {96, 5, 0, 0, 1, 1}},
      {"NCHAR(3)", {96, 6, 0, 0, 1, 2}},
      {"NUMBER", {2, 22, 0, -127, 1, 0}},
      {"NUMBER(9)", {2, 22, 9, 0, 1, 0}},
      {"NUMBER(10,2)", {2, 22, 10, 2, 1, 0}},
      {"NUMBER(3,-2)", {2, 22, 3, -2, 1, 0}},
      {"FLOAT", {2, 22, 126, -127, 1, 0}},
      {"FLOAT(10)", {2, 22, 10, -127, 1, 0}},
      {"BINARY_FLOAT", {100, 4, 0, 0, 1, 0}},
      {"BINARY_DOUBLE", {101, 8, 0, 0, 1, 0}},
      {"DATE", {12, 7, 0, 0, 1, 0}},
      {"TIMESTAMP", {187, 11, 0, 6, 1, 0}},
      {"TIMESTAMP(3) WITH TIME ZONE", {188, 13, 0, 3, 1, 0}},
      {"TIMESTAMP WITH LOCAL TIME ZONE", {232, 11, 0, 6, 1, 0}},
      {"INTERVAL YEAR TO MONTH", {189, 5, 2, 0, 1, 0}},
      {"INTERVAL DAY TO SECOND", {190, 11, 2, 6, 1, 0}},
      {"RAW(16)", {23, 16, 0, 0, 1, 0}},
      {"CLOB", {112, 4000, 0, 0, 1, 1}},
      {"NCLOB", {112, 4000, 0, 0, 1, 2}},
      {"BLOB", {113, 4000, 0, 0, 1, 0}},
      {"BFILE", {114, 530, 0, 0, 1, 0}},
      {"ROWID", {104, 10, 0, 0, 1, 0}},
      {"LONG", {8, 0, 0, 0, 1, 1}},
      {"LONG RAW", {24, 0, 0, 0, 1, 0}},
  };
  service_home home;
  // One table per type: LONG and LONG RAW cannot share a table.
  std::string script;
  for (size_t i = 0; i < std::size(kTypes); ++i)
    script += "CREATE TABLE t" + std::to_string(i) + " (c " + kTypes[i].decl + ");\n";
  home.setup("ORCL", "scott", "tiger", script);
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS) << s.error_text();
  for (size_t i = 0; i < std::size(kTypes); ++i) {
    SCOPED_TRACE(kTypes[i].decl);
    auto cols = describe(s, "SELECT * FROM t" + std::to_string(i));
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].first, "C");
    const described& got = cols[0].second;
    const described& want = kTypes[i].want;
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.size, want.size);
    EXPECT_EQ(got.precision, want.precision);
    EXPECT_EQ(got.scale, want.scale);
    EXPECT_EQ(got.nullable, want.nullable);
    EXPECT_EQ(got.form, want.form);
  }
}

TEST(Describe, NamesExpressionsAndKeys) {
  service_home home;
  home.setup("ORCL", "scott", "tiger",
            "CREATE TABLE \"Mixed\" (id NUMBER(5) PRIMARY KEY, \"Lower case\" VARCHAR2(4), \"q\"\"uote\" DATE);\n");
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  auto cols = describe(s, "SELECT * FROM \"Mixed\"");
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].first, "ID");
  EXPECT_EQ(cols[0].second.nullable, 0);  // a key column refuses NULL
  EXPECT_EQ(cols[1].first, "Lower case");
  EXPECT_EQ(cols[2].first, "q\"uote");

  // COUNT(*) describes as NUMBER with Oracle's heading.
  auto count = describe(s, "SELECT COUNT(*) FROM \"Mixed\"");
  ASSERT_EQ(count.size(), 1u);
  EXPECT_EQ(count[0].first, "COUNT(*)");
  EXPECT_EQ(count[0].second.type, 2);
  EXPECT_EQ(count[0].second.size, 22);
  EXPECT_EQ(count[0].second.precision, 0);
  EXPECT_EQ(count[0].second.scale, -127);

  auto aliased = describe(s, "select id a, \"Lower case\" as \"b\", id + 1 from \"Mixed\" m");
  ASSERT_EQ(aliased.size(), 3u);
  EXPECT_EQ(aliased[0].first, "A");
  EXPECT_EQ(aliased[1].first, "b");
  EXPECT_EQ(aliased[2].first, "ID+1");
  EXPECT_EQ(aliased[2].second.type, 2);
}

TEST(Describe, PositionsOutsideTheSelectList) {
  service_home home;
  home.setup("ORCL", "scott", "tiger", "CREATE TABLE t (a NUMBER, b NUMBER);\n");
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  stmt_handle st(s);
  st.prepare("SELECT * FROM t");
  void* p = nullptr;
  // Not executed yet: nothing to describe.
  EXPECT_EQ(oci().ParamGet(st.h, OCI_HTYPE_STMT, s.err, &p, 1), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 24338);
  ASSERT_EQ(oci().StmtExecute(s.svc, st.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  for (ub4 pos : {0u, 3u}) {
    EXPECT_EQ(oci().ParamGet(st.h, OCI_HTYPE_STMT, s.err, &p, pos), OCI_ERROR) << pos;
    EXPECT_EQ(s.error_code(), 24334);
  }
}

}  // namespace
}  // namespace oraemu_test
