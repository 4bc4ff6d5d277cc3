// LOB locators and OCILobRead: polling in pieces with OCI_NEED_DATA, as the
// program reads a CLOB or BLOB, the session held until the last piece,
// explicit offset/amount reads, and OCILobGetLength.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "oraemu/tests/oci_harness.h"
#include "testing/files.h"

namespace oraemu_test {
namespace {

// The value RPAD(first, n, pad) gives.
std::string rpad(const std::string& first, size_t n, const std::string& pad) {
  std::string s = first;
  while (s.size() < n) s += pad;
  s.resize(n);
  return s;
}

std::string unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

class Lobs : public ::testing::Test {
 protected:
  void SetUp() override {
    home.setup("ORCL", "scott", "tiger", R"(
CREATE TABLE lobs (id NUMBER, c CLOB, b BLOB, n NCLOB);
INSERT INTO lobs VALUES (1, RPAD('x', 70000, 'abcdefg'), HEXTORAW(RPAD('0', 204800, '0123456789ABCDEF')), 'national');
INSERT INTO lobs VALUES (2, EMPTY_CLOB(), EMPTY_BLOB(), NULL);
)");
    ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS) << s.error_text();
  }

  // Selects one LOB column of row `id` into a fresh locator.
  void select(const char* col, int id, ub2 dty) {
    st = std::make_unique<stmt_handle>(s);
    ASSERT_EQ(st->prepare(std::string("SELECT ") + col + " FROM lobs WHERE id = " + std::to_string(id)), OCI_SUCCESS);
    ASSERT_EQ(oci().DescriptorAlloc(s.env, reinterpret_cast<void**>(&loc), OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    OCIDefine* d = nullptr;
    // The program passes -1 (all bits set) as the value size of a locator.
    ASSERT_EQ(oci().DefineByPos(st->h, &d, s.err, 1, &loc, -1, dty, &ind, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    ASSERT_EQ(oci().StmtExecute(s.svc, st->h, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
        << s.error_text();
  }

  void TearDown() override {
    if (loc) oci().DescriptorFree(loc, OCI_DTYPE_LOB);
    st.reset();
  }

  struct piece {
    sword status;
    ub4 amount;
  };

  // Reads the way the program does, by polling: 32,768 units per call, *amtp
  // 0 on input, offset 1 first (later offsets are not used), while the
  // status is OCI_NEED_DATA.
  std::string read_all(std::vector<piece>& pieces) {
    std::string out;
    std::vector<char> buf(32768);
    ub4 offset = 1;
    while (true) {
      ub4 amount = 0;
      sword rc = oci().LobRead(s.svc, s.err, loc, &amount, offset, buf.data(), 32768, nullptr, nullptr, 0,
                               SQLCS_IMPLICIT);
      pieces.push_back({rc, amount});
      if (rc != OCI_SUCCESS && rc != OCI_NEED_DATA) break;
      out.append(buf.data(), amount);
      offset += amount;
      if (rc == OCI_SUCCESS) break;
    }
    return out;
  }

  ub4 length() {
    ub4 n = 12345;
    EXPECT_EQ(oci().LobGetLength(s.svc, s.err, loc, &n), OCI_SUCCESS) << s.error_text();
    return n;
  }

  service_home home;
  oci_session s;
  std::unique_ptr<stmt_handle> st;
  OCILobLocator* loc = nullptr;
  sb2 ind = 9;
};

TEST_F(Lobs, ClobOf70000CharactersStreamsInPieces) {
  select("c", 1, SQLT_CLOB);
  EXPECT_EQ(ind, 0);
  ub1 form = 0;
  ASSERT_EQ(oci().LobCharSetForm(s.env, s.err, loc, &form), OCI_SUCCESS);
  EXPECT_EQ(form, SQLCS_IMPLICIT);
  EXPECT_EQ(length(), 70000u);
  std::vector<piece> pieces;
  std::string text = read_all(pieces);
  EXPECT_EQ(text, rpad("x", 70000, "abcdefg"));
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].status, OCI_NEED_DATA);
  EXPECT_EQ(pieces[0].amount, 32768u);
  EXPECT_EQ(pieces[1].status, OCI_NEED_DATA);
  EXPECT_EQ(pieces[1].amount, 32768u);
  EXPECT_EQ(pieces[2].status, OCI_SUCCESS);  // the last piece ends the read
  EXPECT_EQ(pieces[2].amount, 70000u - 65536u);
  s.logoff();
  EXPECT_EQ(home.stat("lob_read"), 3);  // each piece is a round trip
  EXPECT_EQ(home.stat("lob_length"), 1);
}

TEST_F(Lobs, BlobOf100KilobytesStreamsInPieces) {
  select("b", 1, SQLT_BLOB);
  std::vector<piece> pieces;
  std::string bytes = read_all(pieces);
  EXPECT_EQ(bytes, unhex(rpad("0", 204800, "0123456789ABCDEF")));
  ASSERT_EQ(pieces.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pieces[i].status, OCI_NEED_DATA);
  EXPECT_EQ(pieces[3].status, OCI_SUCCESS);
  EXPECT_EQ(pieces[3].amount, 102400u - 3 * 32768u);
}

TEST_F(Lobs, AnOpenPiecewiseReadHoldsTheSession) {
  select("c", 1, SQLT_CLOB);
  std::vector<char> buf(32768);
  ub4 amount = 0;
  ASSERT_EQ(oci().LobRead(s.svc, s.err, loc, &amount, 1, buf.data(), 32768, nullptr, nullptr, 0, 1), OCI_NEED_DATA);
  // Until the last piece, every other call on the session is refused.
  stmt_handle other(s);
  other.prepare("SELECT id FROM lobs");
  EXPECT_EQ(oci().StmtExecute(s.svc, other.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
  EXPECT_EQ(s.error_text(), "ORA-03127: no new operations allowed until the active operation ends\n");
  EXPECT_EQ(oci().StmtFetch(st->h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 3127);
  ub4 n = 0;
  EXPECT_EQ(oci().LobGetLength(s.svc, s.err, loc, &n), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 3127);
  EXPECT_EQ(oci().Logoff(s.svc, s.err), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 3127);
  // The read itself goes on, whatever offset the next calls give, and its
  // end frees the session.
  std::string rest;
  sword rc;
  do {
    amount = 0;
    rc = oci().LobRead(s.svc, s.err, loc, &amount, 99, buf.data(), 32768, nullptr, nullptr, 0, 1);
    rest.append(buf.data(), amount);
  } while (rc == OCI_NEED_DATA);
  EXPECT_EQ(rc, OCI_SUCCESS);
  EXPECT_EQ(rest, rpad("x", 70000, "abcdefg").substr(32768));
  EXPECT_EQ(oci().StmtExecute(s.svc, other.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
}

TEST_F(Lobs, ALocatorReadsItsRowUntilTheNextFetch) {
  st = std::make_unique<stmt_handle>(s);
  ASSERT_EQ(st->prepare("SELECT c FROM lobs ORDER BY id"), OCI_SUCCESS);
  ASSERT_EQ(oci().DescriptorAlloc(s.env, reinterpret_cast<void**>(&loc), OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
  OCIDefine* d = nullptr;
  ASSERT_EQ(oci().DefineByPos(st->h, &d, s.err, 1, &loc, -1, SQLT_CLOB, &ind, nullptr, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  ASSERT_EQ(oci().StmtExecute(s.svc, st->h, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  EXPECT_EQ(length(), 70000u);
  ASSERT_EQ(oci().StmtFetch(st->h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
  EXPECT_EQ(length(), 0u);  // the second row's (empty) CLOB
  ASSERT_EQ(oci().StmtFetch(st->h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_NO_DATA);
  // The value was read in place from the row; once the statement has left
  // it, the stand-in refuses the locator (misuse) rather than read freed
  // memory.
  ub4 n = 0;
  EXPECT_EQ(oci().LobGetLength(s.svc, s.err, loc, &n), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 22275);
}

TEST_F(Lobs, AnArrayFetchKeepsEveryRowsLob) {
  st = std::make_unique<stmt_handle>(s);
  ASSERT_EQ(st->prepare("SELECT c FROM lobs ORDER BY id"), OCI_SUCCESS);
  OCILobLocator* locs[2] = {};
  for (OCILobLocator*& l : locs)
    ASSERT_EQ(oci().DescriptorAlloc(s.env, reinterpret_cast<void**>(&l), OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
  sb2 inds[2] = {};
  OCIDefine* d = nullptr;
  ASSERT_EQ(oci().DefineByPos(st->h, &d, s.err, 1, locs, -1, SQLT_CLOB, inds, nullptr, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  ASSERT_EQ(oci().StmtExecute(s.svc, st->h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  ASSERT_EQ(oci().StmtFetch(st->h, s.err, 2, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
  ub4 n = 0;
  EXPECT_EQ(oci().LobGetLength(s.svc, s.err, locs[0], &n), OCI_SUCCESS) << s.error_text();
  EXPECT_EQ(n, 70000u);
  std::vector<char> buf(80000);
  ub4 amount = 80000;
  EXPECT_EQ(oci().LobRead(s.svc, s.err, locs[0], &amount, 1, buf.data(), 80000, nullptr, nullptr, 0, 1), OCI_SUCCESS);
  EXPECT_EQ(std::string(buf.data(), amount), rpad("x", 70000, "abcdefg"));
  EXPECT_EQ(oci().LobGetLength(s.svc, s.err, locs[1], &n), OCI_SUCCESS);
  EXPECT_EQ(n, 0u);
  for (OCILobLocator* l : locs) oci().DescriptorFree(l, OCI_DTYPE_LOB);
}

TEST_F(Lobs, ExplicitOffsetsAndAmounts) {
  select("c", 1, SQLT_CLOB);
  std::string all = rpad("x", 70000, "abcdefg");
  struct read {
    ub4 offset, amount, bufl;
    sword status;
    ub4 got;
  };
  const read kReads[] = {
      {1, 10, 100, OCI_SUCCESS, 10},
      {69995, 100, 100, OCI_SUCCESS, 6},  // the amount stops at the end
      {70001, 5, 100, OCI_NO_DATA, 0},   // past the end: no data
      {500, 50, 20, OCI_NEED_DATA, 20},   // larger than the buffer: piecewise
  };
  std::vector<char> buf(100);
  for (const read& r : kReads) {
    SCOPED_TRACE(r.offset);
    ub4 amount = r.amount;
    EXPECT_EQ(oci().LobRead(s.svc, s.err, loc, &amount, r.offset, buf.data(), r.bufl, nullptr, nullptr, 0, 1),
              r.status);
    EXPECT_EQ(amount, r.got);
    EXPECT_EQ(std::string(buf.data(), amount), all.substr(r.offset - 1, amount));
  }
  // The piecewise read goes on whatever offset the next calls give.
  ub4 amount = 0;
  EXPECT_EQ(oci().LobRead(s.svc, s.err, loc, &amount, 1, buf.data(), 20, nullptr, nullptr, 0, 1), OCI_NEED_DATA);
  EXPECT_EQ(std::string(buf.data(), amount), all.substr(519, 20));
  EXPECT_EQ(oci().LobRead(s.svc, s.err, loc, &amount, 1, buf.data(), 20, nullptr, nullptr, 0, 1), OCI_SUCCESS);
  EXPECT_EQ(std::string(buf.data(), amount), all.substr(539, 10));
  amount = 1;
  EXPECT_EQ(oci().LobRead(s.svc, s.err, loc, &amount, 0, buf.data(), 20, nullptr, nullptr, 0, 1), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 24801);
}

TEST_F(Lobs, NationalEmptyAndNullLobs) {
  select("n", 1, SQLT_CLOB);
  ub1 form = 0;
  ASSERT_EQ(oci().LobCharSetForm(s.env, s.err, loc, &form), OCI_SUCCESS);
  EXPECT_EQ(form, SQLCS_NCHAR);
  TearDown();
  loc = nullptr;

  select("c", 2, SQLT_CLOB);
  EXPECT_EQ(ind, 0);  // empty is not NULL
  EXPECT_EQ(length(), 0u);
  // An empty LOB has no offset 1: a read there starts past the end.
  std::vector<piece> pieces;
  EXPECT_EQ(read_all(pieces), "");
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].status, OCI_NO_DATA);
  TearDown();
  loc = nullptr;

  select("n", 2, SQLT_CLOB);
  EXPECT_EQ(ind, -1);
  ub4 amount = 0;
  char buf[16];
  EXPECT_EQ(oci().LobRead(s.svc, s.err, loc, &amount, 1, buf, sizeof buf, nullptr, nullptr, 0, 1), OCI_ERROR);
  EXPECT_EQ(s.error_text(), "ORA-22275: invalid LOB locator specified\n");
}

TEST(LobFaults, ReadFailsMidStream) {
  service_home home;
  home.setup("ORCL", "scott", "tiger",
            "CREATE TABLE lobs (c CLOB);\nINSERT INTO lobs VALUES (RPAD('x', 100000, 'y'));\n");
  set_env("ORAEMU_FAIL", "lob:2:3113");
  oci_session s;
  set_env("ORAEMU_FAIL", nullptr);
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  stmt_handle st(s);
  st.prepare("SELECT c FROM lobs");
  OCILobLocator* loc = nullptr;
  oci().DescriptorAlloc(s.env, reinterpret_cast<void**>(&loc), OCI_DTYPE_LOB, 0, nullptr);
  OCIDefine* d = nullptr;
  oci().DefineByPos(st.h, &d, s.err, 1, &loc, -1, SQLT_CLOB, nullptr, nullptr, nullptr, OCI_DEFAULT);
  ASSERT_EQ(oci().StmtExecute(s.svc, st.h, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  std::vector<char> buf(32768);
  ub4 amount = 0;
  EXPECT_EQ(oci().LobRead(s.svc, s.err, loc, &amount, 1, buf.data(), 32768, nullptr, nullptr, 0, 1), OCI_NEED_DATA);
  EXPECT_EQ(oci().LobRead(s.svc, s.err, loc, &amount, 32769, buf.data(), 32768, nullptr, nullptr, 0, 1), OCI_ERROR);
  EXPECT_EQ(s.error_text(), "ORA-03113: end-of-file on communication channel\n");
  EXPECT_EQ(oci().LobRead(s.svc, s.err, loc, &amount, 32769, buf.data(), 32768, nullptr, nullptr, 0, 1), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 3114);
  oci().DescriptorFree(loc, OCI_DTYPE_LOB);
}

TEST_F(Lobs, LocatorTypeMustMatchTheColumn) {
  st = std::make_unique<stmt_handle>(s);
  st->prepare("SELECT b FROM lobs WHERE id = 1");
  ASSERT_EQ(oci().DescriptorAlloc(s.env, reinterpret_cast<void**>(&loc), OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
  OCIDefine* d = nullptr;
  oci().DefineByPos(st->h, &d, s.err, 1, &loc, -1, SQLT_CLOB, &ind, nullptr, nullptr, OCI_DEFAULT);
  EXPECT_EQ(oci().StmtExecute(s.svc, st->h, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
  EXPECT_EQ(s.error_text(), "ORA-00932: inconsistent datatypes: expected CLOB got BLOB\n");
}

}  // namespace
}  // namespace oraemu_test
