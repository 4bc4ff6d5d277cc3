// The value of one field on its way from the source to the destination: a
// tagged value whose kinds are the OLE Automation VARTYPE codes.
//
// Readers build values from fetched data (from_string, the constructors,
// attach_string, attach_binary); writers turn them into field bytes through
// to_long, to_double, to_bool and to_string. A kind that an accessor cannot
// serve is an internal error naming ole_var and a fixed line; only
// from_string to a kind it does not know raises ole_type_exception.
#ifndef TARNWELL_VALUES_VARIANT_H
#define TARNWELL_VALUES_VARIANT_H

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tk/exceptions.h"
#include "values/date_time.h"
#include "values/numbers.h"

// from_string was asked for a kind it cannot produce (level 1, code 0).
class ole_type_exception : public tk_exception {
 public:
  ole_type_exception() : tk_exception("The operating type is not supported yet", el_serious) {}
};

class ole_variant {
 public:
  // VARTYPE codes. vt_blob (65) is only a target of from_string, which then
  // produces a byte array.
  enum vartype : uint16_t {
    vt_empty = 0,  // default-constructed, and every failed conversion
    vt_null = 1,
    vt_i2 = 2,
    vt_i4 = 3,
    vt_r4 = 4,
    vt_r8 = 5,
    vt_cy = 6,    // ole_currency
    vt_date = 7,  // OLE date serial and the date parts
    vt_bstr = 8,  // 8-bit text
    vt_bool = 11,  // 16-bit: -1 true, 0 false
    vt_decimal = 14,
    vt_i1 = 16,
    vt_ui1 = 17,
    vt_ui2 = 18,
    vt_ui4 = 19,
    vt_i8 = 20,
    vt_ui8 = 21,
    vt_int = 22,  // a schema's machine integer; no variant holds it
    vt_blob = 65,
    vt_blob_object = 70,  // a schema's binary object; no variant holds it
    vt_byte_array = 0x2011,  // bytes, lower bound 0
  };

  ole_variant() noexcept;
  explicit ole_variant(bool value);              // 11, true stored as -1
  explicit ole_variant(signed char value);       // 16
  explicit ole_variant(unsigned char value);     // 17
  explicit ole_variant(short value);             // 2
  explicit ole_variant(unsigned short value);    // 18
  explicit ole_variant(int value);               // 3
  explicit ole_variant(unsigned int value);      // 19
  explicit ole_variant(int64_t value);           // 20
  explicit ole_variant(uint64_t value);          // 21
  explicit ole_variant(float value);             // 4
  explicit ole_variant(double value);            // 5
  explicit ole_variant(ole_currency value);      // 6
  explicit ole_variant(const ole_decimal& value);  // 14
  // 7: keeps the parts and computes the OLE date; parts that are no date
  // (month 13, a time alone) keep an OLE date of 0.
  explicit ole_variant(const ole_date_parts& parts);
  // 8, through attach_string. A null pointer gives the empty text.
  explicit ole_variant(const char* text);
  explicit ole_variant(std::string_view text);
  explicit ole_variant(const std::string& text);

  // The other 64-bit integer type of the platform (long long where int64_t
  // is long, and the reverse) takes the 8-byte kinds too.
  template <std::integral T>
    requires(sizeof(T) == 8 && !std::same_as<T, int64_t> && !std::same_as<T, uint64_t>)
  explicit ole_variant(T value)
      : ole_variant(static_cast<std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>(value)) {}

  ole_variant(const ole_variant& other);
  ole_variant(ole_variant&& other) noexcept;
  ole_variant& operator=(const ole_variant& other);
  ole_variant& operator=(ole_variant&& other) noexcept;
  virtual ~ole_variant();

  uint16_t vt() const noexcept { return m_vt; }
  bool is_empty() const noexcept { return m_vt == vt_empty; }

  // 0 and 1 give 0; 2, 11 and 16 sign-extended (true gives -1); 3 and 19 as
  // stored; 4 and 5 truncated toward zero (NaN and values beyond 32 bits give
  // INT32_MIN); 14 rounded to nearest, ties to even (0 beyond 32 bits);
  // 17, 18 zero-extended; 20, 21 the low 32 bits. Other kinds: internal
  // error ole_var line 419.
  int32_t to_long() const;
  // 0 and 1 give 0; numbers, currency and decimal converted; 19 as unsigned.
  // Other kinds: internal error ole_var line 460.
  double to_double() const;
  // 0 and 1 give false; 11 true only for -1; numbers not zero; 14 when
  // to_long() is not zero. Other kinds: internal error ole_var line 387.
  bool to_bool() const;
  // The kind's text: integers in decimal; 4 as "%.6e" and 5 as "%.15e" with
  // a three-digit exponent (1.500000e+002); currency and decimal in plain
  // notation with "."; a date as ole_date prints it; a string up to its first
  // zero byte; bool "1" for -1 else "0"; a byte array as "0x" and two
  // upper-case hex digits per byte for at most 327,680 bytes ("" when empty);
  // every other kind "".
  virtual std::string to_string() const;
  // The text of ole_variant::to_string written into out, reusing its storage;
  // for writers that print every field of every record.
  void write_string(std::string& out) const;

