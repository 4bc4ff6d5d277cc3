#include "oraemu/oci_handles.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace oraemu {

namespace {

std::mutex& registry_mutex() {
  static auto* m = new std::mutex();
  return *m;
}

// Every live handle is on this list; freed ones wait in the quarantine.
handle_base* g_head = nullptr;
// Never destroyed: handles still waiting here at exit stay reachable.
std::deque<handle_base*>& quarantine() {
  static auto* q = new std::deque<handle_base*>();
  return *q;
}
constexpr size_t kQuarantine = 4096;

}  // namespace

void register_handle(handle_base* h) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  h->next = g_head;
  if (g_head) g_head->prev = h;
  g_head = h;
}

void destroy_handle(handle_base* h) {
  h->release();
  std::lock_guard<std::mutex> lock(registry_mutex());
  if (h->prev) h->prev->next = h->next;
  if (h->next) h->next->prev = h->prev;
  if (g_head == h) g_head = h->next;
  h->prev = h->next = nullptr;
  h->magic = kDead;
  quarantine().push_back(h);
  if (quarantine().size() > kQuarantine) {
    delete quarantine().front();
    quarantine().pop_front();
  }
}

sword misuse(const char* fn, const std::string& what, sword status) {
  if (config().strict) {
    std::fprintf(stderr, "oraemu: misuse in %s: %s\n", fn, what.c_str());
    std::fflush(stderr);
    std::abort();
  }
  return status;
}

}  // namespace oraemu

void OCIStmt::drop_cursor() {
  leave_row();
  cur.reset();
  for (OCIParam* p : params)
    if (p) oraemu::destroy_handle(p);
  params.clear();
  planned = false;
}

void OCIStmt::release() {
  drop_cursor();
  for (OCIDefine* d : defines)
    if (d) oraemu::destroy_handle(d);
  defines.clear();
  for (OCIDefine* d : orphans)
    if (d->magic == oraemu::kLive) oraemu::destroy_handle(d);
  orphans.clear();
  conn.reset();
  std::string().swap(scratch);
}
