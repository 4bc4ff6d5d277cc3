// Where the wizard keeps its settings between runs: QSettings ("Norvane",
// "Tarnwell"), which is the registry key Software\Norvane\Tarnwell of the
// current user on Windows and an INI file in the user's configuration
// folder elsewhere.
//
// The password is not written there: it goes to the platform's secret
// store when one answers, and is otherwise not kept at all. Its value name
// "oraclep" is still written, always empty, so the file holds the same six
// names everywhere.
#pragma once

#include <QSettings>

#include <memory>
#include <optional>
#include <string>

#include "tk/settings_key.h"

class qsettings_store : public tk_settings_store {
 public:
  // With use_keychain false the secret store is never asked (the password
  // is then never kept).
  explicit qsettings_store(bool use_keychain = true);
  ~qsettings_store() override;

  bool open(const std::string& path) override;
  void close() override;
  std::optional<value> read(const std::string& name) override;
  bool write_number(const std::string& name, uint32_t number) override;
  bool write_text(const std::string& name, const std::string& text) override;
  // The password: in the secret store when one answers. Writing it also
  // writes the plain value `name`, always empty, so the six names stay.
  std::optional<std::string> read_secret(const std::string& name) override;
  bool write_secret(const std::string& name, const std::string& secret) override;

  // Where the values are kept (the INI file, or the registry path).
  QString location() const;

 private:
  bool use_keychain_;
  std::unique_ptr<QSettings> settings_;
};
