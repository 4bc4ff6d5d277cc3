// append_record for a typical record: an integer N, a decimal N, a C of 30,
// a B, a T, and a 200-byte memo in one row out of ten. Reports records per
// second and the heap allocations per record (0 in steady state).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <new>

#include "dbf/folder_database.h"
#include "dbf/table_file.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counts every allocation; GCC cannot see that the replaced operators pair
// malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

void bm_append_record(benchmark::State& state) {
  char pattern[] = "/tmp/bench_dbf_append-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const std::string dir = pattern;

  udb_schema schema;
  using v = ole_variant;
  schema.add(t_ftd(0, "ID", v::vt_i4));
  schema.add(t_ftd(0, "AMOUNT", v::vt_decimal, false, ole_variant(), decimal_kind{12, 2}.pack()));
  schema.add(t_ftd(30, "NAME", v::vt_bstr));
  schema.add(t_ftd(0, "RATE", v::vt_r8));
  schema.add(t_ftd(0, "CHANGED", v::vt_date, false, ole_variant(), ftd_date_and_time));
  schema.add(t_ftd(0, "NOTES", v::vt_bstr));

  ole_date_parts when;
  when.year = 2024;
  when.month = 1;
  when.day = 31;
  when.hour = 10;
  when.minute = 20;
  when.second = 30;
  std::vector<std::unique_ptr<udb_record>> rows;
  for (int i = 0; i < 10; ++i) {
    auto r = std::make_unique<udb_record>();
    r->add("ID", 0, ole_variant(100000 + i));
    r->add("AMOUNT", 0, ole_variant::from_string("12345.67", 14));
    r->add("NAME", 30, ole_variant("Customer name of thirty bytes!"));
    r->add("RATE", 0, ole_variant(0.125 * i));
    r->add("CHANGED", 0, ole_variant(when));
    r->add("NOTES", 0, ole_variant(i == 0 ? std::string(200, 'n') : std::string()));
    rows.push_back(std::move(r));
  }

  {
    dbf_database db(dir, dbf_database::flag_create);
    auto table = db.create_table("bench", schema, udb_indexes());
    std::size_t i = 0;
    // Warm the reused buffers before counting allocations.
    for (int w = 0; w < 10; ++w) table->append_record(*rows[i++ % rows.size()]);
    const long before = g_allocations.load();
    for (auto _ : state) table->append_record(*rows[i++ % rows.size()]);
    const long allocations = g_allocations.load() - before;
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["allocs/record"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
  }
  std::filesystem::remove_all(dir);
}

BENCHMARK(bm_append_record)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
