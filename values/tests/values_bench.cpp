// The per-field work of a conversion: a reader building values from fetched
// number text, a writer printing them, and the numbers a writer asks for.
#include <benchmark/benchmark.h>

#include <string>

#include "values/variant.h"

namespace {

void from_text(benchmark::State& state, const char* text, uint16_t kind) {
  ole_variant v;
  for (auto _ : state) {
    v.assign_from_string(text, kind);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK_CAPTURE(from_text, int4, "1234567", ole_variant::vt_i4);
BENCHMARK_CAPTURE(from_text, double, "-1234.5678", ole_variant::vt_r8);
BENCHMARK_CAPTURE(from_text, decimal, "-12345678.91", ole_variant::vt_decimal);
BENCHMARK_CAPTURE(from_text, decimal_comma, "-12345678,91", ole_variant::vt_decimal);
BENCHMARK_CAPTURE(from_text, string, "a text of a VARCHAR2 column, longer than 15", ole_variant::vt_bstr);
BENCHMARK_CAPTURE(from_text, date, "2024-01-31 10:30:00", ole_variant::vt_date);

void build_and_copy(benchmark::State& state, const char* text, uint16_t kind) {
  for (auto _ : state) {
    const ole_variant v = ole_variant::from_string(text, kind);
    ole_variant copy(v);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK_CAPTURE(build_and_copy, decimal, "-12345678.91", ole_variant::vt_decimal);

void print(benchmark::State& state, const ole_variant& v) {
  std::string out;
  for (auto _ : state) {
    v.write_string(out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(print, int4, ole_variant(1234567));
BENCHMARK_CAPTURE(print, float, ole_variant(1234.5678f));
BENCHMARK_CAPTURE(print, double, ole_variant(-1234.5678));
BENCHMARK_CAPTURE(print, decimal, ole_variant::from_string("-12345678.91", ole_variant::vt_decimal));
BENCHMARK_CAPTURE(print, currency, ole_variant(ole_currency{-123456789}));
BENCHMARK_CAPTURE(print, date, ole_variant::from_string("2024-01-31 10:30:00", ole_variant::vt_date));
BENCHMARK_CAPTURE(print, bytes_16, ole_variant::from_string("0x000102030405060708090A0B0C0D0E0F",
                                                            ole_variant::vt_blob));

void numbers(benchmark::State& state, const ole_variant& v) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(v.to_long());
    benchmark::DoNotOptimize(v.to_double());
  }
}
BENCHMARK_CAPTURE(numbers, int4, ole_variant(1234567));
BENCHMARK_CAPTURE(numbers, decimal, ole_variant::from_string("-12345678.91", ole_variant::vt_decimal));

}  // namespace

BENCHMARK_MAIN();
