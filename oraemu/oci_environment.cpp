// Environment, handles, attributes, logon and errors.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "oraemu/lexer.h"
#include "oraemu/oci_handles.h"

using namespace oraemu;

namespace {

template <typename T>
T* make(ub4 type) {
  T* h = new T();
  h->type = type;
  register_handle(h);
  return h;
}

sword fail(OCIError* err, const ora_error& e) {
  err->set(e);
  return OCI_ERROR;
}

}  // namespace

extern "C" {

sword OCIInitialize(ub4, void*, void* (*)(void*, size_t), void* (*)(void*, void*, size_t), void (*)(void*, void*)) {
  return OCI_SUCCESS;
}

sword OCIEnvInit(OCIEnv** envp, ub4, size_t xtramem_sz, void** usrmempp) {
  reload_config();
  if (!envp) return misuse("OCIEnvInit", "null environment pointer", OCI_INVALID_HANDLE);
  OCIEnv* env = make<OCIEnv>(OCI_HTYPE_ENV);
  if (xtramem_sz > 0 && usrmempp) {
    env->user_memory.reset(new char[xtramem_sz]());
    *usrmempp = env->user_memory.get();
  }
  *envp = env;
  // The client reads NLS_LANG as it makes the environment. One it cannot
  // use fails the creation, and the reason is on the environment handle
  // it still hands out (OCIErrorGet with OCI_HTYPE_ENV), which the caller
  // frees.
  const char* lang = std::getenv("NLS_LANG");
  std::optional<nls_locale> locale = parse_nls_lang(lang ? lang : "");
  if (!locale) {
    env->code = 12705;
    env->text = ora_text(12705);
    return OCI_ERROR;
  }
  env->locale = *locale;
  // Globalization Support Guide, "Choosing a Locale with the NLS_LANG
  // Environment Variable": the character set is NLS_LANG's, US7ASCII when
  // it names none; the national side follows it (NLS_NCHAR unset).
  if (locale->client) env->client = env->national = locale->client;
  return OCI_SUCCESS;
}

// OCI Programmer's Guide, OCIEnvNlsCreate(): charset and ncharset, when not
// 0, fix the client's character sets whatever NLS_LANG says; 0 leaves each
// to NLS_LANG (and NLS_NCHAR). NLS_LANG's territory still counts. An id the
// client does not know fails the creation like an invalid NLS_LANG.
sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void*, void* (*)(void*, size_t), void* (*)(void*, void*, size_t),
                      void (*)(void*, void*), size_t xtramemsz, void** usrmempp, ub2 charset, ub2 ncharset) {
  const sword created = OCIEnvInit(envhpp, mode, xtramemsz, usrmempp);
  if (created != OCI_SUCCESS) return created;
  OCIEnv* env = *envhpp;
  const oraemu::charset* client = charset ? find_charset(charset) : env->client;
  const oraemu::charset* national = ncharset ? find_charset(ncharset) : client;
  // A fault switch: a client that keeps its own set whatever it was asked
  // for, so that the caller's check of OCI_ATTR_CHARSET_ID can be seen.
  if (const std::string& forced = oraemu::config().client_charset; !forced.empty())
    if (const oraemu::charset* own = find_charset(forced)) client = national = own;
  if (!client || !national) {
    env->code = 12705;
    env->text = ora_text(12705);
    return OCI_ERROR;
  }
  env->client = client;
  env->national = national;
  return OCI_SUCCESS;
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz, void** usrmempp) {
  if (!live<OCIEnv>(parenth, OCI_HTYPE_ENV))
    return misuse("OCIHandleAlloc", "parent is not a live environment handle", OCI_INVALID_HANDLE);
  if (!hndlpp) return misuse("OCIHandleAlloc", "null handle pointer", OCI_INVALID_HANDLE);
  handle_base* h = nullptr;
  switch (type) {
    case OCI_HTYPE_ERROR: h = make<OCIError>(type); break;
    case OCI_HTYPE_SVCCTX: h = make<OCISvcCtx>(type); break;
    case OCI_HTYPE_STMT: h = make<OCIStmt>(type); break;
    case OCI_HTYPE_SERVER: h = make<OCIServer>(type); break;
    case OCI_HTYPE_SESSION: h = make<OCISession>(type); break;
    case OCI_HTYPE_DESCRIBE: h = make<OCIDescribe>(type); break;
    default: return misuse("OCIHandleAlloc", "handle type " + std::to_string(type) + " cannot be allocated", OCI_INVALID_HANDLE);
  }
  if (xtramem_sz > 0 && usrmempp) {
    h->user_memory.reset(new char[xtramem_sz]());
    *usrmempp = h->user_memory.get();
  }
  // Statements and errors speak the client's character sets.
  const OCIEnv* env = static_cast<const OCIEnv*>(parenth);
  if (type == OCI_HTYPE_STMT) {
    static_cast<OCIStmt*>(h)->client = env->client;
    static_cast<OCIStmt*>(h)->national = env->national;
  }
  if (type == OCI_HTYPE_ERROR) static_cast<OCIError*>(h)->client = env->client;
  *hndlpp = h;
  return OCI_SUCCESS;
}

