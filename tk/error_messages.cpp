#include "tk/error_messages.h"

#include "tk/exceptions.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tk_errco";

tk_error_converter::tk_error_converter(int count, const tk_error_entry* table) {
  tk_trace(2, "tk_error_converter::ctor (map size=%d)", count);
  load_map(count, table);
}

void tk_error_converter::load_map(int count, const tk_error_entry* table) {
  tk_trace(2, "tk_error_converter::load_map (map size=%d)", count);
  TK_ASSERT_AT(table != nullptr, kLocation, 43);
  for (int i = 0; i < count; ++i) {
    // emplace keeps the message already stored for a repeated code.
    m_map.emplace(table[i].code, table[i].message ? table[i].message : "");
  }
}

std::string tk_error_converter::convert(int32_t code) const {
  tk_trace(2, "tk_error_converter::convert(%d)", code);
  const auto it = m_map.find(code);
  if (it == m_map.end()) {
    tk_trace(1, "Error message not found!");
    return std::string();
  }
  tk_trace(1, "Error message has been found: %s", it->second.c_str());
  return it->second;
}
