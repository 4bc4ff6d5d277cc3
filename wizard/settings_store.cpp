#include "wizard/settings_store.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// The secret store answers asynchronously; the settings are exchanged in one
// go at start and at exit, so wait here, but never for long: a store that
// does not answer counts as none.
constexpr int keychain_timeout_ms = 5000;
const QString keychain_service = QStringLiteral("Norvane/Tarnwell");

bool run_job(QKeychain::Job& job, const std::string& name) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  job.setKey(QString::fromStdString(name));
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(keychain_timeout_ms, &loop, &QEventLoop::quit);
  job.start();
  if (!finished) loop.exec();
  return finished && job.error() == QKeychain::NoError;
}

}  // namespace

qsettings_store::qsettings_store(bool use_keychain) : use_keychain_(use_keychain) {}

qsettings_store::~qsettings_store() = default;

bool qsettings_store::open(const std::string& path) {
  // The path is the registry key "Software\Norvane\Tarnwell"; QSettings
  // builds the same key (or file) from the organisation and program names.
  (void)path;
  settings_ = std::make_unique<QSettings>(QStringLiteral("Norvane"), QStringLiteral("Tarnwell"));
  if (settings_->status() != QSettings::NoError || !settings_->isWritable()) {
    settings_.reset();
    return false;
  }
  return true;
}

void qsettings_store::close() {
  if (!settings_) return;
  settings_->sync();
  settings_.reset();
}

QString qsettings_store::location() const {
  return QSettings(QStringLiteral("Norvane"), QStringLiteral("Tarnwell")).fileName();
}

std::optional<tk_settings_store::value> qsettings_store::read(const std::string& name) {
  if (!settings_) return std::nullopt;
  const QVariant stored = settings_->value(QString::fromStdString(name));
  if (!stored.isValid()) return std::nullopt;
  value v;
  // Texts are written as byte arrays (kept byte for byte); anything else
  // that reads as a number was written as one.
  if (stored.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = stored.toByteArray();
    v.text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return v;
  }
  bool is_number = false;
  const uint number = stored.toString().toUInt(&is_number);
  if (is_number) {
    v.is_number = true;
    v.number = number;
  } else {
    v.text = stored.toString().toStdString();
  }
  return v;
}

bool qsettings_store::write_number(const std::string& name, uint32_t number) {
  if (!settings_) return false;
  settings_->setValue(QString::fromStdString(name), static_cast<uint>(number));
  return settings_->status() == QSettings::NoError;
}

bool qsettings_store::write_text(const std::string& name, const std::string& text) {
  if (!settings_) return false;
  settings_->setValue(QString::fromStdString(name),
                      QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  return settings_->status() == QSettings::NoError;
}

std::optional<std::string> qsettings_store::read_secret(const std::string& name) {
  if (!settings_ || !use_keychain_) return std::nullopt;
  QKeychain::ReadPasswordJob job(keychain_service);
  if (!run_job(job, name)) return std::nullopt;
  const QByteArray bytes = job.binaryData();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool qsettings_store::write_secret(const std::string& name, const std::string& secret) {
  if (!settings_) return false;
  settings_->setValue(QString::fromStdString(name), QByteArray());
  if (!use_keychain_) return false;
  if (secret.empty()) {
    QKeychain::DeletePasswordJob job(keychain_service);
    run_job(job, name);
    return true;
  }
  QKeychain::WritePasswordJob job(keychain_service);
  job.setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
  return run_job(job, name);
}