sword OCIHandleFree(void* hndlp, ub4 type) {
  if (!hndlp) return misuse("OCIHandleFree", "null handle", OCI_INVALID_HANDLE);
  const handle_base* h = static_cast<const handle_base*>(hndlp);
  if (h->magic != kLive) return misuse("OCIHandleFree", "handle already freed", OCI_INVALID_HANDLE);
  if (h->type != type)
    return misuse("OCIHandleFree", "handle is of type " + std::to_string(h->type) + ", not " + std::to_string(type),
                  OCI_INVALID_HANDLE);
  switch (type) {
    case OCI_HTYPE_ENV:
      write_stats();
      destroy_handle(static_cast<OCIEnv*>(hndlp));
      return OCI_SUCCESS;
    case OCI_HTYPE_DEFINE: {
      OCIDefine* d = static_cast<OCIDefine*>(hndlp);
      if (OCIStmt* st = live<OCIStmt>(d->stmt, OCI_HTYPE_STMT)) {
        if (d->pos >= 1 && d->pos <= st->defines.size() && st->defines[d->pos - 1] == d) st->defines[d->pos - 1] = nullptr;
        for (OCIDefine*& o : st->orphans)
          if (o == d) o = st->orphans.back(), st->orphans.pop_back();
        st->planned = false;
      }
      destroy_handle(d);
      return OCI_SUCCESS;
    }
    case OCI_HTYPE_ERROR: destroy_handle(static_cast<OCIError*>(hndlp)); return OCI_SUCCESS;
    case OCI_HTYPE_SVCCTX: destroy_handle(static_cast<OCISvcCtx*>(hndlp)); return OCI_SUCCESS;
    case OCI_HTYPE_STMT: destroy_handle(static_cast<OCIStmt*>(hndlp)); return OCI_SUCCESS;
    case OCI_HTYPE_SERVER: destroy_handle(static_cast<OCIServer*>(hndlp)); return OCI_SUCCESS;
    case OCI_HTYPE_SESSION: destroy_handle(static_cast<OCISession*>(hndlp)); return OCI_SUCCESS;
    case OCI_HTYPE_DESCRIBE: destroy_handle(static_cast<OCIDescribe*>(hndlp)); return OCI_SUCCESS;
    default: return misuse("OCIHandleFree", "handle type " + std::to_string(type) + " cannot be freed", OCI_INVALID_HANDLE);
  }
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4) {
  OCIServer* srv = live<OCIServer>(srvhp, OCI_HTYPE_SERVER);
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!srv || !err) return misuse("OCIServerAttach", "invalid server or error handle", OCI_INVALID_HANDLE);
  err->clear();
  if (dblink && dblink_len > 0) {
    // A named database must resolve like a connect string.
    try {
      std::string path = service_path(service_home(), std::string_view(reinterpret_cast<const char*>(dblink),
                                                                       static_cast<size_t>(dblink_len)));
      FILE* f = std::fopen(path.c_str(), "rb");
      if (!f) oraemu::raise(12154);
      std::fclose(f);
    } catch (const ora_error& e) {
      return fail(err, e);
    }
  }
  srv->attached = true;
  return OCI_SUCCESS;
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4) {
  OCIServer* srv = live<OCIServer>(srvhp, OCI_HTYPE_SERVER);
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!srv || !err) return misuse("OCIServerDetach", "invalid server or error handle", OCI_INVALID_HANDLE);
  err->clear();
  srv->attached = false;
  write_stats();
  return OCI_SUCCESS;
}

