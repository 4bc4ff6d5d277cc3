#include "ora/column_handlers.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "ora/session.h"
#include "tk/exceptions.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "ora_type";

namespace {

// LOBs are read in pieces of 32,768.
constexpr ub4 kLobPiece = 0x8000;

// Whether the server's text of a number is a whole number that an integer
// kind holds. The refined kind of a column does not bound its values:
// NUMBER(10) reaches 9,999,999,999, NUMBER(3,-2) 99,900, and FLOAT(10)
// holds fractions.
bool fits_integer_kind(std::string_view text, uint16_t kind) {
  uint64_t limit;  // the largest magnitude of a positive value
  switch (kind) {
    case ole_variant::vt_i1: limit = INT8_MAX; break;
    case ole_variant::vt_i2: limit = INT16_MAX; break;
    case ole_variant::vt_i4: limit = INT32_MAX; break;
    case ole_variant::vt_i8: limit = INT64_MAX; break;
    default: return true;  // not an integer kind
  }
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 19) return false;
  uint64_t value = 0;  // 19 digits stay below 2^64
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value <= limit + (negative ? 1 : 0);
}

}  // namespace

// --- ora_type ----------------------------------------------------------

std::unique_ptr<ora_type> ora_type::gen_co_by_type(OCIParam* parameter, ub2 type) {
  const ub1 code = static_cast<ub1>(type & 0xFF);
  tk_trace(1, "ora_query_results::gen_co_by_type(%d)", code);
  const ora_type_row& row = ora_type_for(code);
  switch (row.handler) {
    case ora_handler_kind::string: return std::make_unique<ora_string>(parameter, row);
    case ora_handler_kind::number: return std::make_unique<ora_number>(parameter, row);
    case ora_handler_kind::text_form: return std::make_unique<ora_str_repr>(parameter, row);
    case ora_handler_kind::date: return std::make_unique<ora_date>(parameter, row);
    case ora_handler_kind::binary: return std::make_unique<ora_binary>(parameter, row);
    case ora_handler_kind::lob: return std::make_unique<ora_lob>(parameter, row);
    case ora_handler_kind::unsupported: break;
  }
  return std::make_unique<ora_dummy>(parameter, row);
}

ora_type::ora_type(OCIParam* parameter, ub1 type_code, const ora_type_row& row)
    : m_engine(ora_engine::instance()),
      m_type_code(type_code),
      m_fetch_type(row.fetch_type),
      m_vartype(row.value_kind) {
  tk_trace(1, "ora_type::ctor(%d)", type_code);
  const ora_oci& oci = m_engine.oci();
  OraText* name = nullptr;
  ub4 name_length = 0;
  m_engine.check_status(oci.OCIAttrGet(parameter, OCI_DTYPE_PARAM, &name, &name_length,
                                       OCI_ATTR_NAME, m_engine.error_handle()));
  if (name) m_name.assign(reinterpret_cast<const char*>(name), name_length);
  m_engine.check_status(oci.OCIAttrGet(parameter, OCI_DTYPE_PARAM, &m_nullable, nullptr,
                                       OCI_ATTR_IS_NULL, m_engine.error_handle()));
}

ora_type::~ora_type() {
  tk_trace(1, "ora_type::dtor");
  if (m_define) m_engine.oci().OCIHandleFree(m_define, OCI_HTYPE_DEFINE);
}

ub2 ora_type::data_size(OCIParam* parameter) const {
  ub2 size = 0;
  m_engine.check_status(m_engine.oci().OCIAttrGet(parameter, OCI_DTYPE_PARAM, &size, nullptr,
                                                  OCI_ATTR_DATA_SIZE, m_engine.error_handle()));
  return size;
}

void ora_type::take_size(OCIParam* parameter, const ora_type_row& row) {
  m_size = row.size == ora_size_from_describe ? data_size(parameter) : row.size;
}

uint16_t ora_type::get_vartype() const {
  tk_trace(1, "ora_type::get_vartype()");
  return m_vartype;
}

