// Two platform services of the wizard: the clipboard, and the version of
// the user-interface library the program runs on.
#pragma once

#include <cstdint>
#include <string>

// Puts `text` on the clipboard as plain text. From any thread.
void tk_copy_to_clipboard(const std::string& text);

// The version of the user-interface runtime, read from its version text
// ("6.4.2") as (major << 16) | minor, both cut to 16 bits; 0 when the text
// cannot be read. Without an argument, the runtime the program runs on.
uint32_t get_dll_version(const char* version_text);
uint32_t get_dll_version();

// The oldest runtime the wizard works with: Qt 6.4.
constexpr uint32_t required_gui_version = (6u << 16) | 4u;

// The start-up check of the runtime. False, after showing the reason in an
// error box, when the wizard cannot run on it.
bool init_gui_library(uint32_t version);