sword OCILogon(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 uname_len,
               const OraText* password, ub4 passwd_len, const OraText* dbname, ub4 dbname_len) {
  OCIEnv* env = live<OCIEnv>(envhp, OCI_HTYPE_ENV);
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!env || !err) return misuse("OCILogon", "invalid environment or error handle", OCI_INVALID_HANDLE);
  if (!svchp) return misuse("OCILogon", "null service context pointer", OCI_INVALID_HANDLE);
  err->clear();
  auto view = [](const OraText* p, ub4 n) {
    return p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
  };
  round_trip(trip::logon);
  try {
    if (int code = injected("logon", "")) oraemu::raise(code);
    std::string path = service_path(service_home(), view(dbname, dbname_len));
    std::shared_ptr<session> s = session::logon(path, view(username, uname_len), view(password, passwd_len));
    s->set_numeric(env->locale);
    OCISvcCtx* svc = make<OCISvcCtx>(OCI_HTYPE_SVCCTX);
    svc->conn = std::make_shared<connection>();
    svc->conn->sess = std::move(s);
    svc->from_logon = true;
    // The service context OCILogon makes replaces whatever *svchp held.
    *svchp = svc;
    return OCI_SUCCESS;
  } catch (const ora_error& e) {
    return fail(err, e);
  }
}

sword OCILogoff(OCISvcCtx* svchp, OCIError* errhp) {
  OCISvcCtx* svc = live<OCISvcCtx>(svchp, OCI_HTYPE_SVCCTX);
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!svc || !err) return misuse("OCILogoff", "invalid service context or error handle", OCI_INVALID_HANDLE);
  err->clear();
  if (!svc->conn) {
    err->set(1012);
    return OCI_ERROR;
  }
  if (svc->conn->reading) {
    err->set(3127);
    return OCI_ERROR;
  }
  svc->conn.reset();
  write_stats();
  // OCILogoff ends what OCILogon began, the service context included.
  if (svc->from_logon) destroy_handle(svc);
  return OCI_SUCCESS;
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText*, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type) {
  int code = 0;
  const std::string* text = nullptr;
  const oraemu::charset* client = &client_default_charset();
  if (type == OCI_HTYPE_ERROR) {
    OCIError* err = live<OCIError>(hndlp, OCI_HTYPE_ERROR);
    if (!err) return misuse("OCIErrorGet", "invalid error handle", OCI_INVALID_HANDLE);
    if (!err->has) return OCI_NO_DATA;
    code = err->code;
    text = &err->text;
    client = err->client;
  } else if (type == OCI_HTYPE_ENV) {
    OCIEnv* env = live<OCIEnv>(hndlp, OCI_HTYPE_ENV);
    if (!env) return misuse("OCIErrorGet", "invalid environment handle", OCI_INVALID_HANDLE);
    if (env->code == 0) return OCI_NO_DATA;
    code = env->code;
    text = &env->text;
    client = env->client;
  } else {
    return misuse("OCIErrorGet", "handle type must be OCI_HTYPE_ERROR or OCI_HTYPE_ENV", OCI_INVALID_HANDLE);
  }
  if (recordno != 1) return OCI_NO_DATA;
  if (errcodep) *errcodep = code;
  if (bufp && bufsiz > 0) {
    // The message, names in it included, in the client's character set.
    std::string msg;
    encode_to(*client, ora_error(code, *text).what(), msg);
    msg += '\n';
    size_t n = msg.size() < bufsiz ? msg.size() : bufsiz - 1;
    std::memcpy(bufp, msg.data(), n);
    bufp[n] = '\0';
  }
  return OCI_SUCCESS;
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t xtramem_sz, void** usrmempp) {
  if (!live<OCIEnv>(parenth, OCI_HTYPE_ENV))
    return misuse("OCIDescriptorAlloc", "parent is not a live environment handle", OCI_INVALID_HANDLE);
  if (!descpp) return misuse("OCIDescriptorAlloc", "null descriptor pointer", OCI_INVALID_HANDLE);
  handle_base* h = nullptr;
  switch (type) {
    case OCI_DTYPE_LOB:
    case OCI_DTYPE_FILE: h = make<OCILobLocator>(type); break;
    case OCI_DTYPE_SNAP: h = make<OCISnapshot>(type); break;
    default:
      return misuse("OCIDescriptorAlloc", "descriptor type " + std::to_string(type) + " cannot be allocated",
                    OCI_INVALID_HANDLE);
  }
  if (xtramem_sz > 0 && usrmempp) {
    h->user_memory.reset(new char[xtramem_sz]());
    *usrmempp = h->user_memory.get();
  }
  *descpp = h;
  return OCI_SUCCESS;
}

