// Statements: prepare, execute, define, fetch.
#include <cstring>

#include "oraemu/oci_handles.h"

using namespace oraemu;

namespace {

sword fail(OCIError* err, const ora_error& e, const std::shared_ptr<connection>& conn) {
  err->set(e);
  if (conn && breaks_connection(e.code())) conn->broken = true;
  return OCI_ERROR;
}

}  // namespace

extern "C" {

sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language, ub4) {
  OCIStmt* st = live<OCIStmt>(stmtp, OCI_HTYPE_STMT);
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!st || !err) return misuse("OCIStmtPrepare", "invalid statement or error handle", OCI_INVALID_HANDLE);
  err->clear();
  if (!stmt || stmt_len == 0) {
    err->set(24373);
    return misuse("OCIStmtPrepare", "empty statement text", OCI_ERROR);
  }
  if (language != OCI_NTV_SYNTAX && language != OCI_V7_SYNTAX && language != OCI_V8_SYNTAX) {
    err->set(1002);
    return misuse("OCIStmtPrepare", "unknown language " + std::to_string(language), OCI_ERROR);
  }
  // Preparing is local: the text reaches the server at execute.
  st->drop_cursor();
  // The text comes in the client's character set (Globalization Support
  // Guide, "Character Set Conversion Between Clients and the Server").
  const std::string_view sent(reinterpret_cast<const char*>(stmt), stmt_len);
  if (is_ascii(sent)) st->text.assign(sent);
  else decode_from(*st->client, sent, st->text);
  st->prepared = true;
  st->st = OCIStmt::state::prepared;
  st->row_count = 0;
  st->rows_fetched = 0;
  return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4, const OCISnapshot*,
                     OCISnapshot*, ub4 mode) {
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  OCISvcCtx* svc = live<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
  OCIStmt* st = live<OCIStmt>(stmtp, OCI_HTYPE_STMT);
  if (!err || !svc || !st)
    return misuse("OCIStmtExecute", "invalid service context, statement or error handle", OCI_INVALID_HANDLE);
  err->clear();
  if (!st->prepared) {
    err->set(24337);
    return misuse("OCIStmtExecute", "statement not prepared", OCI_ERROR);
  }
  if (!svc->conn || svc->conn->broken) {
    err->set(3114);
    return OCI_ERROR;
  }
  if (svc->conn->reading) {
    err->set(3127);
    return OCI_ERROR;
  }
  round_trip(trip::execute);
  std::shared_ptr<connection> conn = svc->conn;
  try {
    if (int code = injected("execute", st->text)) oraemu::raise(code);
    if (!st->cur || st->conn != conn) {
      st->drop_cursor();
      st->conn = conn;
      st->cur = conn->sess->prepare(st->text);
    }
    st->row_count = 0;
    st->rows_fetched = 0;
    st->batch_left = 0;
    st->leave_row();
    if (st->cur->what() == cursor::kind::query) {
      st->cur->start();
      st->st = OCIStmt::state::executed;
      if (iters == 0 || (mode & OCI_DESCRIBE_ONLY)) return OCI_SUCCESS;
      // The first rows travel back with the execute.
      ub4 batch = prefetch_batch(st);
      st->batch_left = batch > iters ? batch : iters;
      return fetch_rows(st, err, iters);
    }
    if (iters == 0) oraemu::raise(24333);
    st->cur->start();
    st->row_count = static_cast<ub4>(st->cur->rows_affected());
    st->st = OCIStmt::state::done;
    return OCI_SUCCESS;
  } catch (const ora_error& e) {
    return fail(err, e, conn);
  }
}

sword OCIStmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4, ub4) {
  OCIStmt* st = live<OCIStmt>(stmtp, OCI_HTYPE_STMT);
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!st || !err) return misuse("OCIStmtFetch", "invalid statement or error handle", OCI_INVALID_HANDLE);
  err->clear();
  count_fetch_call();
  if (orientation != OCI_FETCH_NEXT && orientation != OCI_DEFAULT) {
    err->set(24391);
    return OCI_ERROR;
  }
  if (!st->cur || st->cur->what() != cursor::kind::query) {
    err->set(st->cur ? 1002 : 24338);
    return misuse("OCIStmtFetch", st->cur ? "fetch from a statement that is not a query" : "fetch before execute",
                  OCI_ERROR);
  }
  if (st->conn->broken) {
    err->set(3114);
    return OCI_ERROR;
  }
  if (st->conn->reading) {
    err->set(3127);
    return OCI_ERROR;
  }
  if (int code = injected("fetch", st->text)) return fail(err, ora_error(code, ora_text(code)), st->conn);
  if (nrows == 0) {
    // A fetch of no rows closes the cursor.
    st->st = OCIStmt::state::done;
    return OCI_SUCCESS;
  }
  try {
    return fetch_rows(st, err, nrows);
  } catch (const ora_error& e) {
    return fail(err, e, st->conn);
  }
}

sword OCIStmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode) {
  return OCIStmtFetch2(stmtp, errhp, nrows, orientation, 0, mode);
}

sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, void* valuep, sb4 value_sz,
                     ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4) {
  OCIStmt* st = live<OCIStmt>(stmtp, OCI_HTYPE_STMT);
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!st || !err) return misuse("OCIDefineByPos", "invalid statement or error handle", OCI_INVALID_HANDLE);
  if (!defnp) return misuse("OCIDefineByPos", "null define handle pointer", OCI_INVALID_HANDLE);
  err->clear();
  if (position == 0 || (st->cur && position > st->cur->columns().size())) {
    err->set(1007);
    return misuse("OCIDefineByPos", "position " + std::to_string(position) + " is not in the select list", OCI_ERROR);
  }
  if (!valuep) {
    err->set(1009);
    return OCI_ERROR;
  }
  OCIDefine* d = nullptr;
  if (*defnp) {
    d = live<OCIDefine>(*defnp, OCI_HTYPE_DEFINE);
    if (d && d->stmt != st) d = nullptr;
  }
  if (!d) {
    d = new OCIDefine();
    d->type = OCI_HTYPE_DEFINE;
    register_handle(d);
    d->stmt = st;
  }
  if (d->pos >= 1 && d->pos <= st->defines.size() && st->defines[d->pos - 1] == d) st->defines[d->pos - 1] = nullptr;
  if (st->defines.size() < position) st->defines.resize(position, nullptr);
  OCIDefine*& slot = st->defines[position - 1];
  if (slot && slot != d) st->orphans.push_back(slot);  // still the caller's until the statement goes
  slot = d;
  d->pos = position;
  d->valuep = valuep;
  d->value_sz = value_sz;
  d->dty = dty;
  d->indp = static_cast<sb2*>(indp);
  d->rlenp = rlenp;
  d->rcodep = rcodep;
  st->planned = false;
  *defnp = d;
  return OCI_SUCCESS;
}

}  // extern "C"