std::unique_ptr<t_ftd> ora_type::make_ftd() const {
  const uint16_t vartype = get_vartype();
  tk_trace(1, "Got field '%s', type=%d, vartype=%d, lenght=%d, nullable=%d", m_name.c_str(),
           m_type_code, vartype, static_cast<int>(m_size), m_nullable);
  return std::make_unique<t_ftd>(m_size, m_name, vartype, m_nullable == 0, ole_variant(),
                                 vartype == ole_variant::vt_date ? ftd_date_and_time : 0);
}

void ora_type::define_buffer(OCIStmt* statement, ub4 position, void* buffer, sb4 value_size,
                             ub2 fetch_type, ub2* returned_length) {
  m_engine.check_status(m_engine.oci().OCIDefineByPos(statement, &m_define, m_engine.error_handle(),
                                                      position, buffer, value_size, fetch_type,
                                                      &m_indicator, returned_length, nullptr,
                                                      OCI_DEFAULT));
}

// --- ora_number --------------------------------------------------------

ora_number::ora_number(OCIParam* parameter, const ora_type_row& row)
    : ora_type(parameter, SQLT_NUM, row) {
  tk_trace(1, "ora_number::ctor");
  take_size(parameter, row);
  const ora_oci& oci = m_engine.oci();
  sb2 precision = 0;
  sb1 scale = 0;
  m_engine.check_status(oci.OCIAttrGet(parameter, OCI_DTYPE_PARAM, &precision, nullptr,
                                       OCI_ATTR_PRECISION, m_engine.error_handle()));
  m_engine.check_status(oci.OCIAttrGet(parameter, OCI_DTYPE_PARAM, &scale, nullptr, OCI_ATTR_SCALE,
                                       m_engine.error_handle()));
  tk_trace(1, "Prec=%d, scale=%d", precision, scale);
  if (precision <= 0 || scale == ora_float_scale) {
    // NUMBER without a precision, and FLOAT(b), whose precision counts bits
    // (values up to 1E126 whatever b is): a double, like every number
    // without a decimal bound.
    m_precision = 0;
    m_scale = 0;
  } else if (scale < 0) {
    // NUMBER(p, -s) rounds to 10^s: its integers have up to p + s digits,
    // as NUMBER(2,-2) reaches 9,900 and NUMBER(10,-2) 999,999,999,900.
    m_precision = static_cast<uint32_t>(precision - scale);
    m_scale = 0;
  } else {
    m_precision = static_cast<ub1>(precision);
    m_scale = static_cast<uint32_t>(scale);
  }
  m_vartype = refine_number_vartype(m_precision, m_scale);
  // NUMBER(5,5) holds 5 digits after the point and none before, and
  // NUMBER(2,5) values as small as 0.00012: the descriptor records one digit
  // more than the scale, so that every value fits the field made from it.
  if (m_vartype == ole_variant::vt_decimal && m_precision <= m_scale) m_precision = m_scale + 1;
}

std::unique_ptr<t_ftd> ora_number::make_ftd() const {
  tk_trace(1, "Got field '%s', type=%d, lenght=%d, nullable=%d", m_name.c_str(), m_type_code,
           static_cast<int>(m_size), m_nullable);
  const int32_t kind =
      m_vartype == ole_variant::vt_decimal ? decimal_kind{m_precision, m_scale}.pack() : 0;
  return std::make_unique<t_ftd>(m_size, m_name, m_vartype, m_nullable == 0, ole_variant(), kind);
}

void ora_number::define(OCIStmt* statement, ub4 position) {
  tk_trace(1, "ora_number::define(%d)", position);
  define_buffer(statement, position, m_buffer, sizeof m_buffer, m_fetch_type);
}

