#include "gui2/platform_services.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "tk/trace_log.h"

void tk_copy_to_clipboard(const std::string& text) {
  run_on_gui_thread([&] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(qtext(text), QClipboard::Clipboard);
  });
  tk_trace(1, "GetLastError() returns %08X", 0u);
}

uint32_t get_dll_version(const char* version_text) {
  unsigned major = 0, minor = 0;
  if (version_text == nullptr || std::sscanf(version_text, "%u.%u", &major, &minor) != 2) {
    tk_trace(1, "get_dll_version failed to obtain the version");
    return 0;
  }
  return ((major & 0xFFFFu) << 16) | (minor & 0xFFFFu);
}

uint32_t get_dll_version() { return get_dll_version(qVersion()); }

bool init_gui_library(uint32_t version) {
  tk_trace(1, "Qt runtime version=%X", version);
  if (version < required_gui_version) {
    wizard_shell::error(
        "Incorrect version of the Qt libraries. Qt 6.4\nor later is required to proceed with the "
        "application.");
    return false;
  }
  return true;
}
