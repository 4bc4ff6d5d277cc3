// Settings from the environment, round-trip counting and fault injection.
//
//   ORAEMU_STATS=file      totals written as "name value" lines
//   ORAEMU_LATENCY_US=n    sleep n microseconds per round trip
//   ORAEMU_FAIL=kind[/text]:n:code[,...]
//                          the n-th call of that kind (counted from
//                          OCIEnvInit) fails with ORA-code; with /text only
//                          calls whose statement contains text (any case)
//                          count; with n+ the n-th and every later call
//                          fails. Kinds: logon, execute, fetch, describe, lob.
//   ORAEMU_STRICT=1        misuse is printed to stderr and aborts
//   ORAEMU_CLIENT_CHARSET=name  the client set whatever OCIEnvNlsCreate asks
//   ORAEMU_CUT_TEXT=n      text values longer than n bytes are cut (1406)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "oraemu/lexer.h"
#include "oraemu/oci_handles.h"

namespace oraemu {

namespace {

std::mutex g_mutex;
settings g_settings;
std::atomic<bool> g_loaded{false};

std::atomic<uint64_t> g_round_trips{0}, g_logons{0}, g_executes{0}, g_fetch_trips{0}, g_fetch_calls{0}, g_rows{0},
    g_lob_reads{0}, g_lob_lengths{0};

void load() {
  settings s;
  const char* strict = std::getenv("ORAEMU_STRICT");
  s.strict = strict && strict[0] && strict[0] != '0';
  const char* lat = std::getenv("ORAEMU_LATENCY_US");
  s.latency_us = lat ? std::atol(lat) : 0;
  const char* stats = std::getenv("ORAEMU_STATS");
  s.stats_path = stats ? stats : "";
  const char* client_charset = std::getenv("ORAEMU_CLIENT_CHARSET");
  s.client_charset = client_charset ? upper(client_charset) : "";
  const char* cut_text = std::getenv("ORAEMU_CUT_TEXT");
  s.cut_text = cut_text ? std::strtoull(cut_text, nullptr, 10) : 0;
  const char* fail = std::getenv("ORAEMU_FAIL");
  if (fail) {
    std::string all = fail;
    size_t start = 0;
    while (start <= all.size()) {
      size_t comma = all.find(',', start);
      std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      size_t c1 = item.find(':');
      size_t c2 = c1 == std::string::npos ? std::string::npos : item.find(':', c1 + 1);
      if (c2 != std::string::npos) {
        fault f;
        f.kind = item.substr(0, c1);
        size_t slash = f.kind.find('/');
        if (slash != std::string::npos) {
          f.match = upper(f.kind.substr(slash + 1));
          f.kind = f.kind.substr(0, slash);
        }
        char* end = nullptr;
        f.nth = std::strtoull(item.c_str() + c1 + 1, &end, 10);
        f.and_later = end && *end == '+';
        f.code = std::atoi(item.c_str() + c2 + 1);
        if (f.nth > 0 && f.code > 0) s.faults.push_back(f);
      } else if (!item.empty()) {
        std::fprintf(stderr, "oraemu: ignoring ORAEMU_FAIL item '%s' (want kind:n:code)\n", item.c_str());
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  g_settings = std::move(s);
  g_loaded = true;
}

}  // namespace

settings& config() {
  if (!g_loaded) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loaded) load();
  }
  return g_settings;
}

void reload_config() {
  std::lock_guard<std::mutex> lock(g_mutex);
  load();
  reset_stats();
}

void reset_stats() {
  g_round_trips = 0;
  g_logons = 0;
  g_executes = 0;
  g_fetch_trips = 0;
  g_fetch_calls = 0;
  g_rows = 0;
  g_lob_reads = 0;
  g_lob_lengths = 0;
}

void round_trip(trip kind) {
  ++g_round_trips;
  switch (kind) {
    case trip::logon: ++g_logons; break;
    case trip::execute: ++g_executes; break;
    case trip::fetch: ++g_fetch_trips; break;
    case trip::lob: ++g_lob_reads; break;
    case trip::lob_length: ++g_lob_lengths; break;
  }
  long us = config().latency_us;
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void count_fetch_call() { ++g_fetch_calls; }
void count_rows(uint64_t n) { g_rows += n; }

int injected(const char* kind, std::string_view text) {
  settings& s = config();
  if (s.faults.empty()) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string up;
  for (fault& f : s.faults) {
    if (f.kind != kind) continue;
    if (!f.match.empty()) {
      if (up.empty()) up = upper(text);
      if (up.find(f.match) == std::string::npos) continue;
    }
    ++f.seen;
    if (f.seen == f.nth || (f.and_later && f.seen > f.nth)) return f.code;
  }
  return 0;
}

bool breaks_connection(int code) {
  switch (code) {
    case 28: case 1012: case 1092: case 3113: case 3114: case 3135: case 12537: case 12547: case 12570:
      return true;
    default:
      return false;
  }
}

void write_stats() {
  const std::string& path = config().stats_path;
  if (path.empty()) return;
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  std::fprintf(f,
               "round_trips %llu\nlogon %llu\nexecute %llu\nfetch %llu\nlob_read %llu\nfetch_calls %llu\nrows "
               "%llu\nlob_length %llu\n",
               static_cast<unsigned long long>(g_round_trips.load()), static_cast<unsigned long long>(g_logons.load()),
               static_cast<unsigned long long>(g_executes.load()), static_cast<unsigned long long>(g_fetch_trips.load()),
               static_cast<unsigned long long>(g_lob_reads.load()), static_cast<unsigned long long>(g_fetch_calls.load()),
               static_cast<unsigned long long>(g_rows.load()), static_cast<unsigned long long>(g_lob_lengths.load()));
  std::fclose(f);
  // Replaces the file of the last run on every system (a plain rename does
  // not on Windows).
  std::error_code ignored;
  std::filesystem::rename(tmp, path, ignored);
}

namespace {
// The totals also reach the file when the process ends.
struct at_exit {
  ~at_exit() { write_stats(); }
} g_at_exit;
}  // namespace

}  // namespace oraemu
