// LOB reads: one piece per call, each a round trip.
//
// A read whose amount is 0 ("the rest") or larger than the buffer is a
// piecewise read, which the client calls polling mode (OCI Programmer's
// Guide, OCILobRead(), amtp): every call returns the next piece,
// OCI_NEED_DATA until the last one, which returns OCI_SUCCESS; the offset
// and amount of the calls after the first are not used; and until the last
// piece has come, any other call on the same session fails with ORA-03127.
// Offsets count from 1, in characters for a CLOB and bytes for a BLOB.
//
// A CLOB reaches the client in its character set (the national one for
// SQLCS_NCHAR). For a client set whose characters vary in width, the
// amount asked is in characters and the amount returned in bytes, and no
// piece ends inside a character (OCI Programmer's Guide, OCILobRead(),
// amtp: "If the client character set is varying-width, the input amount is
// in characters and the output amount is in bytes"); for a single-byte set
// the two are the same.
#include <algorithm>
#include <cstring>

#include "oraemu/oci_handles.h"

using namespace oraemu;

namespace {

OCILobLocator* locator(const void* p) {
  OCILobLocator* l = live<OCILobLocator>(p, OCI_DTYPE_LOB);
  return l ? l : live<OCILobLocator>(p, OCI_DTYPE_FILE);
}

bool is_character_lob(const OCILobLocator* loc) { return loc->kind == otype::clob || loc->kind == otype::nclob; }

// Makes the locator's bytes the client's form of the value: UTF-8 as
// stored for a Unicode client (counted in characters), the client's bytes
// for a single-byte one.
void prepare_for_client(OCILobLocator* loc, ub1 form) {
  const charset* to = form == SQLCS_NCHAR ? loc->national : loc->client;
  if (!to || !is_character_lob(loc) || loc->for_client) return;
  loc->in_characters = to->unicode() || to->max_bytes > 1;
  if (to->unicode() || is_ascii(std::string_view(loc->bytes, loc->size))) return;
  std::string encoded;
  encode_to(*to, std::string_view(loc->bytes, loc->size), encoded);
  loc->own.swap(encoded);
  loc->bytes = loc->own.data();
  loc->size = loc->own.size();
  loc->for_client = true;
  loc->in_characters = to->max_bytes > 1;
}

// A piece of at most n bytes from pos that ends at a character boundary.
size_t whole_characters(const OCILobLocator* loc, size_t pos, size_t n) {
  if (!loc->in_characters) return n;
  const size_t whole = n;
  while (n > 0 && pos + n < loc->stream_end && (static_cast<unsigned char>(loc->bytes[pos + n]) & 0xC0) == 0x80) --n;
  return n > 0 ? n : whole;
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
  // OCI Programmer's Guide, OCILobGetLength2(): the length of a CLOB is in
  // characters.
  const bool characters = is_character_lob(loc) && !loc->for_client;
  *lenp = static_cast<ub4>(characters ? utf8_length(std::string_view(loc->bytes, loc->size)) : loc->size);
  return OCI_SUCCESS;
}

sword OCILobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset, void* bufp, ub4 bufl,
                 void* ctxp, OCICallbackLobRead cbfp, ub2, ub1 csfrm) {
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
  if (!loc->streaming) prepare_for_client(loc, csfrm);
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
    if (n > bufl) n = whole_characters(loc, loc->stream_pos, bufl);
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
    std::string_view value(loc->bytes, total);
    size_t start = loc->in_characters ? utf8_prefix(value, offset - 1) : offset - 1;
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
    size_t want = total - start;
    if (*amtp != 0) want = loc->in_characters ? utf8_prefix(value.substr(start), *amtp) : std::min<size_t>(*amtp, want);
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