void ora_number::to_variant(ole_variant& out) {
  m_buffer[sizeof m_buffer - 1] = 0;
  tk_trace(1, "ora_number::to_variant(buf=%s)", m_buffer);
  const std::string_view text(m_buffer);
  // A value the column's kind cannot hold is read as the exact number
  // rather than cut to the kind (which would store another number); past
  // what a decimal holds, as the nearest double rather than no value.
  if (fits_integer_kind(text, m_vartype)) {
    out.assign_from_string(text, m_vartype);
    if (!out.is_empty() || text.empty()) return;
  }
  // A decimal column's value was read as a decimal just above: one failed
  // reading is traced once, not twice.
  if (m_vartype != ole_variant::vt_decimal) out.assign_from_string(text, ole_variant::vt_decimal);
  if (out.is_empty() && !text.empty()) out.assign_from_string(text, ole_variant::vt_r8);
}

// --- ora_string --------------------------------------------------------

ora_string::ora_string(OCIParam* parameter, const ora_type_row& row)
    : ora_type(parameter, SQLT_STR, row) {
  tk_trace(1, "ora_string::ctor");
  take_size(parameter, row);
  m_buffer.assign(m_size + 1, '\0');
}

void ora_string::define(OCIStmt* statement, ub4 position) {
  tk_trace(1, "ora_string::define(%d)", position);
  define_buffer(statement, position, m_buffer.data(), static_cast<sb4>(m_buffer.size()), m_fetch_type);
}

void ora_string::to_variant(ole_variant& out) {
  TK_ASSERT_AT(!m_buffer.empty(), kLocation, 69);
  m_buffer.back() = '\0';
  out.attach_string(m_buffer.data());
}

// --- ora_binary --------------------------------------------------------

ora_binary::ora_binary(OCIParam* parameter, const ora_type_row& row)
    : ora_type(parameter, SQLT_BIN, row) {
  tk_trace(1, "ora_binary::ctor");
  take_size(parameter, row);
  m_buffer.assign(m_size, 0);
}

void ora_binary::define(OCIStmt* statement, ub4 position) {
  tk_trace(1, "ora_binary::define(%d)", position);
  define_buffer(statement, position, m_buffer.data(), static_cast<sb4>(m_buffer.size()),
                m_fetch_type, &m_length);
}

void ora_binary::to_variant(ole_variant& out) {
  TK_ASSERT_AT(m_size == 0 || !m_buffer.empty(), kLocation, 94);
  // The value always has the column's declared size. The bytes past a
  // shorter value are zeroed, so nothing of an earlier row shows through.
  if (m_length < m_buffer.size()) std::memset(m_buffer.data() + m_length, 0, m_buffer.size() - m_length);
  out.attach_binary(m_buffer);
}

// --- ora_str_repr ------------------------------------------------------

ora_str_repr::ora_str_repr(OCIParam* parameter, const ora_type_row& row)
    : ora_type(parameter, row.code, row) {
  tk_trace(1, "ora_str_repr::ctor");
  take_size(parameter, row);
  const std::size_t size = m_size;
  if (m_type_code == SQLT_LBI) {
    // The server sends LONG RAW as hexadecimal text; with the "0x" prefix in
    // front it is what from_string reads as a byte array.
    m_buffer.assign(2 * size + 2, '\0');
    m_buffer[0] = '0';
    m_buffer[1] = 'x';
  } else {
    m_buffer.assign(size, '\0');
  }
}

void ora_str_repr::define(OCIStmt* statement, ub4 position) {
  tk_trace(1, "ora_str_repr::define(%d)", position);
  if (m_type_code == SQLT_LBI) {
    define_buffer(statement, position, m_buffer.data() + 2, static_cast<sb4>(2 * m_size), m_fetch_type);
  } else {
    define_buffer(statement, position, m_buffer.data(), static_cast<sb4>(m_size), m_fetch_type);
  }
}