  // The bytes of a byte array (data and count); 0 and 1 give 0 bytes and a
  // null pointer. Other kinds: internal error ole_var line 587.
  std::size_t get_bytes(const uint8_t*& data) const;
  // The date parts of a date; all zero for any other kind.
  ole_date_parts get_systemtime() const;

  // Typed reads for the kinds that have no plain number form. Each gives
  // the zero value when the kind differs.
  double date_serial() const noexcept;
  ole_currency currency() const noexcept;
  ole_decimal decimal() const noexcept;
  std::string_view text() const noexcept;  // kind 8
  std::span<const uint8_t> bytes() const noexcept;  // kind 0x2011

  // Kind 8 holding a copy of the text's bytes up to the first zero byte.
  void attach_string(std::string_view text);
  void attach_string(const char* text);
  // A byte array holding a copy of the bytes. A null pointer is an internal
  // error (ole_var line 653).
  void attach_binary(const uint8_t* bytes, int32_t count);
  void attach_binary(const std::vector<uint8_t>& bytes);
  // Kind 8 or a byte array holding the caller's storage, which receives the
  // value's earlier storage in exchange: a large text or array changes hands
  // without a copy, and the storage comes back for the next value. The text
  // must hold no zero byte (attach_string would end it there).
  void swap_string(std::string& text) noexcept;
  void swap_binary(std::vector<uint8_t>& bytes) noexcept;
  // Makes the value a byte array of size zero bytes, or resizes the byte
  // array it already is. A negative size is an internal error (ole_var line
  // 694 for a resize, 682 otherwise).
  void allocate_safe_array(int32_t size);

  // A value of the wanted kind read from text:
  //   empty text, kind other than 8: empty value;
  //   2, 3, 16, 17, 18: atoi rules, narrowed to the kind; 19 "%u"; 20 a
  //   signed 64-bit integer; 21 "%I64u" (unreadable text gives 0);
  //   4, 5: atof rules, "," read as ".";
  //   6, 14: "," read as ".", then plain decimal text (an empty value when it
  //   is no number or out of range);
  //   7: ole_date's reading, an empty value when it fails;
  //   11: "yes"/"true" true, "no"/"false" false, else atoi rules not zero;
  //   65, 0x2011: hexadecimal with an optional "0x" prefix into a byte array
  //   (an empty value for an odd length);
  //   8: the text; 0: an empty value; 1: a null value;
  //   any other kind raises ole_type_exception.
  // The text ends at its first zero byte.
  static ole_variant from_string(std::string_view text, uint16_t kind);
  // The same result stored in this value, reusing its text and byte storage.
  void assign_from_string(std::string_view text, uint16_t kind);
  // Makes this value what ole_variant(parts) would be, in place: for readers
  // that refill one value per row.
  void assign_date(const ole_date_parts& parts);

  // Same kind and same stored value (decimals compare their representation;
  // a NaN equals nothing).
  bool operator==(const ole_variant& other) const;

 private:
  // The scalar kinds share one slot; currency is its count of
  // ten-thousandths.
  union number {
    uint64_t ui8 = 0;
    int64_t i8;
    int8_t i1;
    uint8_t ui1;
    int16_t i2;  // also bool
    uint16_t ui2;
    int32_t i4;
    uint32_t ui4;
    float r4;
    double r8;
    int64_t cy;
  };

  // Becomes an empty value of the kind, keeping text and byte capacity.
  void reset(uint16_t kind) noexcept;
  void set_date(const ole_date_parts& parts);
  void copy_from(const ole_variant& other);
  bool views_own_text(std::string_view text) const noexcept;
  void change_type_from_text(uint16_t kind);
  void parse_blob(std::string_view text);

  uint16_t m_vt = vt_empty;
  number m_v;
  ole_decimal m_dec;             // kind 14 only; zero otherwise
  double m_serial = 0.0;         // kind 7 only: the OLE date
  ole_date_parts m_parts;        // kind 7 only
  std::string m_text;            // kind 8 only; empty otherwise
  std::vector<uint8_t> m_bytes;  // kind 0x2011 only; empty otherwise
};

#endif
