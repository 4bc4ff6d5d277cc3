// Test harness: the stand-in loaded by path exactly as the products load
// the client library, services made with the real oraemu tool (through the
// shared stand-in helpers), and small helpers over the C calls.
#ifndef TARNWELL_ORAEMU_TESTS_OCI_HARNESS_H
#define TARNWELL_ORAEMU_TESTS_OCI_HARNESS_H

#include <optional>
#include <string>
#include <vector>

#include "oci/oci_api.h"
#include "testing/stand_in.h"

namespace oraemu_test {

// Function pointers resolved with dlsym from $TARNWELL_OCI_LIBRARY.
struct oci_lib {
  OCIInitialize_fn Initialize;
  OCIEnvInit_fn EnvInit;
  OCIEnvNlsCreate_fn EnvNlsCreate;
  OCIHandleAlloc_fn HandleAlloc;
  OCIHandleFree_fn HandleFree;
  OCIServerAttach_fn ServerAttach;
  OCIServerDetach_fn ServerDetach;
  OCIAttrSet_fn AttrSet;
  OCIAttrGet_fn AttrGet;
  OCILogon_fn Logon;
  OCILogoff_fn Logoff;
  OCIErrorGet_fn ErrorGet;
  OCIStmtPrepare_fn StmtPrepare;
  OCIStmtExecute_fn StmtExecute;
  OCIStmtFetch_fn StmtFetch;
  OCIStmtFetch2_fn StmtFetch2;
  OCIParamGet_fn ParamGet;
  OCIDefineByPos_fn DefineByPos;
  OCIDescriptorAlloc_fn DescriptorAlloc;
  OCIDescriptorFree_fn DescriptorFree;
  OCILobCharSetForm_fn LobCharSetForm;
  OCILobGetLength_fn LobGetLength;
  OCILobRead_fn LobRead;
};
const oci_lib& oci();

// A folder of services ($ORAEMU_HOME, made with the shared stand-in
// helpers) whose library counters go to a file of its own (ORAEMU_STATS)
// while it lives.
class service_home : public ::service_home {
 public:
  service_home();
  ~service_home();
  std::string stats_file() const { return file("stats.txt"); }
  // The counters the library last wrote to ORAEMU_STATS.
  long stat(const std::string& name) const;
};

// One environment, error handle and logon.
class oci_session {
 public:
  oci_session();  // OCIInitialize, OCIEnvInit, error and server handles
  ~oci_session();
  sword logon(const std::string& service, const std::string& user, const std::string& password);
  void logoff();

  OCIEnv* env = nullptr;
  OCIError* err = nullptr;
  OCIServer* srv = nullptr;
  OCISvcCtx* svc = nullptr;

  int error_code() const;
  std::string error_text() const;  // as OCIErrorGet gives it, line end included
};

using cell = std::optional<std::string>;  // nullopt: NULL
using rows = std::vector<std::vector<cell>>;

// Runs a query with every column defined as SQLT_STR (4001 bytes) and
// returns all rows. Fails the test on an OCI error.
rows query(oci_session& s, const std::string& sql);
// The status of executing a statement (0 iterations for queries).
sword execute(oci_session& s, const std::string& sql, ub4 iters = 1);

// A statement handle freed on scope exit.
struct stmt_handle {
  explicit stmt_handle(oci_session& s);
  ~stmt_handle();
  OCIStmt* h = nullptr;
  sword prepare(const std::string& sql);

 private:
  OCIError* err_ = nullptr;
};

}  // namespace oraemu_test

#endif
