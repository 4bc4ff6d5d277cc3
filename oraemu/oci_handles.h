// The stand-in's OCI handles and descriptors, and the process-wide state
// behind them (configuration from the environment, round-trip counters,
// fault injection).
//
// Handles are checked on every call by a magic word. A freed handle keeps
// its memory for a while (a bounded quarantine) marked dead, so a call
// with a freed handle is answered with OCI_INVALID_HANDLE instead of
// touching released memory.
#ifndef TARNWELL_ORAEMU_OCI_HANDLES_H
#define TARNWELL_ORAEMU_OCI_HANDLES_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "oci/oci_api.h"
#include "oraemu/errors.h"
#include "oraemu/nls.h"
#include "oraemu/session.h"

namespace oraemu {

constexpr uint32_t kLive = 0x554D454Fu;  // "OEMU"
constexpr uint32_t kDead = 0xDEADBEEFu;

struct handle_base {
  uint32_t magic = kLive;
  ub4 type = 0;
  handle_base* prev = nullptr;  // registry of every handle, so none is lost
  handle_base* next = nullptr;
  std::unique_ptr<char[]> user_memory;  // xtramem_sz of the allocation
  virtual ~handle_base() = default;
  // Releases what the handle holds before it goes into quarantine.
  virtual void release() {}
};

// A logged-on session as the handles see it.
struct connection {
  std::shared_ptr<session> sess;
  bool broken = false;  // the "server" went away (ORA-03113 and kin)
  // The locator of a piecewise LOB read under way: until its last piece
  // every other call on the session fails with ORA-03127 (OCI Programmer's
  // Guide, OCILobRead(): in polling mode the application must call
  // OCILobRead() until it returns OCI_SUCCESS before any other call).
  const void* reading = nullptr;
};

// Registry and quarantine.
void register_handle(handle_base* h);
void destroy_handle(handle_base* h);

template <typename T>
T* live(const void* p, ub4 type) {
  if (!p) return nullptr;
  const handle_base* h = static_cast<const handle_base*>(static_cast<const T*>(p));
  if (h->magic != kLive || h->type != type) return nullptr;
  return const_cast<T*>(static_cast<const T*>(h));
}

// Process-wide settings read from the environment (ORAEMU_*), reloaded at
// every OCIEnvInit.
struct fault {
  std::string kind;   // logon, execute, fetch, describe, lob
  std::string match;  // statement text that must contain it (any case); empty: every call
  uint64_t nth = 0;
  bool and_later = false;  // "n+": every call from the n-th on fails
  int code = 0;
  uint64_t seen = 0;
};

struct settings {
  bool strict = false;
  long latency_us = 0;
  std::string stats_path;
  std::vector<fault> faults;
  // ORAEMU_CLIENT_CHARSET: the client set of every environment, whatever
  // OCIEnvNlsCreate asked for (a client that does not honour the ids).
  std::string client_charset;
  // ORAEMU_CUT_TEXT: text values longer than this many bytes are cut to it
  // with 1406, as into a define buffer that small; 0: off.
  size_t cut_text = 0;
};
settings& config();
void reload_config();

enum class trip { logon, execute, fetch, lob, lob_length };
// One call that crosses the network: counted, and slowed by ORAEMU_LATENCY_US.
void round_trip(trip kind);
void count_fetch_call();
void count_rows(uint64_t n);
// The ORA code of an injected failure for this call, or 0.
int injected(const char* kind, std::string_view text);
// Codes after which the connection is gone.
bool breaks_connection(int code);
void write_stats();
void reset_stats();

// Misuse of the interface: with ORAEMU_STRICT=1 it is printed and the
// process aborts; otherwise the status is returned.
sword misuse(const char* fn, const std::string& what, sword status);

}  // namespace oraemu

struct OCIEnv : oraemu::handle_base {
  int code = 0;  // an error on the environment itself (OCIErrorGet with OCI_HTYPE_ENV)
  std::string text;
  oraemu::nls_locale locale;  // from NLS_LANG, for the sessions logged on through it
  // The client's character sets (OCI_ATTR_CHARSET_ID, OCI_ATTR_NCHARSET_ID):
  // every value, name and message reaches the caller in them.
  const oraemu::charset* client = &oraemu::client_default_charset();
  const oraemu::charset* national = &oraemu::client_default_charset();
};

struct OCIError : oraemu::handle_base {
  const oraemu::charset* client = &oraemu::client_default_charset();  // its environment's
  bool has = false;
  int code = 0;
  std::string text;
  void clear() { has = false; }
  void set(const oraemu::ora_error& e) {
    has = true;
    code = e.code();
    text = e.text();
  }
  void set(int c) {
    has = true;
    code = c;
    text = oraemu::ora_text(c);
  }
};

struct OCIServer : oraemu::handle_base {
  bool attached = false;
};

struct OCISession : oraemu::handle_base {
  std::string user, password;
};

struct OCISvcCtx : oraemu::handle_base {
  std::shared_ptr<oraemu::connection> conn;
  OCIServer* server = nullptr;
  OCISession* usr = nullptr;
  bool from_logon = false;
  void release() override { conn.reset(); }
};

