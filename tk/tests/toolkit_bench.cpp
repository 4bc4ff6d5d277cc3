// Costs on the per-record path: a trace call nobody listens to, and the
// direct file's record append with the header count rewritten after it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "tk/random_access_file.h"
#include "tk/trace_log.h"
#include "test_support.h"

namespace {

void BM_TraceNoSink(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) tk_trace(1, "Converting %d record", ++i);
}
BENCHMARK(BM_TraceNoSink);

void BM_TraceBelowThreshold(benchmark::State& state) {
  temp_dir dir;
  tk_trace_log sink(dir / "run.log", true, 3, false);
  tk_trace(3, "start");
  int i = 0;
  for (auto _ : state) tk_trace(1, "Converting %d record", ++i);
}
BENCHMARK(BM_TraceBelowThreshold);

// One DBF-like record of the given size appended, then the 32-bit record
// count at offset 4 rewritten, as the table writer does for every record.
void BM_StdioAppendRecord(benchmark::State& state) {
  temp_dir dir;
  tk_disk_file file(dir / "t.dbf", tk_file::mode_create);
  const auto size = static_cast<uint32_t>(state.range(0));
  std::string record(size, 'x');
  const uint32_t header = 32;
  file.put_at(0, std::string(header, '\0').data(), header);
  uint32_t count = 0;
  for (auto _ : state) {
    file.put_at(header + count * size, record.data(), size);
    ++count;
    file.put_at(4, &count, 4);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdioAppendRecord)->Arg(100)->Arg(1000);

// The same two writes straight to the system, for comparison.
void BM_RawPwriteRecord(benchmark::State& state) {
  temp_dir dir;
  const int fd = open((dir / "t.dbf").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  const auto size = static_cast<uint32_t>(state.range(0));
  std::string record(size, 'x');
  const uint32_t header = 32;
  uint32_t count = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pwrite(fd, record.data(), size, header + count * size));
    ++count;
    benchmark::DoNotOptimize(pwrite(fd, &count, 4, 4));
  }
  close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawPwriteRecord)->Arg(100)->Arg(1000);

// A new table's header and field descriptors, written piece by piece in
// memory and flushed once.
void BM_MemoryFileHeader(benchmark::State& state) {
  temp_dir dir;
  const int fields = static_cast<int>(state.range(0));
  char descriptor[32];
  std::memset(descriptor, 'f', sizeof descriptor);
  for (auto _ : state) {
    tk_memory_file file(dir / "t.dbf", tk_file::mode_create);
    file.put_at(0, descriptor, 32);
    for (int i = 0; i < fields; ++i) file.put_at(32 + 32 * i, descriptor, 32);
    file.put_at(32 + 32 * fields, "\r", 1);
    file.flush();
  }
}
BENCHMARK(BM_MemoryFileHeader)->Arg(10)->Arg(250);

}  // namespace

BENCHMARK_MAIN();
