#include "tk/settings_key.h"

#include <cstring>
#include <utility>

#include "tk/exceptions.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tk_regk";

namespace {
// Source lines named by the internal errors of this file.
constexpr int line_no_root = 64;
constexpr int line_number_no_name = 98;
constexpr int line_text_no_size = 115;
constexpr int line_text_no_name = 116;
constexpr int line_set_number_closed = 132;
constexpr int line_set_text_no_text = 139;
constexpr int line_set_text_closed = 140;

// The bytes a value occupies as registry data: a number as 4 little-endian
// bytes, a text with its terminating zero.
std::string stored_bytes(const tk_settings_store::value& v) {
  if (v.is_number) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v.number >> (8 * i)) & 0xFF);
    return b;
  }
  std::string b = v.text;
  b.push_back('\0');
  return b;
}
}  // namespace

// --- tk_memory_store ---------------------------------------------------------

bool tk_memory_store::open(const std::string& path) {
  if (refuse_open_) return false;
  open_ = &groups_[path];
  open_path_ = path;
  return true;
}

void tk_memory_store::close() {
  open_ = nullptr;
  open_path_.clear();
}

std::optional<std::string> tk_memory_store::read_secret(const std::string& name) {
  if (!open_) return std::nullopt;
  auto it = secrets_.find(open_path_ + "\\" + name);
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

bool tk_memory_store::write_secret(const std::string& name, const std::string& secret) {
  if (!open_) return false;
  secrets_[open_path_ + "\\" + name] = secret;
  return true;
}

std::optional<tk_settings_store::value> tk_memory_store::read(const std::string& name) {
  if (!open_) return std::nullopt;
  auto it = open_->find(name);
  if (it == open_->end()) return std::nullopt;
  return it->second;
}

bool tk_memory_store::write_number(const std::string& name, uint32_t number) {
  if (!open_) return false;
  value v;
  v.is_number = true;
  v.number = number;
  (*open_)[name] = std::move(v);
  return true;
}

bool tk_memory_store::write_text(const std::string& name, const std::string& text) {
  if (!open_) return false;
  value v;
  v.text = text;
  (*open_)[name] = std::move(v);
  return true;
}

// --- tk_reg_key --------------------------------------------------------------

tk_reg_key::tk_reg_key(tk_settings_store* store, std::string path)
    : store_(store), path_(std::move(path)) {}

tk_reg_key::~tk_reg_key() { close(); }

int tk_reg_key::open_key() {
  if (!store_) throw tk_mail_assertion(kLocation, line_no_root);
  if (!store_->open(path_)) return not_found;
  open_ = true;
  return ok;
}

void tk_reg_key::close() {
  if (open_ && store_) store_->close();
  open_ = false;
}

int tk_reg_key::get_value(const char* name, uint32_t& out) {
  if (!name) throw tk_mail_assertion(kLocation, line_number_no_name);
  tk_trace(2, "tk_reg_key::get_value(ulong, %s)", name);
  if (!open_) return invalid_handle;
  auto v = store_->read(name);
  if (!v) return not_found;
  const std::string bytes = stored_bytes(*v);
  tk_trace(1, "type=%d, size=%d", v->is_number ? reg_dword : reg_sz, static_cast<int>(bytes.size()));
  if (bytes.size() > 4) return more_data;
  // A shorter value fills the low bytes and leaves the rest zero.
  uint32_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  out = n;
  return ok;
}

int tk_reg_key::get_value(const char* name, char* buffer, uint32_t* size) {
  if (!size) throw tk_mail_assertion(kLocation, line_text_no_size);
  if (!name) throw tk_mail_assertion(kLocation, line_text_no_name);
  tk_trace(2, "tk_reg_key::get_value(LPTSTR, %s)", name);
  if (!open_) return invalid_handle;
  auto v = store_->read(name);
  if (!v) return not_found;
  const std::string bytes = stored_bytes(*v);
  tk_trace(1, "type=%d, size=%d", v->is_number ? reg_dword : reg_sz, static_cast<int>(bytes.size()));
  if (!buffer) {
    *size = static_cast<uint32_t>(bytes.size());
    return ok;
  }
  if (*size < bytes.size()) {
    *size = static_cast<uint32_t>(bytes.size());
    return more_data;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  *size = static_cast<uint32_t>(bytes.size());
  return ok;
}

int tk_reg_key::set_value(const char* name, uint32_t number) {
  if (!open_) throw tk_mail_assertion(kLocation, line_set_number_closed);
  return store_->write_number(name ? name : "", number) ? ok : invalid_handle;
}

int tk_reg_key::set_value(const char* name, const char* text) {
  if (!text) throw tk_mail_assertion(kLocation, line_set_text_no_text);
  if (!open_) throw tk_mail_assertion(kLocation, line_set_text_closed);
  return store_->write_text(name ? name : "", text) ? ok : invalid_handle;
}

bool tk_reg_key::exchange_bool(const char* name, bool& flag, bool saving) {
  if (!open_) return false;
  if (saving) return set_value(name, flag ? 1u : 0u) == ok;
  uint32_t n = 0;
  if (get_value(name, n) != ok) return false;
  flag = n != 0;
  return true;
}

bool tk_reg_key::exchange_string(const char* name, std::string& text, bool saving) {
  if (!open_) return false;
  if (saving) return set_value(name, text.c_str()) == ok;
  uint32_t size = 0;
  if (get_value(name, nullptr, &size) != ok || size == 0) return false;
  std::string buffer(size, '\0');
  if (get_value(name, buffer.data(), &size) != ok) return false;
  // Up to the first zero byte, as a C string would be read.
  text.assign(buffer.c_str());
  return true;
}

bool tk_reg_key::exchange_secret(const char* name, std::string& text, bool saving) {
  if (!open_ || !name) return false;
  if (saving) return store_->write_secret(name, text.c_str());
  auto secret = store_->read_secret(name);
  if (!secret) return false;
  text.assign(secret->c_str());
  return true;
}