void ora_str_repr::to_variant(ole_variant& out) {
  m_buffer.back() = '\0';
  tk_trace(1, "ora_str_repr::to_variant (buf=%s)", m_buffer.data());
  if (m_type_code == SQLT_LBI) {
    // The server's digits come in pairs, but the terminator takes the last
    // place of the buffer: a value longer than the buffer arrives cut after
    // an odd number of digits. The whole bytes are kept, as a long LONG
    // keeps its first characters.
    std::string_view hex(m_buffer.data());
    if (hex.size() % 2 != 0) hex.remove_suffix(1);
    out.assign_from_string(hex, ole_variant::vt_blob);
  } else {
    out.attach_string(m_buffer.data());
  }
}

// --- ora_date ----------------------------------------------------------

ora_date::ora_date(OCIParam* parameter, const ora_type_row& row)
    : ora_type(parameter, row.code, row) {
  tk_trace(1, "ora_date::ctor");
  take_size(parameter, row);
}

void ora_date::define(OCIStmt* statement, ub4 position) {
  tk_trace(1, "ora_date::define(%d)", position);
  define_buffer(statement, position, m_buffer, sizeof m_buffer, m_fetch_type);
}

int ora_date::canon_dt_item(int b) {
  tk_trace(1, "ora_date::canon_dt_item(%d)", b);
  return b > 100 ? b - 100 : 100 - b;
}

ole_date_parts ora_date::decode(const unsigned char bytes[7]) {
  auto time_item = [](unsigned char b) { return static_cast<uint16_t>(b == 0 ? 0 : b - 1); };
  ole_date_parts parts;
  const int year = canon_dt_item(bytes[1]);
  parts.year = static_cast<uint16_t>(100 * canon_dt_item(bytes[0]) + year);
  parts.month = bytes[2];
  parts.day = bytes[3];
  parts.hour = time_item(bytes[4]);
  parts.minute = time_item(bytes[5]);
  parts.second = time_item(bytes[6]);
  return parts;
}

void ora_date::to_variant(ole_variant& out) {
  if (tk_trace_wanted(1)) {
    char hex[7 * 3 + 1] = {};
    for (int i = 0; i < 7; ++i) std::snprintf(hex + 3 * i, 4, "%02X ", m_buffer[i]);
    tk_trace(1, "ora_date::to_variant(src=%s)", hex);
  }
  const ole_date_parts parts = decode(m_buffer);
  tk_trace(3, "Got datetime: %02d/%02d/%04d %02d:%02d:%02d", parts.day, parts.month, parts.year,
           parts.hour, parts.minute, parts.second);
  out.assign_date(parts);
}

// --- ora_lob -----------------------------------------------------------

ora_lob::ora_lob(OCIParam* parameter, const ora_type_row& row)
    : ora_type(parameter, row.code, row) {
  tk_trace(1, "ora_lob::ctor");
  take_size(parameter, row);
  m_engine.check_status(m_engine.oci().OCIDescriptorAlloc(
      m_engine.environment(), reinterpret_cast<void**>(&m_locator), OCI_DTYPE_LOB, 0, nullptr));
}

ora_lob::~ora_lob() {
  if (m_locator) m_engine.oci().OCIDescriptorFree(m_locator, OCI_DTYPE_LOB);
}

void ora_lob::define(OCIStmt* statement, ub4 position) {
  tk_trace(1, "ora_lob::defind(%d)", position);
  define_buffer(statement, position, &m_locator, -1, m_fetch_type);
}

ub4 ora_lob::lob_length() {
  ub4 length = 0;
  m_engine.check_status(m_engine.oci().OCILobGetLength(
      m_engine.service_context(), m_engine.error_handle(), m_locator, &length));
  return length;
}

