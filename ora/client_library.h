// Loading the Oracle client library at run time.
//
// Nothing in the program links against the client: the library is opened by
// file name and every OCI function we call is resolved by its symbol name
// into one table of function pointers. A library that cannot be opened, or
// that lacks any one of those functions, is refused as a whole, so a
// half-usable client never gets as far as a logon.
#ifndef TARNWELL_ORA_CLIENT_LIBRARY_H
#define TARNWELL_ORA_CLIENT_LIBRARY_H

#include <string>
#include <vector>

#include "oci/oci_api.h"

// Every OCI function the Oracle source calls. Adding a call means adding a
// line here; the loader resolves the list as a whole.
#define ORA_OCI_FUNCTIONS(X) \
  X(OCIEnvNlsCreate)         \
  X(OCIHandleAlloc)          \
  X(OCIHandleFree)           \
  X(OCIAttrSet)              \
  X(OCIAttrGet)              \
  X(OCILogon)                \
  X(OCILogoff)               \
  X(OCIErrorGet)             \
  X(OCIStmtPrepare)          \
  X(OCIStmtExecute)          \
  X(OCIStmtFetch)            \
  X(OCIParamGet)             \
  X(OCIDefineByPos)          \
  X(OCIDescriptorAlloc)      \
  X(OCIDescriptorFree)       \
  X(OCILobCharSetForm)       \
  X(OCILobGetLength)         \
  X(OCILobRead)

// The resolved entry points of one client library.
struct ora_oci {
#define ORA_OCI_MEMBER(name) name##_fn name = nullptr;
  ORA_OCI_FUNCTIONS(ORA_OCI_MEMBER)
#undef ORA_OCI_MEMBER
};

// The file name of the client library: TARNWELL_OCI_LIBRARY when it is set
// and not empty, else the platform's ("libclntsh.so", "oci.dll").
std::string ora_client_library_name();

// Every file the client is looked for as, in the order tried:
// TARNWELL_OCI_LIBRARY when set; then the platform's name and, where the
// client ships versioned files (an Instant Client zip holds only
// libclntsh.so.<version>), those names newest first, each through the
// system's own search (LD_LIBRARY_PATH, the loader's cache); then the same
// names in the program's own folder and in $ORACLE_HOME/lib.
std::vector<std::string> ora_client_library_candidates();

// The first candidate that loads. On failure answers nullptr and sets
// *detail to one line naming what was tried and the loader's reason for
// the first candidate, for the user who must install or point at a client.
ora_oci* ora_find_client(std::string* loaded_name, std::string* detail);

// Opens the named library and resolves every function of ORA_OCI_FUNCTIONS.
// Answers nullptr when the library cannot be opened or lacks a function; the
// reason (the loader's own text, for the trace) goes to *why when given.
// A library that loaded stays loaded for the rest of the process and later
// calls with the same name answer the same table; a refused one is closed
// again, so the next call tries afresh.
ora_oci* ora_load_client(const std::string& file_name, std::string* why = nullptr);

#endif
