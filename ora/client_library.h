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

#include "oci/oci_api.h"

// Every OCI function the Oracle source calls. Adding a call means adding a
// line here; the loader resolves the list as a whole.
#define ORA_OCI_FUNCTIONS(X) \
  X(OCIInitialize)           \
  X(OCIEnvInit)              \
  X(OCIHandleAlloc)          \
  X(OCIHandleFree)           \
  X(OCIServerAttach)         \
  X(OCIServerDetach)         \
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

// Opens the named library and resolves every function of ORA_OCI_FUNCTIONS.
// Answers nullptr when the library cannot be opened or lacks a function; the
// reason (the loader's own text, for the trace) goes to *why when given.
// A library that loaded stays loaded for the rest of the process and later
// calls with the same name answer the same table; a refused one is closed
// again, so the next call tries afresh.
ora_oci* ora_load_client(const std::string& file_name, std::string* why = nullptr);

#endif