// Reads the whole LOB into `out` by polling: the first call asks for amount
// 0 ("to the end") from offset 1; the client then answers OCI_NEED_DATA for
// every piece but the last, which comes with OCI_SUCCESS, and the offset of
// the calls that follow is not used (OCI Programmer's Guide, OCILobRead(),
// amtp and "polling mode"). Until the last piece no other call may use the
// session, so nothing else happens inside the loop. Each piece lands
// straight in `out` at its place: a large value is never copied whole.
template <typename Storage>
void ora_lob::read_all(Storage& out, ub4 length) {
  const ora_oci& oci = m_engine.oci();
  ub1 form = SQLCS_IMPLICIT;
  if (m_type_code == SQLT_CLOB) {
    m_engine.check_status(
        oci.OCILobCharSetForm(m_engine.environment(), m_engine.error_handle(), m_locator, &form));
    tk_trace(1, "Got charset form: %d", form);
  }
  // The length counts characters for a CLOB and bytes for a BLOB; with a
  // single-byte client character set the two agree, and the room of one
  // more piece covers a client whose pieces come in bytes.
  out.resize(static_cast<std::size_t>(length) + kLobPiece);
  std::size_t end = 0;
  ub4 offset = 1;
  for (;;) {
    if (out.size() < end + kLobPiece) out.resize(end + kLobPiece);
    ub4 amount = 0;
    tk_trace(1, "ora_lob::read_lob(%d,%d)", static_cast<int>(offset), static_cast<int>(kLobPiece));
    const sword status = m_engine.check_status(
        oci.OCILobRead(m_engine.service_context(), m_engine.error_handle(), m_locator, &amount,
                       offset, out.data() + end, kLobPiece, nullptr, nullptr, 0, form));
    const std::size_t bytes = amount < kLobPiece ? amount : kLobPiece;
    std::size_t kept = bytes;
    if (m_type_code == SQLT_CLOB) {
      // A piece ends at its first zero byte, as a C string would.
      const void* zero = std::memchr(out.data() + end, 0, bytes);
      if (zero) kept = static_cast<std::size_t>(static_cast<const char*>(zero) -
                                                reinterpret_cast<const char*>(out.data() + end));
    }
    end += kept;
    offset += amount;
    if (status != OCI_NEED_DATA) break;
  }
  out.resize(end);
}

void ora_lob::to_variant(ole_variant& out) {
  tk_trace(1, "ora_lob::to_variant");
  TK_ASSERT_AT(m_type_code == SQLT_CLOB || m_type_code == SQLT_BLOB, kLocation, 363);
  // An empty LOB is known by its length: no read at all, for a read at
  // offset 1 of an empty LOB would start past its end.
  const ub4 length = lob_length();
  if (m_type_code == SQLT_CLOB) {
    m_text.clear();
    if (length > 0) read_all(m_text, length);
    out.swap_string(m_text);
  } else {
    m_bytes.clear();
    if (length > 0) read_all(m_bytes, length);
    out.swap_binary(m_bytes);
  }
}

// --- ora_dummy ---------------------------------------------------------

ora_dummy::ora_dummy(OCIParam* parameter, const ora_type_row& row)
    : ora_type(parameter, SQLT_STR, row) {
  tk_trace(1, "ora_dummy::ctor");
  take_size(parameter, row);
  // No buffer is bound, so nothing could ever mark a row NULL: the column
  // is described as not-null.
  m_nullable = 0;
  m_indicator = 0;
}

void ora_dummy::define(OCIStmt*, ub4) {}

void ora_dummy::to_variant(ole_variant& out) { out.attach_string(ora_unsupported_value); }

// --- ora_record --------------------------------------------------------

ora_record::ora_record(const std::vector<std::unique_ptr<ora_type>>& handlers) {
  tk_trace(1, "ora_record::ctor");
  for (const auto& handler : handlers) add(handler->name(), handler->size());
}

ora_record::~ora_record() = default;

void ora_record::fill(const std::vector<std::unique_ptr<ora_type>>& handlers) {
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    udb_field& field = (*this)[i];
    if (handlers[i]->is_null()) {
      tk_trace(1, "Field #%d has NULL value", static_cast<int>(i));
      field.assign_from_string(std::string_view(), ole_variant::vt_empty);
    } else {
      handlers[i]->to_variant(field);
    }
  }
}
