#include "gui2/bug_report_mail.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <ctime>

#include "gui2/window_services.h"
#include "tk/trace_log.h"

namespace {

// A header value must stay on its line: a line end in it would start a new
// header (or the body).
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

QString find_sendmail() {
  QString found = QStandardPaths::findExecutable(QStringLiteral("sendmail"));
  if (found.isEmpty())
    found = QStandardPaths::findExecutable(
        QStringLiteral("sendmail"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib")});
  return found;
}

}  // namespace

std::string bug_report_address() {
  QSettings settings(QStringLiteral("Norvane"), QStringLiteral("Tarnwell"));
  const QString address =
      settings.value(QStringLiteral("support"), QStringLiteral("support@norvane.example")).toString();
  return ctext(address);
}

std::string bug_report_mail(const std::string& title, const std::string& message,
                            const std::string& address) {
  std::string received;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &local)) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    received = buffer;
  }
  std::string mail;
  mail += "To: Norvane <" + one_line(address) + ">\n";
  mail += "Subject: Bug report on " + one_line(title) + "\n";
  if (!received.empty()) mail += "X-Date-Received: " + received + "\n";
  mail += "\n";
  mail += message;
  mail += "\n";
  return mail;
}

void send_bug_report(const std::string& title, const std::string& message) {
  // How long the mail program may take to start, and then to take the mail.
  constexpr int start_timeout_ms = 5000;
  constexpr int delivery_timeout_ms = 30000;
  const std::string mail = bug_report_mail(title, message, bug_report_address());
  // The mail system may change the current directory; keep ours.
  const QString cwd = QDir::currentPath();
  const QString sendmail = find_sendmail();
  if (sendmail.isEmpty()) {
    tk_trace(2, "Failed to locate sendmail");
    return;
  }
  QProcess process;
  process.start(sendmail, {QStringLiteral("-t")});
  int status = -1;
  if (process.waitForStarted(start_timeout_ms)) {
    process.write(mail.data(), static_cast<qint64>(mail.size()));
    process.closeWriteChannel();
    if (process.waitForFinished(delivery_timeout_ms) &&
        process.exitStatus() == QProcess::NormalExit)
      status = process.exitCode();
  }
  tk_trace(2, "sendmail returns %d", status);
  QDir::setCurrent(cwd);
}
