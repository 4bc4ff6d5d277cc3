// Persistent settings: a small store of named values and the registry-style
// key the conversion driver exchanges its settings through.
//
// The store is supplied by the program (the wizard keeps its values with
// QSettings; tests use tk_memory_store). tk_reg_key applies the exchange
// rules on top of it: how a missing value, an empty value or a value of the
// other kind is read, and that a flag always comes back exactly 0 or 1.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// Values by name, each either a text or a 32-bit number. Texts are 8-bit
// bytes without a terminating zero (they may hold zero bytes; readers stop
// at the first one).
class tk_settings_store {
 public:
  // A value as it was last written: read() must give back the kind a value
  // was written as (a store over a file format that loses kinds, such as an
  // INI file, has to record the kind itself).
  struct value {
    bool is_number = false;
    uint32_t number = 0;
    std::string text;
  };

  virtual ~tk_settings_store() = default;

  // Opens the group at `path` (such as "Software\Norvane\Tarnwell"),
  // creating it when missing. False when it cannot be opened or created.
  virtual bool open(const std::string& path) = 0;
  virtual void close() = 0;

  // The value of that name in the open group, or nothing when it is missing
  // (or cannot be read).
  virtual std::optional<value> read(const std::string& name) = 0;
  // False when the value could not be written.
  virtual bool write_number(const std::string& name, uint32_t number) = 0;
  virtual bool write_text(const std::string& name, const std::string& text) = 0;

  // Secrets (the Oracle password) are never kept among the plain values: a
  // store that can keep them puts them in the platform's keyring (the
  // wizard uses QtKeychain) under `name` in the open group. The defaults
  // keep nothing, so a store without a keyring never writes a password.
  virtual std::optional<std::string> read_secret(const std::string& name) {
    (void)name;
    return std::nullopt;
  }
  virtual bool write_secret(const std::string& name, const std::string& secret) {
    (void)name;
    (void)secret;
    return false;
  }
};

// A store in memory: groups of values kept for the life of the object. Used
// by tests, and usable wherever nothing needs to survive the process.
class tk_memory_store : public tk_settings_store {
 public:
  bool open(const std::string& path) override;
  void close() override;
  std::optional<value> read(const std::string& name) override;
  bool write_number(const std::string& name, uint32_t number) override;
  bool write_text(const std::string& name, const std::string& text) override;
  // Secrets in a map of their own, standing for a keyring.
  std::optional<std::string> read_secret(const std::string& name) override;
  bool write_secret(const std::string& name, const std::string& secret) override;

  // Direct access for tests: the values of a group, and the secrets.
  std::map<std::string, value>& group(const std::string& path) { return groups_[path]; }
  bool has_group(const std::string& path) const { return groups_.count(path) != 0; }
  std::map<std::string, std::string>& secrets() { return secrets_; }
  // Makes open() fail, as a registry key without access rights would.
  void set_refuse_open(bool refuse) { refuse_open_ = refuse; }

 private:
  std::map<std::string, std::map<std::string, value>> groups_;
  std::map<std::string, std::string> secrets_;  // keyed by group path and name
  std::string open_path_;
  std::map<std::string, value>* open_ = nullptr;
  bool refuse_open_ = false;
};

// A key of the settings store, read and written the way a registry key is:
// numbers through a 4-byte buffer, texts as REG_SZ data (their bytes and a
// terminating zero). Error codes are the system's: 0 success, 2 not found,
// 6 no open key, 234 more data than the buffer holds.
class tk_reg_key {
 public:
  enum : int { ok = 0, not_found = 2, invalid_handle = 6, more_data = 234 };
  enum : uint32_t { reg_sz = 1, reg_dword = 4 };

  // The key is closed; `path` is where open_key will look.
  tk_reg_key(tk_settings_store* store, std::string path);
  ~tk_reg_key();
  tk_reg_key(const tk_reg_key&) = delete;
  tk_reg_key& operator=(const tk_reg_key&) = delete;

  // Opens (creating when missing) the key at the stored path in the store.
  // A missing store is an internal error. Returns an error code.
  int open_key();
  void close();
  bool is_open() const { return open_; }
  const std::string& path() const { return path_; }

  // Reads a number into `out` (4 bytes); a text value is read as its bytes
  // and terminating zero when they fit, else more_data. `out` is changed
  // only on success.
  int get_value(const char* name, uint32_t& out);
  // Reads text data. With `buffer` null, only stores the size (bytes plus
  // terminating zero) in `size`. Otherwise copies the data when `size` is
  // large enough (else more_data) and sets `size` to the bytes copied. A
  // number value reads as its 4 little-endian bytes. A null `size` or
  // `name` is an internal error.
  int get_value(const char* name, char* buffer, uint32_t* size);
  int set_value(const char* name, uint32_t number);
  int set_value(const char* name, const char* text);

  // Saving writes the flag as 0 or 1; loading reads a number and sets the
  // flag to (number != 0), leaving it unchanged on failure. False when no
  // key is open or the value could not be exchanged.
  bool exchange_bool(const char* name, bool& flag, bool saving);
  // Loading leaves `text` unchanged when the value is missing or has size
  // 0, and otherwise takes its contents up to the first zero byte.
  bool exchange_string(const char* name, std::string& text, bool saving);
  // The same rules for a secret, kept by the store's keyring instead of its
  // plain values. False when the store keeps no secrets.
  bool exchange_secret(const char* name, std::string& text, bool saving);

 private:
  tk_settings_store* store_;
  std::string path_;
  bool open_ = false;
};