sword OCIDescriptorFree(void* descp, ub4 type) {
  if (!descp) return misuse("OCIDescriptorFree", "null descriptor", OCI_INVALID_HANDLE);
  const handle_base* h = static_cast<const handle_base*>(descp);
  if (h->magic != kLive) return misuse("OCIDescriptorFree", "descriptor already freed", OCI_INVALID_HANDLE);
  if (h->type != type) return misuse("OCIDescriptorFree", "descriptor type mismatch", OCI_INVALID_HANDLE);
  switch (type) {
    case OCI_DTYPE_LOB:
    case OCI_DTYPE_FILE: destroy_handle(static_cast<OCILobLocator*>(descp)); return OCI_SUCCESS;
    case OCI_DTYPE_SNAP: destroy_handle(static_cast<OCISnapshot*>(descp)); return OCI_SUCCESS;
    case OCI_DTYPE_PARAM: return OCI_SUCCESS;  // belongs to its statement, freed with it
    default: return misuse("OCIDescriptorFree", "descriptor type cannot be freed", OCI_INVALID_HANDLE);
  }
}

}  // extern "C"

// ---- attributes -----------------------------------------------------------

namespace {

template <typename T>
void put(void* attributep, ub4* sizep, T v) {
  std::memcpy(attributep, &v, sizeof v);
  if (sizep) *sizep = sizeof v;
}

sword param_attr(OCIParam* p, void* attributep, ub4* sizep, ub4 attr, OCIError* err) {
  OCIStmt* st = live<OCIStmt>(p->stmt, OCI_HTYPE_STMT);
  if (!st || !st->cur || p->pos == 0 || p->pos > st->cur->columns().size()) {
    err->set(24334);
    return OCI_ERROR;
  }
  const column_desc& c = st->cur->columns()[p->pos - 1];
  switch (attr) {
    case OCI_ATTR_DATA_TYPE: put<ub2>(attributep, sizep, c.type.type_code()); return OCI_SUCCESS;
    case OCI_ATTR_DATA_SIZE:
      put<ub2>(attributep, sizep, c.type.data_size(st->conn->sess->database_charset().max_bytes));
      return OCI_SUCCESS;
    case OCI_ATTR_PRECISION: put<sb2>(attributep, sizep, c.type.oci_precision()); return OCI_SUCCESS;
    case OCI_ATTR_SCALE: put<sb1>(attributep, sizep, c.type.oci_scale()); return OCI_SUCCESS;
    case OCI_ATTR_IS_NULL: put<ub1>(attributep, sizep, c.type.nullable ? 1 : 0); return OCI_SUCCESS;
    case OCI_ATTR_CHARSET_FORM: put<ub1>(attributep, sizep, c.type.charset_form()); return OCI_SUCCESS;
    case OCI_ATTR_CHAR_USED: put<ub1>(attributep, sizep, c.type.char_semantics ? 1 : 0); return OCI_SUCCESS;
    case OCI_ATTR_CHAR_SIZE: put<ub2>(attributep, sizep, static_cast<ub2>(c.type.dict_char_length())); return OCI_SUCCESS;
    case OCI_ATTR_DISP_SIZE:
      put<ub2>(attributep, sizep, c.type.data_size(st->conn->sess->database_charset().max_bytes));
      return OCI_SUCCESS;
    case OCI_ATTR_FSPRECISION: put<ub1>(attributep, sizep, static_cast<ub1>(c.type.is_datetime() || c.type.t == otype::interval_ds ? c.type.scale : 0)); return OCI_SUCCESS;
    case OCI_ATTR_LFPRECISION: put<ub1>(attributep, sizep, static_cast<ub1>(c.type.t == otype::interval_ym || c.type.t == otype::interval_ds ? c.type.prec : 0)); return OCI_SUCCESS;
    case OCI_ATTR_NAME:
      encode_to(*st->client, c.name, p->name);
      *static_cast<const OraText**>(attributep) = reinterpret_cast<const OraText*>(p->name.c_str());
      if (sizep) *sizep = static_cast<ub4>(p->name.size());
      return OCI_SUCCESS;
    default: err->set(24315); return OCI_ERROR;
  }
}

}  // namespace

