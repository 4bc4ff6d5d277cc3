// LOB reads: one piece per call, each a round trip.
//
// A read whose amount is 0 ("the rest") or larger than the buffer is a
// piecewise read, which the client calls polling mode (OCI Programmer's
// Guide, OCILobRead(), amtp): every call returns the next piece,
// OCI_NEED_DATA until the last one, which returns OCI_SUCCESS; the offset
// and amount of the calls after the first are not used; and until the last
// piece has come, any other call on the same session fails with ORA-03127.
// Offsets count from 1, in characters for a CLOB and bytes for a BLOB (one
// byte per character here).
#include <algorithm>
#include <cstring>

#include "oraemu/oci_handles.h"

using namespace oraemu;

namespace {

OCILobLocator* locator(const void* p) {
  OCILobLocator* l = live<OCILobLocator>(p, OCI_DTYPE_LOB);
  return l ? l : live<OCILobLocator>(p, OCI_DTYPE_FILE);
}

}  // namespace

extern "C" {

sword OCILobCharSetForm(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub1* csfrm) {
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!live<OCIEnv>(envhp, OCI_HTYPE_ENV) || !err)
    return misuse("OCILobCharSetForm", "invalid environment or error handle", OCI_INVALID_HANDLE);
  if (!csfrm) return misuse("OCILobCharSetForm", "null form pointer", OCI_INVALID_HANDLE);
  OCILobLocator* loc = locator(locp);
  if (!loc) return misuse("OCILobCharSetForm", "invalid LOB locator", OCI_INVALID_HANDLE);
  err->clear();
  if (!loc->valid) {
    err->set(22275);
    return OCI_ERROR;
  }
  *csfrm = loc->kind == otype::nclob ? SQLCS_NCHAR : loc->kind == otype::clob ? SQLCS_IMPLICIT : 0;
  return OCI_SUCCESS;
}

sword OCILobGetLength(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* lenp) {
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  OCISvcCtx* svc = live<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
  if (!err || !svc) return misuse("OCILobGetLength", "invalid service context or error handle", OCI_INVALID_HANDLE);
  OCILobLocator* loc = locator(locp);
  if (!loc) return misuse("OCILobGetLength", "invalid LOB locator", OCI_INVALID_HANDLE);
  if (!lenp) return misuse("OCILobGetLength", "null length pointer", OCI_INVALID_HANDLE);
  err->clear();
  if (!svc->conn || svc->conn->broken) {
    err->set(3114);
    return OCI_ERROR;
  }
  if (svc->conn->reading) {
    err->set(3127);
    return OCI_ERROR;
  }
  if (!loc->valid) {
    err->set(22275);
    return OCI_ERROR;
  }
  if (!loc->row_alive()) {
    err->set(22275);
    return misuse("OCILobGetLength", "the locator's row was left by a later fetch", OCI_ERROR);
  }
  // The length is asked of the server: a round trip.
  round_trip(trip::lob_length);
  *lenp = static_cast<ub4>(loc->size);
  return OCI_SUCCESS;
}

sword OCILobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset, void* bufp, ub4 bufl,
                 void* ctxp, OCICallbackLobRead cbfp, ub2, ub1) {
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  OCISvcCtx* svc = live<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
  if (!err || !svc) return misuse("OCILobRead", "invalid service context or error handle", OCI_INVALID_HANDLE);
  OCILobLocator* loc = locator(locp);
  if (!loc) return misuse("OCILobRead", "invalid LOB locator", OCI_INVALID_HANDLE);
  if (!amtp || !bufp) return misuse("OCILobRead", "null amount or buffer pointer", OCI_INVALID_HANDLE);
  err->clear();
  if (!svc->conn || svc->conn->broken) {
    err->set(3114);
    return OCI_ERROR;
  }
  if (svc->conn->reading && svc->conn->reading != loc) {
    err->set(3127);
    return OCI_ERROR;
  }
  if (!loc->valid) {
    err->set(22275);
    return OCI_ERROR;
  }
  if (!loc->row_alive()) {
    err->set(22275);
    return misuse("OCILobRead", "the locator's row was left by a later fetch", OCI_ERROR);
  }
  if (loc->kind == otype::bfile) {
    err->set(22289);
    return OCI_ERROR;
  }
  if (bufl == 0) {
    err->set(24801);
    return OCI_ERROR;
  }
  char* out = static_cast<char*>(bufp);
  const size_t total = loc->size;
  std::shared_ptr<connection> conn = svc->conn;

  auto piece = [&]() -> sword {
    round_trip(trip::lob);
    if (int code = injected("lob", "")) {
      loc->end_stream();
      err->set(code);
      if (breaks_connection(code)) conn->broken = true;
      return OCI_ERROR;
    }
    size_t n = loc->stream_end - loc->stream_pos;
    if (n > bufl) n = bufl;
    std::memcpy(out, loc->bytes + loc->stream_pos, n);
    loc->stream_pos += n;
    *amtp = static_cast<ub4>(n);
    if (loc->stream_pos < loc->stream_end) return OCI_NEED_DATA;
    loc->end_stream();
    return OCI_SUCCESS;
  };

  if (!loc->streaming) {
    if (offset == 0) {
      err->set(24801);
      return OCI_ERROR;
    }
    size_t start = offset - 1;
    if (start >= total) {
      // A read that starts past the end (an empty LOB has no offset 1)
      // finds no data: the amount read is 0 and the status OCI_NO_DATA, the
      // OCI form of what the server documents for the same read through
      // DBMS_LOB.READ (Oracle Database PL/SQL Packages and Types Reference,
      // DBMS_LOB.READ: an offset past the end of the LOB sets the amount to
      // 0 and raises NO_DATA_FOUND).
      round_trip(trip::lob);
      *amtp = 0;
      err->set(1403);
      return OCI_NO_DATA;
    }
    size_t want = *amtp == 0 ? total - start : std::min<size_t>(*amtp, total - start);
    loc->stream_pos = start;
    loc->stream_end = start + want;
    loc->streaming = true;
    loc->stream_on = conn;
    conn->reading = loc;
  }

  if (!cbfp) return piece();

  // With a callback every piece goes to it; the call returns at the end.
  ub4 sum = 0;
  bool first = true;
  while (true) {
    sword rc = piece();
    if (rc == OCI_ERROR) return rc;
    sum += *amtp;
    ub1 code = rc == OCI_SUCCESS ? (first ? OCI_ONE_PIECE : OCI_LAST_PIECE) : (first ? OCI_FIRST_PIECE : OCI_NEXT_PIECE);
    first = false;
    if (cbfp(ctxp, bufp, *amtp, code) != OCI_CONTINUE && rc != OCI_SUCCESS) {
      loc->end_stream();
      break;
    }
    if (rc == OCI_SUCCESS) break;
  }
  *amtp = sum;
  return OCI_SUCCESS;
}

}  // extern "C"
