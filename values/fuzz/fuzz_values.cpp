// Any text handed to ole_date or to ole_variant::from_string yields a value
// or an empty value: never a crash, a hang or a sanitizer report. The first
// byte picks the wanted kind; the rest is the text.
//
// Beyond not crashing, a few properties must hold:
// - a date prints a text exactly when it is valid;
// - decimal and currency texts that convert print a text that converts back
//   to the same number;
// - every value the accessors can serve gives its long, double and bool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "values/date_time.h"
#include "values/numbers.h"
#include "values/variant.h"

namespace {

constexpr uint16_t kKinds[] = {
    ole_variant::vt_empty, ole_variant::vt_null, ole_variant::vt_i2,   ole_variant::vt_i4,
    ole_variant::vt_r4,    ole_variant::vt_r8,   ole_variant::vt_cy,   ole_variant::vt_date,
    ole_variant::vt_bstr,  ole_variant::vt_bool, ole_variant::vt_decimal, ole_variant::vt_i1,
    ole_variant::vt_ui1,   ole_variant::vt_ui2,  ole_variant::vt_ui4,  ole_variant::vt_i8,
    ole_variant::vt_ui8,   ole_variant::vt_blob, ole_variant::vt_byte_array,
    9,  // a kind from_string refuses
};

void check(bool ok) {
  if (!ok) std::abort();
}

bool has_numbers(uint16_t vt) {
  switch (vt) {
    case ole_variant::vt_cy:
    case ole_variant::vt_date:
    case ole_variant::vt_bstr:
    case ole_variant::vt_byte_array:
      return false;
    default:
      return true;
  }
}

void check_round_trips(std::string_view text) {
  ole_decimal d;
  if (ole_dec_from_str(text, d) == ole_s_ok) {
    const std::string printed = ole_bstr_from_dec(d);
    ole_decimal again;
    check(ole_dec_from_str(printed, again) == ole_s_ok);
    check(ole_bstr_from_dec(again) == printed);
    double r;
    check(ole_r8_from_dec(d, r) == ole_s_ok);
    int32_t i;
    ole_i4_from_dec(d, i);
  }
  ole_currency cy;
  if (ole_cy_from_str(text, cy) == ole_s_ok) {
    ole_currency again;
    check(ole_cy_from_str(ole_bstr_from_cy(cy), again) == ole_s_ok);
    check(again == cy);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint16_t kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const ole_date date(text);
  check(date.to_string().empty() == !date.is_valid());

  check_round_trips(text);

  try {
    const ole_variant v = ole_variant::from_string(text, kind);
    std::string out;
    v.write_string(out);
    check(out == v.to_string());
    if (has_numbers(v.vt())) {
      v.to_long();
      v.to_double();
      v.to_bool();
    }
    const ole_variant copy(v);
    check(copy == v || v.to_double() != v.to_double());  // NaN equals nothing
  } catch (const ole_type_exception&) {
    check(kind == 9);
  }
  return 0;
}