extern "C" {

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype, OCIError* errhp) {
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!err) return misuse("OCIAttrGet", "invalid error handle", OCI_INVALID_HANDLE);
  if (!attributep) return misuse("OCIAttrGet", "null attribute pointer", OCI_INVALID_HANDLE);
  err->clear();
  switch (trghndltyp) {
    case OCI_DTYPE_PARAM: {
      OCIParam* p = live<OCIParam>(trgthndlp, OCI_DTYPE_PARAM);
      if (!p) return misuse("OCIAttrGet", "invalid parameter descriptor", OCI_INVALID_HANDLE);
      return param_attr(p, attributep, sizep, attrtype, err);
    }
    case OCI_HTYPE_STMT: {
      OCIStmt* st = live<OCIStmt>(trgthndlp, OCI_HTYPE_STMT);
      if (!st) return misuse("OCIAttrGet", "invalid statement handle", OCI_INVALID_HANDLE);
      switch (attrtype) {
        case OCI_ATTR_PARAM_COUNT:
          if (!st->cur) {
            err->set(24338);
            return misuse("OCIAttrGet", "parameter count of a statement not yet executed", OCI_ERROR);
          }
          put<ub4>(attributep, sizep, static_cast<ub4>(st->cur->columns().size()));
          return OCI_SUCCESS;
        case OCI_ATTR_ROW_COUNT: put<ub4>(attributep, sizep, st->row_count); return OCI_SUCCESS;
        case OCI_ATTR_ROWS_FETCHED: put<ub4>(attributep, sizep, st->rows_fetched); return OCI_SUCCESS;
        case OCI_ATTR_PREFETCH_ROWS: put<ub4>(attributep, sizep, st->prefetch_rows); return OCI_SUCCESS;
        case OCI_ATTR_PREFETCH_MEMORY: put<ub4>(attributep, sizep, st->prefetch_memory); return OCI_SUCCESS;
        case OCI_ATTR_STMT_TYPE:
          if (!st->prepared) {
            err->set(24337);
            return OCI_ERROR;
          }
          {
            ub2 t = 0;
            if (st->cur) {
              t = st->cur->stmt_type();
            } else {
              // Known from the first word, as OCI knows it after prepare.
              std::string w;
              for (char ch : st->text) {
                if ((ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '(') && !w.empty()) break;
                if (ch == '(') {
                  w = "SELECT";
                  break;
                }
                if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') w += ch;
              }
              w = upper(w);
              t = w == "SELECT" || w == "WITH" ? OCI_STMT_SELECT
                  : w == "UPDATE"              ? OCI_STMT_UPDATE
                  : w == "DELETE"              ? OCI_STMT_DELETE
                  : w == "INSERT"              ? OCI_STMT_INSERT
                  : w == "CREATE"              ? OCI_STMT_CREATE
                  : w == "DROP"                ? OCI_STMT_DROP
                  : w == "ALTER"               ? OCI_STMT_ALTER
                  : w == "BEGIN"               ? OCI_STMT_BEGIN
                  : w == "DECLARE"             ? OCI_STMT_DECLARE
                                               : 0;
            }
            put<ub2>(attributep, sizep, t);
          }
          return OCI_SUCCESS;
        default: err->set(24315); return OCI_ERROR;
      }
    }
    case OCI_HTYPE_SVCCTX: {
      OCISvcCtx* svc = live<OCISvcCtx>(trgthndlp, OCI_HTYPE_SVCCTX);
      if (!svc) return misuse("OCIAttrGet", "invalid service context", OCI_INVALID_HANDLE);
      if (attrtype == OCI_ATTR_SERVER) {
        *static_cast<OCIServer**>(attributep) = svc->server;
        return OCI_SUCCESS;
      }
      if (attrtype == OCI_ATTR_SESSION) {
        *static_cast<OCISession**>(attributep) = svc->usr;
        return OCI_SUCCESS;
      }
      err->set(24315);
      return OCI_ERROR;
    }
    case OCI_HTYPE_ENV: {
      OCIEnv* env = live<OCIEnv>(trgthndlp, OCI_HTYPE_ENV);
      if (!env) return misuse("OCIAttrGet", "invalid environment handle", OCI_INVALID_HANDLE);
      // OCI Programmer's Guide, "Environment Handle Attributes":
      // OCI_ATTR_ENV_CHARSET_ID and OCI_ATTR_ENV_NCHARSET_ID, a ub2 each.
      if (attrtype == OCI_ATTR_CHARSET_ID || attrtype == OCI_ATTR_NCHARSET_ID) {
        put<ub2>(attributep, sizep, attrtype == OCI_ATTR_CHARSET_ID ? env->client->id : env->national->id);
        return OCI_SUCCESS;
      }
      err->set(24315);
      return OCI_ERROR;
    }
    case OCI_HTYPE_SERVER: {
      OCIServer* srv = live<OCIServer>(trgthndlp, OCI_HTYPE_SERVER);
      if (!srv) return misuse("OCIAttrGet", "invalid server handle", OCI_INVALID_HANDLE);
      if (attrtype == OCI_ATTR_SERVER_STATUS) {
        put<ub4>(attributep, sizep, srv->attached ? OCI_SERVER_NORMAL : OCI_SERVER_NOT_CONNECTED);
        return OCI_SUCCESS;
      }
      err->set(24315);
      return OCI_ERROR;
    }
    default:
      if (!trgthndlp || static_cast<const handle_base*>(trgthndlp)->magic != kLive ||
          static_cast<const handle_base*>(trgthndlp)->type != trghndltyp)
        return misuse("OCIAttrGet", "invalid handle", OCI_INVALID_HANDLE);
      err->set(24315);
      return OCI_ERROR;
  }
}

sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp) {
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!err) return misuse("OCIAttrSet", "invalid error handle", OCI_INVALID_HANDLE);
  err->clear();
  switch (trghndltyp) {
    case OCI_HTYPE_SVCCTX: {
      OCISvcCtx* svc = live<OCISvcCtx>(trgthndlp, OCI_HTYPE_SVCCTX);
      if (!svc) return misuse("OCIAttrSet", "invalid service context", OCI_INVALID_HANDLE);
      if (attrtype == OCI_ATTR_SERVER) {
        OCIServer* srv = live<OCIServer>(attributep, OCI_HTYPE_SERVER);
        if (!srv) return misuse("OCIAttrSet", "OCI_ATTR_SERVER needs a server handle", OCI_INVALID_HANDLE);
        svc->server = srv;
        return OCI_SUCCESS;
      }
      if (attrtype == OCI_ATTR_SESSION) {
        OCISession* usr = live<OCISession>(attributep, OCI_HTYPE_SESSION);
        if (!usr) return misuse("OCIAttrSet", "OCI_ATTR_SESSION needs a session handle", OCI_INVALID_HANDLE);
        svc->usr = usr;
        return OCI_SUCCESS;
      }
      break;
    }
    case OCI_HTYPE_STMT: {
      OCIStmt* st = live<OCIStmt>(trgthndlp, OCI_HTYPE_STMT);
      if (!st) return misuse("OCIAttrSet", "invalid statement handle", OCI_INVALID_HANDLE);
      if (!attributep) return misuse("OCIAttrSet", "null attribute pointer", OCI_INVALID_HANDLE);
      if (attrtype == OCI_ATTR_PREFETCH_ROWS) {
        std::memcpy(&st->prefetch_rows, attributep, sizeof(ub4));
        return OCI_SUCCESS;
      }
      if (attrtype == OCI_ATTR_PREFETCH_MEMORY) {
        std::memcpy(&st->prefetch_memory, attributep, sizeof(ub4));
        return OCI_SUCCESS;
      }
      break;
    }
    case OCI_HTYPE_DEFINE: {
      OCIDefine* d = live<OCIDefine>(trgthndlp, OCI_HTYPE_DEFINE);
      if (!d) return misuse("OCIAttrSet", "invalid define handle", OCI_INVALID_HANDLE);
      if (!attributep) return misuse("OCIAttrSet", "null attribute pointer", OCI_INVALID_HANDLE);
      // OCI Programmer's Guide, "Define Handle Attributes":
      // OCI_ATTR_CHARSET_FORM, SQLCS_IMPLICIT or SQLCS_NCHAR (a ub1).
      if (attrtype == OCI_ATTR_CHARSET_FORM) {
        ub1 form = 0;
        std::memcpy(&form, attributep, sizeof form);
        if (form != SQLCS_IMPLICIT && form != SQLCS_NCHAR)
          return misuse("OCIAttrSet", "charset form " + std::to_string(form) + " of a define", OCI_ERROR);
        d->form = form;
        if (OCIStmt* st = live<OCIStmt>(d->stmt, OCI_HTYPE_STMT)) st->planned = false;
        return OCI_SUCCESS;
      }
      break;
    }
    case OCI_HTYPE_SESSION: {
      OCISession* usr = live<OCISession>(trgthndlp, OCI_HTYPE_SESSION);
      if (!usr) return misuse("OCIAttrSet", "invalid session handle", OCI_INVALID_HANDLE);
      if (attrtype == OCI_ATTR_USERNAME || attrtype == OCI_ATTR_PASSWORD) {
        std::string v(static_cast<const char*>(attributep), size);
        (attrtype == OCI_ATTR_USERNAME ? usr->user : usr->password) = v;
        return OCI_SUCCESS;
      }
      break;
    }
    default: {
      const handle_base* h = static_cast<const handle_base*>(trgthndlp);
      if (!h || h->magic != kLive || h->type != trghndltyp) return misuse("OCIAttrSet", "invalid handle", OCI_INVALID_HANDLE);
      break;
    }
  }
  err->set(24315);
  return OCI_ERROR;
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos) {
  OCIError* err = live<OCIError>(errhp, OCI_HTYPE_ERROR);
  if (!err) return misuse("OCIParamGet", "invalid error handle", OCI_INVALID_HANDLE);
  if (!parmdpp) return misuse("OCIParamGet", "null parameter pointer", OCI_INVALID_HANDLE);
  if (htype != OCI_HTYPE_STMT) return misuse("OCIParamGet", "only statement handles are described", OCI_INVALID_HANDLE);
  OCIStmt* st = live<OCIStmt>(hndlp, OCI_HTYPE_STMT);
  if (!st) return misuse("OCIParamGet", "invalid statement handle", OCI_INVALID_HANDLE);
  err->clear();
  if (!st->cur) {
    err->set(24338);
    return misuse("OCIParamGet", "describe of a statement not yet executed", OCI_ERROR);
  }
  if (int code = injected("describe", st->text)) {
    err->set(code);
    if (breaks_connection(code) && st->conn) st->conn->broken = true;
    return OCI_ERROR;
  }
  if (pos == 0 || pos > st->cur->columns().size()) {
    err->set(24334);
    return OCI_ERROR;
  }
  if (st->params.size() < st->cur->columns().size()) st->params.resize(st->cur->columns().size(), nullptr);
  OCIParam*& p = st->params[pos - 1];
  if (!p) {
    p = make<OCIParam>(OCI_DTYPE_PARAM);
    p->stmt = st;
    p->pos = pos;
  }
  *parmdpp = p;
  return OCI_SUCCESS;
}

}  // extern "C"
