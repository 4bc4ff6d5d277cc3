// Character sets as the client and server apply them: the client's set from
// OCIEnvNlsCreate's ids, else NLS_LANG's, else US7ASCII; a database set per
// service that narrows what columns hold and in whose bytes lengths count;
// "?" for what a set lacks; national columns through the database set
// unless defined with SQLCS_NCHAR; a value longer than its buffer cut with
// 1406; CLOB pieces that never split a character.
#include <gtest/gtest.h>

#include <cstdlib>

#include "oraemu/tests/oci_harness.h"

namespace oraemu_test {
namespace {

constexpr ub2 kUnicode = 873;  // AL32UTF8
const std::string kMuller = "M\xC3\xBCller";
const std::string kOmega = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";
const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
const std::string kEmoji = "\xF0\x9F\x98\x80";

std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

class Charsets : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("NLS_LANG"); }

  service_home home;
};

struct client_case {
  const char* nls_lang;  // nullptr: unset
  ub2 ids;               // OCIEnvNlsCreate's ids; 0 for OCIEnvInit's choice
  const char* database;
  ub2 want_id;
  std::vector<std::string> want;  // Müller, Ωμέγα, 日本語, the emoji as the client gets them
};

TEST_F(Charsets, EveryValueArrivesInTheClientsSet) {
  const std::string script = "CREATE TABLE t (id NUMBER, v VARCHAR2(40));\n"
                             "INSERT INTO t VALUES (1, '" + kMuller + "');\n"
                             "INSERT INTO t VALUES (2, '" + kOmega + "');\n"
                             "INSERT INTO t VALUES (3, '" + kNihongo + "');\n"
                             "INSERT INTO t VALUES (4, '" + kEmoji + "');\n";
  ASSERT_EQ(home.setup("UNI", "scott", "tiger", script), 0);
  write_file(home.file("we8.sql"), script);
  ASSERT_EQ(home.checked_tool({"--charset=WE8MSWIN1252", "setup", "WE8", "scott", "tiger", home.file("we8.sql")}), 0);

  const std::vector<std::string> exact = {kMuller, kOmega, kNihongo, kEmoji};
  const std::vector<client_case> cases = {
      {nullptr, 0, "UNI", 1, {"M?ller", "?????", "???", "?"}},
      {"AMERICAN_AMERICA.WE8MSWIN1252", 0, "UNI", 178, {"M\xFCller", "?????", "???", "?"}},
      {".AL32UTF8", 0, "UNI", 873, exact},
      {nullptr, kUnicode, "UNI", 873, exact},
      {"AMERICAN_AMERICA.WE8MSWIN1252", kUnicode, "UNI", 873, exact},
      {".AL32UTF8", kUnicode, "WE8", 873, {kMuller, "?????", "???", "?"}},
      {nullptr, 0, "WE8", 1, {"M?ller", "?????", "???", "?"}},
  };
  for (const client_case& c : cases) {
    SCOPED_TRACE(std::string(c.nls_lang ? c.nls_lang : "unset") + " ids " + std::to_string(c.ids) + " on " +
                 c.database);
    if (c.nls_lang) setenv("NLS_LANG", c.nls_lang, 1);
    else unsetenv("NLS_LANG");
    std::unique_ptr<oci_session> s = c.ids ? std::make_unique<oci_session>(c.ids, c.ids) : std::make_unique<oci_session>();
    ub2 charset = 0, national = 0;
    ASSERT_EQ(oci().AttrGet(s->env, OCI_HTYPE_ENV, &charset, nullptr, OCI_ATTR_CHARSET_ID, s->err), OCI_SUCCESS);
    ASSERT_EQ(oci().AttrGet(s->env, OCI_HTYPE_ENV, &national, nullptr, OCI_ATTR_NCHARSET_ID, s->err), OCI_SUCCESS);
    EXPECT_EQ(charset, c.want_id);
    EXPECT_EQ(national, c.want_id);
    ASSERT_EQ(s->logon(c.database, "scott", "tiger"), OCI_SUCCESS) << s->error_text();
    std::vector<std::string> got;
    for (const auto& row : query(*s, "SELECT v FROM t ORDER BY id")) got.push_back(row[0].value_or("NULL"));
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(Charsets, DescribeCountsDatabaseBytesAndLengthsAreChecked) {
  const std::string script = "CREATE TABLE t (c VARCHAR2(20 CHAR), b VARCHAR2(20), n NVARCHAR2(10));\n";
  ASSERT_EQ(home.setup("UNI", "scott", "tiger", script), 0);
  write_file(home.file("we8.sql"), script);
  ASSERT_EQ(home.checked_tool({"--charset=WE8MSWIN1252", "setup", "WE8", "scott", "tiger", home.file("we8.sql")}), 0);
  const std::string twenty = repeat("\xC3\xA4", 20);  // 20 characters, 40 UTF-8 bytes
  struct expected {
    const char* service;
    ub2 char_size;  // of column c in database bytes
    bool byte_column_takes_twenty;
    const char* charset;
  };
  for (const expected& e : {expected{"UNI", 80, false, "AL32UTF8"}, expected{"WE8", 20, true, "WE8MSWIN1252"}}) {
    SCOPED_TRACE(e.service);
    oci_session s(kUnicode, kUnicode);
    ASSERT_EQ(s.logon(e.service, "scott", "tiger"), OCI_SUCCESS) << s.error_text();
    EXPECT_EQ(query(s, "SELECT VALUE FROM NLS_DATABASE_PARAMETERS WHERE PARAMETER = 'NLS_CHARACTERSET'"),
              rows({{cell(e.charset)}}));
    stmt_handle st(s);
    ASSERT_EQ(st.prepare("SELECT c, b, n FROM t"), OCI_SUCCESS);
    ASSERT_EQ(oci().StmtExecute(s.svc, st.h, s.err, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY), OCI_SUCCESS);
    struct attrs {
      ub2 size, chars;
      ub1 used, form;
    };
    std::vector<attrs> got;
    for (ub4 pos = 1; pos <= 3; ++pos) {
      void* p = nullptr;
      ASSERT_EQ(oci().ParamGet(st.h, OCI_HTYPE_STMT, s.err, &p, pos), OCI_SUCCESS);
      attrs a{};
      oci().AttrGet(p, OCI_DTYPE_PARAM, &a.size, nullptr, OCI_ATTR_DATA_SIZE, s.err);
      oci().AttrGet(p, OCI_DTYPE_PARAM, &a.chars, nullptr, OCI_ATTR_CHAR_SIZE, s.err);
      oci().AttrGet(p, OCI_DTYPE_PARAM, &a.used, nullptr, OCI_ATTR_CHAR_USED, s.err);
      oci().AttrGet(p, OCI_DTYPE_PARAM, &a.form, nullptr, OCI_ATTR_CHARSET_FORM, s.err);
      got.push_back(a);
    }
    EXPECT_EQ(got[0].size, e.char_size);
    EXPECT_EQ(got[0].chars, 20);
    EXPECT_EQ(got[0].used, 1);
    EXPECT_EQ(got[1].size, 20);
    EXPECT_EQ(got[1].used, 0);
    EXPECT_EQ(got[2].size, 20);  // AL16UTF16 bytes
    EXPECT_EQ(got[2].chars, 10);
    EXPECT_EQ(got[2].form, SQLCS_NCHAR);
    // 20 characters always fit VARCHAR2(20 CHAR); VARCHAR2(20) counts bytes
    // of the database set: 40 in AL32UTF8, 20 in WE8MSWIN1252.
    EXPECT_EQ(execute(s, "INSERT INTO t (c) VALUES ('" + twenty + "')"), OCI_SUCCESS) << s.error_text();
    EXPECT_EQ(execute(s, "INSERT INTO t (b) VALUES ('" + twenty + "')"),
              e.byte_column_takes_twenty ? OCI_SUCCESS : OCI_ERROR);
    if (!e.byte_column_takes_twenty) {
      EXPECT_EQ(s.error_code(), 12899);
    }
  }
}

TEST_F(Charsets, CutValuesAndNationalColumnsOnASingleByteDatabase) {
  const std::string cjk = repeat("\xE6\x97\xA5", 10);  // 10 characters, 30 UTF-8 bytes
  const std::string twenty = repeat("\xC3\xA4", 20);
  write_file(home.file("we8.sql"), "CREATE TABLE t (c VARCHAR2(20 CHAR), n NVARCHAR2(10));\n"
                                   "INSERT INTO t VALUES ('" + twenty + "', '" + cjk + "');\n");
  ASSERT_EQ(home.checked_tool({"--charset=WE8MSWIN1252", "setup", "WE8", "scott", "tiger", home.file("we8.sql")}), 0);
  oci_session s(kUnicode, kUnicode);
  ASSERT_EQ(s.logon("WE8", "scott", "tiger"), OCI_SUCCESS) << s.error_text();

  struct define_case {
    sb4 c_size;        // buffer of c, terminator included
    bool nchar_form;   // n defined with SQLCS_NCHAR
    sword status;
    std::string c, n;
    sb2 c_indicator;
    ub2 c_code;
  };
  const std::vector<define_case> cases = {
      {81, true, OCI_SUCCESS, twenty, cjk, 0, 0},
      {81, false, OCI_SUCCESS, twenty, std::string(10, '?'), 0, 0},
      // DATA_SIZE + 1 is too small for 20 two-byte characters.
      {21, true, OCI_SUCCESS_WITH_INFO, twenty.substr(0, 20), cjk, 40, 1406},
  };
  for (const define_case& c : cases) {
    SCOPED_TRACE(c.c_size);
    stmt_handle st(s);
    ASSERT_EQ(st.prepare("SELECT c, n FROM t"), OCI_SUCCESS);
    ASSERT_EQ(oci().StmtExecute(s.svc, st.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    std::vector<char> cb(static_cast<size_t>(c.c_size)), nb(81);
    sb2 ci = 0, ni = 0;
    ub2 ccode = 0, ncode = 0;
    OCIDefine* cd = nullptr;
    OCIDefine* nd = nullptr;
    ASSERT_EQ(oci().DefineByPos(st.h, &cd, s.err, 1, cb.data(), c.c_size, SQLT_STR, &ci, nullptr, &ccode, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(oci().DefineByPos(st.h, &nd, s.err, 2, nb.data(), 81, SQLT_STR, &ni, nullptr, &ncode, OCI_DEFAULT),
              OCI_SUCCESS);
    if (c.nchar_form) {
      ub1 form = SQLCS_NCHAR;
      ASSERT_EQ(oci().AttrSet(nd, OCI_HTYPE_DEFINE, &form, 0, OCI_ATTR_CHARSET_FORM, s.err), OCI_SUCCESS);
    }
    EXPECT_EQ(oci().StmtFetch(st.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), c.status);
    EXPECT_EQ(std::string(cb.data()), c.c);
    EXPECT_EQ(std::string(nb.data()), c.n);
    EXPECT_EQ(ci, c.c_indicator);
    EXPECT_EQ(ccode, c.c_code);
  }
}

TEST_F(Charsets, ClobPiecesNeverSplitACharacter) {
  // 55,000 bytes: 18,333 three-byte characters and one ASCII letter.
  const std::string value = repeat(kNihongo.substr(0, 3), 18333) + "x";
  ASSERT_EQ(value.size(), 55000u);
  std::string literal;
  for (size_t at = 0; at < value.size(); at += 3000 * 3)
    literal += (literal.empty() ? "TO_CLOB('" : " || TO_CLOB('") + value.substr(at, 3000 * 3) + "')";
  ASSERT_EQ(home.setup("UNI", "scott", "tiger", "CREATE TABLE c (v CLOB);\nINSERT INTO c VALUES (" + literal + ");\n"),
            0);
  oci_session s(kUnicode, kUnicode);
  ASSERT_EQ(s.logon("UNI", "scott", "tiger"), OCI_SUCCESS) << s.error_text();
  stmt_handle st(s);
  ASSERT_EQ(st.prepare("SELECT v FROM c"), OCI_SUCCESS);
  ASSERT_EQ(oci().StmtExecute(s.svc, st.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  OCILobLocator* loc = nullptr;
  ASSERT_EQ(oci().DescriptorAlloc(s.env, reinterpret_cast<void**>(&loc), OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
  OCIDefine* d = nullptr;
  ASSERT_EQ(oci().DefineByPos(st.h, &d, s.err, 1, &loc, -1, SQLT_CLOB, nullptr, nullptr, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  ASSERT_EQ(oci().StmtFetch(st.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS) << s.error_text();
  ub4 length = 0;
  ASSERT_EQ(oci().LobGetLength(s.svc, s.err, loc, &length), OCI_SUCCESS);
  EXPECT_EQ(length, 18334u);  // characters
  std::string read;
  std::vector<ub4> pieces;
  std::vector<char> buf(32768);
  sword rc = OCI_NEED_DATA;
  while (rc == OCI_NEED_DATA) {
    ub4 amount = 0;
    rc = oci().LobRead(s.svc, s.err, loc, &amount, 1, buf.data(), 32768, nullptr, nullptr, 0, SQLCS_IMPLICIT);
    ASSERT_TRUE(rc == OCI_NEED_DATA || rc == OCI_SUCCESS) << s.error_text();
    pieces.push_back(amount);
    read.append(buf.data(), amount);
  }
  EXPECT_EQ(pieces, (std::vector<ub4>{32766, 55000 - 32766}));  // bytes, whole characters
  EXPECT_EQ(read, value);
  oci().DescriptorFree(loc, OCI_DTYPE_LOB);
}

}  // namespace
}  // namespace oraemu_test