struct OCIDefine : oraemu::handle_base {
  OCIStmt* stmt = nullptr;
  ub4 pos = 0;
  void* valuep = nullptr;
  sb4 value_sz = 0;
  ub2 dty = 0;
  sb2* indp = nullptr;
  ub2* rlenp = nullptr;
  ub2* rcodep = nullptr;
  ub1 form = SQLCS_IMPLICIT;  // OCI_ATTR_CHARSET_FORM
};

struct OCIParam : oraemu::handle_base {
  OCIStmt* stmt = nullptr;
  ub4 pos = 0;
  std::string name;  // the column's name in the client's character set, once asked
};

struct OCILobLocator : oraemu::handle_base {
  bool valid = false;  // set by a fetch
  oraemu::otype kind = oraemu::otype::clob;
  // The value is read in place from the fetched row, never copied: it lives
  // while the statement stays on that row (row_of counts the statement's
  // rows). The real client's locators outlive the row; the program reads a
  // LOB before its next fetch, and a later read is reported as misuse. Only
  // the earlier rows of an array fetch are copied out (keep()).
  const char* bytes = nullptr;
  size_t size = 0;
  std::weak_ptr<const uint64_t> row_of;
  uint64_t row = 0;
  bool streaming = false;  // a piecewise read is under way
  size_t stream_pos = 0, stream_end = 0;
  std::weak_ptr<oraemu::connection> stream_on;
  // A CLOB read by a client whose character set has characters of varying
  // width counts offsets and amounts asked in characters.
  bool in_characters = false;
  const oraemu::charset* client = nullptr;    // the fetching environment's sets
  const oraemu::charset* national = nullptr;
  bool for_client = false;  // own holds the value in a single-byte client set

  std::string own;  // the value, once copied out of its row (keep())

  // Copies the value out of the row, for a locator that must outlive it
  // (an earlier row of an array fetch).
  void keep() {
    if (bytes == own.data()) return;
    own.assign(bytes, size);
    bytes = own.data();
    row_of = kept_row();
    row = 0;
  }
  static const std::shared_ptr<const uint64_t>& kept_row() {
    static const auto* forever = new std::shared_ptr<const uint64_t>(std::make_shared<const uint64_t>(0));
    return *forever;
  }
  bool row_alive() const {
    std::shared_ptr<const uint64_t> current = row_of.lock();
    return current && *current == row;
  }
  // Ends a piecewise read, freeing the session for other calls.
  void end_stream() {
    streaming = false;
    if (std::shared_ptr<oraemu::connection> c = stream_on.lock())
      if (c->reading == this) c->reading = nullptr;
    stream_on.reset();
  }
  void release() override {
    end_stream();
    bytes = nullptr;
    size = 0;
    std::string().swap(own);
  }
};

struct OCIDescribe : oraemu::handle_base {};
struct OCISnapshot : oraemu::handle_base {};
struct OCIBind : oraemu::handle_base {};

namespace oraemu {

// How the text of one define is converted for the client.
enum class text_route : uint8_t {
  as_stored,  // a Unicode client, or a column whose text is ASCII by type
  encode,     // into the client's character set
};

// How one define turns a column into the caller's buffer.
enum class conv : uint8_t {
  none, text, text_chr, text_afc, integer, real, date7, binary, locator
};

struct define_plan {
  OCIDefine* d = nullptr;
  int column = 0;
  conv how = conv::none;
  text_route route = text_route::as_stored;
  const charset* to = nullptr;       // the client set the value goes into
  const charset* through = nullptr;  // a set it passes first (NCHAR without SQLCS_NCHAR)
};

}  // namespace oraemu

struct OCIStmt : oraemu::handle_base {
  const oraemu::charset* client = &oraemu::client_default_charset();  // its environment's
  const oraemu::charset* national = &oraemu::client_default_charset();
  std::string text;
  bool prepared = false;
  enum class state { prepared, executed, done } st = state::prepared;
  std::shared_ptr<oraemu::connection> conn;
  std::unique_ptr<oraemu::cursor> cur;
  std::vector<OCIDefine*> defines;  // by position - 1
  std::vector<OCIDefine*> orphans;  // replaced by a later define at the same position
  std::vector<OCIParam*> params;
  ub4 prefetch_rows = 1;
  ub4 prefetch_memory = 0;
  ub4 batch_left = 0;
  ub4 row_count = 0;
  ub4 rows_fetched = 0;
  bool planned = false;
  std::vector<oraemu::define_plan> plan;
  std::string scratch;  // text of a converted value, reused row after row
  std::string encoded;  // the same in the client's character set
  std::string narrowed;  // a national value narrowed to the database set on its way
  // Counts the rows the statement has left; LOB locators read the row they
  // were filled from only while it is the current one.
  std::shared_ptr<uint64_t> row = std::make_shared<uint64_t>(0);

  void leave_row() { ++*row; }
  void drop_cursor();
  void release() override;
};

namespace oraemu {

// Fetches up to nrows rows into the defines (oci_fetch.cpp).
sword fetch_rows(OCIStmt* st, OCIError* err, ub4 nrows);
// Rows per round trip: OCI_ATTR_PREFETCH_ROWS, bounded by
// OCI_ATTR_PREFETCH_MEMORY over the row's describe size (OCI Programmer's
// Guide, "Prefetching Rows": with both set, the lower bound wins); one row
// for a query with a LONG or LOB column, as the client does.
ub4 prefetch_batch(const OCIStmt* st);

}  // namespace oraemu

#endif
