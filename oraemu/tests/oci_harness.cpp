#include "oraemu/tests/oci_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "testing/files.h"
#include "testing/libraries.h"

namespace oraemu_test {

namespace {

template <typename F>
F resolve(void* lib, const char* name) {
  void* p = library_symbol(lib, name);
  if (!p) {
    std::fprintf(stderr, "missing symbol %s\n", name);
    std::abort();
  }
  return reinterpret_cast<F>(p);
}

oci_lib load() {
  const char* path = std::getenv("TARNWELL_OCI_LIBRARY");
  if (!path) {
    std::fprintf(stderr, "TARNWELL_OCI_LIBRARY is not set\n");
    std::abort();
  }
  void* lib = load_library(path);
  if (!lib) {
    std::fprintf(stderr, "loading %s: %s\n", path, library_error().c_str());
    std::abort();
  }
  oci_lib o;
  o.Initialize = resolve<OCIInitialize_fn>(lib, "OCIInitialize");
  o.EnvInit = resolve<OCIEnvInit_fn>(lib, "OCIEnvInit");
  o.EnvNlsCreate = resolve<OCIEnvNlsCreate_fn>(lib, "OCIEnvNlsCreate");
  o.HandleAlloc = resolve<OCIHandleAlloc_fn>(lib, "OCIHandleAlloc");
  o.HandleFree = resolve<OCIHandleFree_fn>(lib, "OCIHandleFree");
  o.ServerAttach = resolve<OCIServerAttach_fn>(lib, "OCIServerAttach");
  o.ServerDetach = resolve<OCIServerDetach_fn>(lib, "OCIServerDetach");
  o.AttrSet = resolve<OCIAttrSet_fn>(lib, "OCIAttrSet");
  o.AttrGet = resolve<OCIAttrGet_fn>(lib, "OCIAttrGet");
  o.Logon = resolve<OCILogon_fn>(lib, "OCILogon");
  o.Logoff = resolve<OCILogoff_fn>(lib, "OCILogoff");
  o.ErrorGet = resolve<OCIErrorGet_fn>(lib, "OCIErrorGet");
  o.StmtPrepare = resolve<OCIStmtPrepare_fn>(lib, "OCIStmtPrepare");
  o.StmtExecute = resolve<OCIStmtExecute_fn>(lib, "OCIStmtExecute");
  o.StmtFetch = resolve<OCIStmtFetch_fn>(lib, "OCIStmtFetch");
  o.StmtFetch2 = resolve<OCIStmtFetch2_fn>(lib, "OCIStmtFetch2");
  o.ParamGet = resolve<OCIParamGet_fn>(lib, "OCIParamGet");
  o.DefineByPos = resolve<OCIDefineByPos_fn>(lib, "OCIDefineByPos");
  o.DescriptorAlloc = resolve<OCIDescriptorAlloc_fn>(lib, "OCIDescriptorAlloc");
  o.DescriptorFree = resolve<OCIDescriptorFree_fn>(lib, "OCIDescriptorFree");
  o.LobCharSetForm = resolve<OCILobCharSetForm_fn>(lib, "OCILobCharSetForm");
  o.LobGetLength = resolve<OCILobGetLength_fn>(lib, "OCILobGetLength");
  o.LobRead = resolve<OCILobRead_fn>(lib, "OCILobRead");
  return o;
}

}  // namespace

const oci_lib& oci() {
  static oci_lib lib = load();
  return lib;
}

service_home::service_home() { set_env("ORAEMU_STATS", stats_file().c_str()); }

service_home::~service_home() { set_env("ORAEMU_STATS", nullptr); }

long service_home::stat(const std::string& name) const {
  std::ifstream in(stats_file());
  std::string key;
  long value;
  while (in >> key >> value)
    if (key == name) return value;
  return -1;
}

oci_session::oci_session() {
  const oci_lib& o = oci();
  o.Initialize(OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr);
  o.EnvInit(&env, OCI_DEFAULT, 0, nullptr);
  o.HandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
  o.HandleAlloc(env, reinterpret_cast<void**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
  o.ServerAttach(srv, err, reinterpret_cast<const OraText*>(""), 0, OCI_DEFAULT);
}

oci_session::oci_session(ub2 charset, ub2 ncharset) {
  const oci_lib& o = oci();
  o.EnvNlsCreate(&env, OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, charset, ncharset);
  o.HandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
  o.HandleAlloc(env, reinterpret_cast<void**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
  o.ServerAttach(srv, err, reinterpret_cast<const OraText*>(""), 0, OCI_DEFAULT);
}

oci_session::~oci_session() {
  logoff();
  const oci_lib& o = oci();
  o.ServerDetach(srv, err, OCI_DEFAULT);
  o.HandleFree(srv, OCI_HTYPE_SERVER);
  o.HandleFree(err, OCI_HTYPE_ERROR);
  o.HandleFree(env, OCI_HTYPE_ENV);
}

sword oci_session::logon(const std::string& service, const std::string& user, const std::string& password) {
  return oci().Logon(env, err, &svc, reinterpret_cast<const OraText*>(user.data()), static_cast<ub4>(user.size()),
                     reinterpret_cast<const OraText*>(password.data()), static_cast<ub4>(password.size()),
                     reinterpret_cast<const OraText*>(service.data()), static_cast<ub4>(service.size()));
}

void oci_session::logoff() {
  if (svc) oci().Logoff(svc, err);
  svc = nullptr;
}

int oci_session::error_code() const {
  sb4 code = 0;
  char buf[512];
  if (oci().ErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf, OCI_HTYPE_ERROR) !=
      OCI_SUCCESS)
    return 0;
  return code;
}

std::string oci_session::error_text() const {
  sb4 code = 0;
  char buf[512];
  if (oci().ErrorGet(err, 1, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf, OCI_HTYPE_ERROR) !=
      OCI_SUCCESS)
    return "";
  return buf;
}

stmt_handle::stmt_handle(oci_session& s) {
  oci().HandleAlloc(s.env, reinterpret_cast<void**>(&h), OCI_HTYPE_STMT, 0, nullptr);
  err_ = s.err;
}

stmt_handle::~stmt_handle() { oci().HandleFree(h, OCI_HTYPE_STMT); }

sword stmt_handle::prepare(const std::string& sql) {
  return oci().StmtPrepare(h, err_, reinterpret_cast<const OraText*>(sql.data()), static_cast<ub4>(sql.size()),
                           OCI_NTV_SYNTAX, OCI_DEFAULT);
}

rows query(oci_session& s, const std::string& sql) {
  const oci_lib& o = oci();
  stmt_handle st(s);
  rows out;
  EXPECT_EQ(st.prepare(sql), OCI_SUCCESS) << s.error_text();
  sword rc = o.StmtExecute(s.svc, st.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT);
  EXPECT_EQ(rc, OCI_SUCCESS) << sql << ": " << s.error_text();
  if (rc != OCI_SUCCESS) return out;
  ub4 n = 0;
  o.AttrGet(st.h, OCI_HTYPE_STMT, &n, nullptr, OCI_ATTR_PARAM_COUNT, s.err);
  std::vector<std::vector<char>> bufs(n, std::vector<char>(4001));
  std::vector<sb2> ind(n);
  for (ub4 i = 0; i < n; ++i) {
    OCIDefine* d = nullptr;
    EXPECT_EQ(o.DefineByPos(st.h, &d, s.err, i + 1, bufs[i].data(), 4001, SQLT_STR, &ind[i], nullptr, nullptr,
                            OCI_DEFAULT),
              OCI_SUCCESS);
  }
  while ((rc = o.StmtFetch(st.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT)) == OCI_SUCCESS) {
    std::vector<cell> r;
    for (ub4 i = 0; i < n; ++i) r.push_back(ind[i] == -1 ? cell() : cell(std::string(bufs[i].data())));
    out.push_back(std::move(r));
  }
  EXPECT_EQ(rc, OCI_NO_DATA) << sql << ": " << s.error_text();
  return out;
}

sword execute(oci_session& s, const std::string& sql, ub4 iters) {
  stmt_handle st(s);
  st.prepare(sql);
  return oci().StmtExecute(s.svc, st.h, s.err, iters, 0, nullptr, nullptr, OCI_DEFAULT);
}

}  // namespace oraemu_test
