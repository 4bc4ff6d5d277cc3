#include "values/variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "values/value_trace.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "ole_var";
// A byte array that cannot be had is reported at the line of the first
// allocation, or at the line of a redimension when an existing array was
// being resized.
constexpr int kLineAllocate = 682;
constexpr int kLineRedimension = 694;

namespace {

// At most this many bytes of a byte array are printed.
constexpr std::size_t kMaxPrintedBytes = 0x50000;

template <class T>
void append_int(std::string& out, T v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One "%02X" reading confined to its own two characters: a non-hex first
// character gives 0, a non-hex second one ends the number after the first.
uint8_t hex_pair(char a, char b) {
  const int hi = hex_digit(a);
  if (hi < 0) return 0;
  const int lo = hex_digit(b);
  return static_cast<uint8_t>(lo < 0 ? hi : hi * 16 + lo);
}

// Calls f with the text where every "," reads ".": number texts in a locale
// with a decimal comma. Short texts are copied on the stack.
template <class F>
auto with_points(std::string_view text, F f) {
  if (text.find(',') == std::string_view::npos) return f(text);
  char small[256];
  std::string big;
  char* buf = small;
  if (text.size() > sizeof small) {
    big.assign(text);
    buf = big.data();
  } else {
    std::copy(text.begin(), text.end(), small);
  }
  std::replace(buf, buf + text.size(), ',', '.');
  return f(std::string_view(buf, text.size()));
}

// The longest number text a decimal value is kept as when a decimal cannot
// hold it: as long as the widest numeric field. Every Oracle NUMBER (at most
// 40 significant digits, from 1E-130 to below 1E126) is far shorter.
constexpr std::size_t exact_text_max = 255;

// Whether a decimal may not hold the number `text` exactly: it has an
// exponent or more than 28 digits. 28 digits always fit (in 96 bits, with
// at most 28 decimals).
bool may_lose_digits(std::string_view text) {
  constexpr std::size_t always_exact_digits = 28;
  std::size_t digits = 0;
  for (char c : text) {
    if (c == 'e' || c == 'E') return true;
    if (c >= '0' && c <= '9') ++digits;
  }
  return digits > always_exact_digits;
}

float narrow_float(double d) {
  // Beyond the float range the conversion is undefined in C++; IEEE
  // arithmetic gives the infinity.
  constexpr double max = std::numeric_limits<float>::max();
  if (d > max) return std::numeric_limits<float>::infinity();
  if (d < -max) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

}  // namespace

ole_variant::ole_variant() noexcept = default;

ole_variant::ole_variant(bool value) : m_vt(vt_bool) {
  OLE_TRACE(1, "ole_variant::ctor from bool (%d)", value ? 1 : 0);
  m_v.i2 = value ? -1 : 0;
}

ole_variant::ole_variant(signed char value) : m_vt(vt_i1) {
  OLE_TRACE(1, "ole_variant::ctor from char(%d)", value);
  m_v.i1 = value;
}

ole_variant::ole_variant(unsigned char value) : m_vt(vt_ui1) {
  OLE_TRACE(1, "ole_variant::ctor from byte(%d)", value);
  m_v.ui1 = value;
}

ole_variant::ole_variant(short value) : m_vt(vt_i2) {
  OLE_TRACE(1, "ole_variant::ctor from short(%d)", value);
  m_v.i2 = value;
}

ole_variant::ole_variant(unsigned short value) : m_vt(vt_ui2) {
  OLE_TRACE(1, "ole_variant::ctor from ushort(%d)", value);
  m_v.ui2 = value;
}

ole_variant::ole_variant(int value) : m_vt(vt_i4) {
  OLE_TRACE(1, "ole_variant::ctor from int(%d)", value);
  m_v.i4 = value;
}

ole_variant::ole_variant(unsigned int value) : m_vt(vt_ui4) {
  OLE_TRACE(1, "ole_variant::ctor from uint(%u)", value);
  m_v.ui4 = value;
}

ole_variant::ole_variant(int64_t value) : m_vt(vt_i8) {
  OLE_TRACE(1, "ole_variant::ctor(hyper, %lld)", static_cast<long long>(value));
  m_v.i8 = value;
}

ole_variant::ole_variant(uint64_t value) : m_vt(vt_ui8) {
  OLE_TRACE(1, "ole_variant::ctor(uhyper, %llu)", static_cast<unsigned long long>(value));
  m_v.ui8 = value;
}

ole_variant::ole_variant(float value) : m_vt(vt_r4) {
  OLE_TRACE(1, "ole_variant::ctor from float(%f)", static_cast<double>(value));
  m_v.r4 = value;
}

ole_variant::ole_variant(double value) : m_vt(vt_r8) {
  OLE_TRACE(1, "ole_variant::ctor from double(%e)", value);
  m_v.r8 = value;
}

ole_variant::ole_variant(ole_currency value) : m_vt(vt_cy) {
  OLE_TRACE(1, "Construct ole_variant from CY");
  m_v.cy = value.value;
}

ole_variant::ole_variant(const ole_decimal& value) : m_vt(vt_decimal) {
  OLE_TRACE(1, "Construct ole_variant from DECIMAL");
  m_dec = value;
}

ole_variant::ole_variant(const ole_date_parts& parts) {
  OLE_TRACE(1, "Construct ole_variant from SYSTEMTIME");
  set_date(parts);
}

void ole_variant::assign_date(const ole_date_parts& parts) {
  OLE_TRACE(1, "Construct ole_variant from SYSTEMTIME");
  set_date(parts);
}

ole_variant::ole_variant(const char* text) : ole_variant(std::string_view(text ? text : "")) {}

ole_variant::ole_variant(std::string_view text) {
  OLE_TRACE(1, "ole_variant::ctor from string(%.*s)", OLE_SV(text));
  attach_string(text);
}

ole_variant::ole_variant(const std::string& text) : ole_variant(std::string_view(text)) {}

ole_variant::ole_variant(const ole_variant& other) {
  OLE_TRACE(1, "ole_variant::copy ctor");
  if (other.m_vt == vt_i8 || other.m_vt == vt_ui8)
    OLE_TRACE(2, "Special processing for VT_(U)I8 type");
  else if (other.m_vt == vt_date)
    OLE_TRACE(2, "Special processing for VT_DATE");
  copy_from(other);
}

ole_variant::ole_variant(ole_variant&& other) noexcept
    : m_vt(other.m_vt),
      m_v(other.m_v),
      m_dec(other.m_dec),
      m_serial(other.m_serial),
      m_parts(other.m_parts),
      m_text(std::move(other.m_text)),
      m_bytes(std::move(other.m_bytes)) {
  other.reset(vt_empty);
}

ole_variant& ole_variant::operator=(const ole_variant& other) {
  if (this == &other) return *this;
  if (other.m_vt == vt_date) {
    const ole_date_parts& p = other.m_parts;
    OLE_TRACE(2, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
              p.second);
  }
  copy_from(other);
  return *this;
}

ole_variant& ole_variant::operator=(ole_variant&& other) noexcept {
  if (this == &other) return *this;
  m_vt = other.m_vt;
  m_v = other.m_v;
  m_dec = other.m_dec;
  m_serial = other.m_serial;
  m_parts = other.m_parts;
  m_text.swap(other.m_text);
  m_bytes.swap(other.m_bytes);
  other.reset(vt_empty);
  return *this;
}

ole_variant::~ole_variant() = default;

void ole_variant::reset(uint16_t kind) noexcept {
  m_vt = kind;
  m_v = number();
  m_dec = ole_decimal();
  m_serial = 0.0;
  m_parts = ole_date_parts();
  m_text.clear();
  m_bytes.clear();
}

// A text viewing this value's own string would be cleared under its reader's
// feet when the value changes, so such a text is copied first.
bool ole_variant::views_own_text(std::string_view text) const noexcept {
  const std::less<const char*> before;
  const char* own = m_text.data();
  return !text.empty() && !before(text.data(), own) && before(text.data(), own + m_text.capacity() + 1);
}

void ole_variant::copy_from(const ole_variant& other) {
  // assign() reuses the storage this value already has.
  if (other.m_vt == vt_bstr)
    m_text.assign(other.m_text);
  else
    m_text.clear();
  if (other.m_vt == vt_byte_array)
    m_bytes.assign(other.m_bytes.begin(), other.m_bytes.end());
  else
    m_bytes.clear();
  m_vt = other.m_vt;
  m_v = other.m_v;
  m_dec = other.m_dec;
  m_serial = other.m_serial;
  m_parts = other.m_parts;
}

void ole_variant::set_date(const ole_date_parts& parts) {
  reset(vt_date);
  m_parts = parts;
  if (!ole_serial_from_parts(parts, m_serial))
    OLE_TRACE(2, "Failed to convert SYSTEMTIME->VARIANT");
}

int32_t ole_variant::to_long() const {
  OLE_TRACE(1, "ole_variant::to_long(vt=%08X)", m_vt);
  switch (m_vt) {
    case vt_empty:
    case vt_null:
      return 0;
    case vt_i2:
    case vt_bool:
      return m_v.i2;
    case vt_i4:
      return m_v.i4;
    case vt_ui4:
      return static_cast<int32_t>(m_v.ui4);
    case vt_r4:
      return ole_trunc_i4(m_v.r4);
    case vt_r8:
      return ole_trunc_i4(m_v.r8);
    case vt_decimal: {
      int32_t result = 0;
      const ole_hresult hr = ole_i4_from_dec(m_dec, result);
      OLE_TRACE(2, "from DECIMAL, hr=%08X", hr);
      return result;
    }
    case vt_i1:
      return m_v.i1;
    case vt_ui1:
      return m_v.ui1;
    case vt_ui2:
      return m_v.ui2;
    case vt_i8:
      return static_cast<int32_t>(static_cast<uint32_t>(m_v.i8));
    case vt_ui8:
      return static_cast<int32_t>(static_cast<uint32_t>(m_v.ui8));
    default:
      throw tk_mail_assertion(kLocation, 419);
  }
}

double ole_variant::to_double() const {
  OLE_TRACE(1, "ole_variant::to_double(%08X)", m_vt);
  switch (m_vt) {
    case vt_empty:
    case vt_null:
      return 0.0;
    case vt_i2:
    case vt_bool:
      return m_v.i2;
    case vt_i4:
      return m_v.i4;
    case vt_r4:
      return m_v.r4;
    case vt_r8:
      return m_v.r8;
    case vt_i1:
      return m_v.i1;
    case vt_ui1:
      return m_v.ui1;
    case vt_ui2:
      return m_v.ui2;
    case vt_ui4:
      return m_v.ui4;
    case vt_cy: {
      const double result = ole_r8_from_cy(ole_currency{m_v.cy});
      OLE_TRACE(2, "from CURRECY: res=%lg, hr=%08X", result, ole_s_ok);
      return result;
    }
    case vt_decimal: {
      double result = 0.0;
      const ole_hresult hr = ole_r8_from_dec(m_dec, result);
      OLE_TRACE(2, "from DECIMAL: res=%lg, hr=%08X", result, hr);
      return result;
    }
    case vt_i8:
      return static_cast<double>(m_v.i8);
    case vt_ui8:
      return static_cast<double>(m_v.ui8);
    default:
      throw tk_mail_assertion(kLocation, 460);
  }
}

bool ole_variant::to_bool() const {
  OLE_TRACE(1, "ole_variant::to_bool(vt=%08X)", m_vt);
  switch (m_vt) {
    case vt_empty:
    case vt_null:
      return false;
    case vt_bool:
      return m_v.i2 == -1;
    case vt_i2:
      return m_v.i2 != 0;
    case vt_i4:
      return m_v.i4 != 0;
    case vt_r4:
      return m_v.r4 != 0.0f;
    case vt_r8:
      return m_v.r8 != 0.0;
    case vt_i1:
      return m_v.i1 != 0;
    case vt_ui1:
      return m_v.ui1 != 0;
    case vt_ui2:
      return m_v.ui2 != 0;
    case vt_ui4:
      return m_v.ui4 != 0;
    case vt_i8:
      return m_v.i8 != 0;
    case vt_ui8:
      return m_v.ui8 != 0;
    case vt_decimal:
      return to_long() != 0;
    default:
      throw tk_mail_assertion(kLocation, 387);
  }
}

std::string ole_variant::to_string() const {
  std::string s;
  write_string(s);
  return s;
}

void ole_variant::write_string(std::string& out) const {
  OLE_TRACE(1, "ole_variant::to_string (vt=%08X)", m_vt);
  out.clear();
  switch (m_vt) {
    case vt_i2:
      append_int(out, m_v.i2);
      break;
    case vt_i1:
      append_int(out, m_v.i1);
      break;
    case vt_i4:
      append_int(out, m_v.i4);
      break;
    case vt_ui1:
      append_int(out, m_v.ui1);
      break;
    case vt_ui2:
      append_int(out, m_v.ui2);
      break;
    case vt_ui4:
      append_int(out, m_v.ui4);
      break;
    case vt_i8:
      append_int(out, m_v.i8);
      break;
    case vt_ui8:
      append_int(out, m_v.ui8);
      break;
    case vt_r4:
      ole_append_e(m_v.r4, 6, out);
      break;
    case vt_r8:
      ole_append_e(m_v.r8, 15, out);
      break;
    case vt_cy:
      OLE_TRACE(2, "Converting VT_CY");
      ole_append_cy(ole_currency{m_v.cy}, out);
      break;
    case vt_decimal:
      OLE_TRACE(2, "Converting VT_DECIMAL");
      ole_append_dec(m_dec, out);
      break;
    case vt_date:
      OLE_TRACE(2, "Converting VT_DATE");
      ole_date(m_parts).write_string(out);
      break;
    case vt_bstr:
      out.assign(m_text);
      break;
    case vt_bool:
      OLE_TRACE(2, "to_string - bool: %d", m_v.i2);
      out.push_back(m_v.i2 == -1 ? '1' : '0');
      break;
    case vt_byte_array: {
      OLE_TRACE(2, "Converting VT_ARRAY");
      if (m_bytes.empty()) break;
      static constexpr char digits[] = "0123456789ABCDEF";
      const std::size_t n = std::min(m_bytes.size(), kMaxPrintedBytes);
      out.resize(2 + 2 * n);
      out[0] = '0';
      out[1] = 'x';
      char* p = out.data() + 2;
      for (std::size_t i = 0; i < n; ++i) {
        *p++ = digits[m_bytes[i] >> 4];
        *p++ = digits[m_bytes[i] & 15];
      }
      break;
    }
    default:
      break;
  }
}

std::size_t ole_variant::get_bytes(const uint8_t*& data) const {
  OLE_TRACE(1, "ole_variant::get_bytes(%d)", m_vt);
  data = nullptr;
  if (m_vt == vt_empty || m_vt == vt_null) return 0;
  if (m_vt != vt_byte_array) throw tk_mail_assertion(kLocation, 587);
  OLE_TRACE(2, "get_safe_array_size");
  OLE_TRACE(2, "lower=%d, upper=%d", 0, static_cast<int>(m_bytes.size()) - 1);
  data = m_bytes.data();
  return m_bytes.size();
}

ole_date_parts ole_variant::get_systemtime() const {
  return m_vt == vt_date ? m_parts : ole_date_parts();
}

double ole_variant::date_serial() const noexcept { return m_vt == vt_date ? m_serial : 0.0; }
ole_currency ole_variant::currency() const noexcept { return m_vt == vt_cy ? ole_currency{m_v.cy} : ole_currency(); }
ole_decimal ole_variant::decimal() const noexcept {
  return m_vt == vt_decimal ? m_dec : ole_decimal();
}
std::string_view ole_variant::text() const noexcept { return m_text; }
std::span<const uint8_t> ole_variant::bytes() const noexcept { return m_bytes; }

void ole_variant::attach_string(std::string_view text) {
  if (views_own_text(text)) {
    attach_string(std::string(text));
    return;
  }
  text = text.substr(0, text.find('\0'));
  OLE_TRACE(1, "ole_variant::attach_string('%.*s')", OLE_SV(text));
  reset(vt_bstr);
  try {
    m_text.assign(text);
  } catch (const std::bad_alloc&) {
    reset(vt_empty);
    throw tk_mail_assertion(kLocation, 729);
  }
}

void ole_variant::attach_string(const char* text) { attach_string(std::string_view(text ? text : "")); }

void ole_variant::attach_binary(const uint8_t* bytes, int32_t count) {
  OLE_TRACE(1, "ole_variant::attach_binary(2)");
  if (bytes == nullptr) throw tk_mail_assertion(kLocation, 653);
  allocate_safe_array(count);
  std::copy(bytes, bytes + count, m_bytes.begin());
}

void ole_variant::attach_binary(const std::vector<uint8_t>& bytes) {
  OLE_TRACE(1, "ole_variant::attach_binary(1)");
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw tk_mail_assertion(kLocation, kLineAllocate);
  allocate_safe_array(static_cast<int32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
}

void ole_variant::swap_string(std::string& text) noexcept {
  OLE_TRACE(1, "ole_variant::swap_string(%d)", static_cast<int>(text.size()));
  reset(vt_bstr);
  m_text.swap(text);
}

void ole_variant::swap_binary(std::vector<uint8_t>& bytes) noexcept {
  OLE_TRACE(1, "ole_variant::swap_binary(%d)", static_cast<int>(bytes.size()));
  reset(vt_byte_array);
  m_bytes.swap(bytes);
}

void ole_variant::allocate_safe_array(int32_t size) {
  OLE_TRACE(1, "ole_variant::allocate_safe_array (size=%d)", size);
  const bool redimension = m_vt == vt_byte_array;
  if (redimension) OLE_TRACE(2, "Redimension array");
  const int line = redimension ? kLineRedimension : kLineAllocate;
  if (size < 0) throw tk_mail_assertion(kLocation, line);
  if (!redimension) reset(vt_byte_array);
  try {
    m_bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    reset(vt_empty);
    throw tk_mail_assertion(kLocation, line);
  } catch (const std::length_error&) {
    reset(vt_empty);
    throw tk_mail_assertion(kLocation, line);
  }
}

ole_variant ole_variant::from_string(std::string_view text, uint16_t kind) {
  ole_variant v;
  v.assign_from_string(text, kind);
  return v;
}

void ole_variant::assign_from_string(std::string_view text, uint16_t kind) {
  if (views_own_text(text)) {
    assign_from_string(std::string(text), kind);
    return;
  }
  // The text is a C string to the rest of the system: it ends at a zero byte.
  text = text.substr(0, text.find('\0'));
  OLE_TRACE(1, "ole_variant::from_string('%.*s', 0x%08X)", OLE_SV(text), kind);
  if (text.empty() && kind != vt_bstr) {
    reset(vt_empty);
    return;
  }
  switch (kind) {
    case vt_i2:
      reset(vt_i2);
      m_v.i2 = static_cast<int16_t>(ole_atoi(text));
      return;
    case vt_i4:
      reset(vt_i4);
      m_v.i4 = ole_atoi(text);
      return;
    case vt_i1:
      reset(vt_i1);
      m_v.i1 = static_cast<int8_t>(ole_atoi(text));
      return;
    case vt_ui1:
      reset(vt_ui1);
      m_v.ui1 = static_cast<uint8_t>(ole_atoi(text));
      return;
    case vt_ui2:
      reset(vt_ui2);
      m_v.ui2 = static_cast<uint16_t>(ole_atoi(text));
      return;
    case vt_ui4:
      reset(vt_ui4);
      m_v.ui4 = ole_scan_u32(text);
      return;
    case vt_i8:
      reset(vt_i8);
      m_v.i8 = ole_atoi64(text);
      return;
    case vt_ui8:
      reset(vt_ui8);
      m_v.ui8 = ole_scan_u64(text);
      return;
    case vt_r4:
      reset(vt_r4);
      m_v.r4 = narrow_float(ole_atof(text, true));
      return;
    case vt_r8:
      reset(vt_r8);
      m_v.r8 = ole_atof(text, true);
      return;
    case vt_cy: {
      OLE_TRACE(2, "GOT VT_CY");
      ole_currency cy;
      const ole_hresult hr = with_points(text, [&](std::string_view t) { return ole_cy_from_str(t, cy); });
      if (hr != ole_s_ok) {
        OLE_TRACE(3, "VarCyFromStr failed: %08X", hr);
        reset(vt_empty);
        return;
      }
      reset(vt_cy);
      m_v.cy = cy.value;
      return;
    }
    case vt_decimal: {
      OLE_TRACE(2, "GOT VT_DECIMAL");
      ole_decimal dec;
      const ole_hresult hr =
          with_points(text, [&](std::string_view t) { return ole_dec_from_str(t, dec); });
      if (hr == ole_s_ok && !may_lose_digits(text)) {
        reset(vt_decimal);
        m_dec = dec;
        return;
      }
      // A decimal holds 28 decimals and 96 bits of digits: 1E-29 would read
      // as 0, and a 38-digit number not at all. Such a number keeps its
      // exact text instead, which a field wide enough stores as it is.
      std::string plain;
      const bool number = with_points(
          text, [&](std::string_view t) { return ole_plain_number(t, exact_text_max, plain); });
      if (hr == ole_s_ok && (!number || ole_bstr_from_dec(dec) == plain)) {
        reset(vt_decimal);
        m_dec = dec;
        return;
      }
      if (number) {
        OLE_TRACE(2, "Decimal kept as its exact text: %s", plain.c_str());
        attach_string(plain);
        return;
      }
      OLE_TRACE(3, "VarDecFromStr failed: %08X", hr);
      reset(vt_empty);
      return;
    }
    case vt_date: {
      OLE_TRACE(2, "GOT VT_DATE");
      const ole_date date(text);
      if (!date.is_valid()) {
        reset(vt_empty);
        return;
      }
      OLE_TRACE(1, "Construct ole_variant from SYSTEMTIME");
      set_date(date.parts());
      return;
    }
    case vt_bool:
      reset(vt_bool);
      if (text == "yes" || text == "true")
        m_v.i2 = -1;
      else if (text == "no" || text == "false")
        m_v.i2 = 0;
      else
        m_v.i2 = ole_atoi(text) != 0 ? -1 : 0;
      return;
    case vt_blob:
    case vt_byte_array:
      parse_blob(text);
      return;
    default:
      attach_string(text);
      change_type_from_text(kind);
      return;
  }
}

void ole_variant::parse_blob(std::string_view text) {
  if (text.empty()) {
    OLE_TRACE(2, "Empty BLOB");
    reset(vt_empty);
    return;
  }
  if (text.size() % 2 != 0) {
    OLE_TRACE(2, "Incorrect BLOB (size is odd)");
    reset(vt_empty);
    return;
  }
  const bool prefix = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  OLE_TRACE(2, "Got BLOB size: %d", static_cast<int>(text.size() / 2));
  const std::size_t count = text.size() / 2 - (prefix ? 1 : 0);
  if (count > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw tk_mail_assertion(kLocation, kLineAllocate);
  allocate_safe_array(static_cast<int32_t>(count));
  const char* hex = text.data() + (prefix ? 2 : 0);
  for (std::size_t i = 0; i < count; ++i) m_bytes[i] = hex_pair(hex[2 * i], hex[2 * i + 1]);
}

// A string value converted in place to another kind: only the kinds a text
// can become without reading it as a number or date are served here.
void ole_variant::change_type_from_text(uint16_t kind) {
  switch (kind) {
    case vt_bstr:
      break;
    case vt_empty:
    case vt_null:
      reset(kind);
      break;
    default:
      throw ole_type_exception();
  }
  OLE_TRACE(2, "VariantChangeType succeeded");
}

bool ole_variant::operator==(const ole_variant& o) const {
  if (m_vt != o.m_vt) return false;
  switch (m_vt) {
    case vt_empty:
    case vt_null:
      return true;
    case vt_i2:
    case vt_bool:
      return m_v.i2 == o.m_v.i2;
    case vt_i1:
      return m_v.i1 == o.m_v.i1;
    case vt_ui1:
      return m_v.ui1 == o.m_v.ui1;
    case vt_ui2:
      return m_v.ui2 == o.m_v.ui2;
    case vt_i4:
      return m_v.i4 == o.m_v.i4;
    case vt_ui4:
      return m_v.ui4 == o.m_v.ui4;
    case vt_i8:
      return m_v.i8 == o.m_v.i8;
    case vt_ui8:
      return m_v.ui8 == o.m_v.ui8;
    case vt_r4:
      return m_v.r4 == o.m_v.r4;
    case vt_r8:
      return m_v.r8 == o.m_v.r8;
    case vt_cy:
      return m_v.cy == o.m_v.cy;
    case vt_decimal:
      return m_dec == o.m_dec;
    case vt_date:
      return m_parts == o.m_parts && m_serial == o.m_serial;
    case vt_bstr:
      return m_text == o.m_text;
    case vt_byte_array:
      return m_bytes == o.m_bytes;
    default:
      return true;
  }
}
