// The operating system's services the layers above need, with one meaning
// on every system: texts are UTF-8 throughout (Windows' wide-character calls
// are made from them here), paths may use either separator on Windows, and
// a new file appears under its name only whole.
//
// Every other layer calls these instead of the system, so that no code
// above the toolkit needs to know which system it runs on.
#ifndef TARNWELL_TK_SYSTEM_H
#define TARNWELL_TK_SYSTEM_H

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
// UTF-8 to UTF-16 and back, for the wide-character calls. Bytes that are
// not UTF-8 become U+FFFD rather than ending the conversion.
std::wstring tk_to_wide(std::string_view utf8);
std::string tk_from_wide(std::wstring_view wide);
#endif

// True for the characters that separate folders in a path: '/' everywhere,
// '\\' on Windows too.
bool tk_is_path_separator(char c) noexcept;
// The separator the system writes.
char tk_path_separator() noexcept;
// Where the last separator of a path is; npos when it has none.
std::size_t tk_last_separator(std::string_view path) noexcept;

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> tk_environment(const std::string& name);
// Sets a variable, or removes it when value is nothing.
void tk_set_environment(const std::string& name, const std::optional<std::string>& value);

// The program's arguments as UTF-8, the program's name first. On Windows
// they come from the wide command line, since the ANSI argv the C runtime
// hands to main has already lost every character outside its code page.
std::vector<std::string> tk_program_arguments(int argc, const char* const* argv);

// What a name in the file system is.
enum class tk_entry_kind { none, file, folder };
// Follows links, as opening the name would; a dangling link is none.
tk_entry_kind tk_entry_of(const std::string& path);
// True when anything has the name, a dangling link included.
bool tk_name_taken(const std::string& path);

// Opens a file by a UTF-8 name, as std::fopen does ("b" is added on Windows
// so that no line ends are changed).
std::FILE* tk_open_stdio(const std::string& path, const char* mode);
// Removes a file; false with errno set when the system refuses.
bool tk_remove_file(const std::string& path);
// Creates one folder; false with errno set when the system refuses.
bool tk_make_folder(const std::string& path);

// Gives a file a new name in one step, replacing any file of that name.
// False with errno set when the system refuses.
bool tk_replace_file(const std::string& from, const std::string& to);
// What tk_move_new_file did.
enum class tk_move_result { moved, name_taken, failed };
// Gives a file a new name unless the name is taken by then; never replaces.
// failed leaves errno set.
tk_move_result tk_move_new_file(const std::string& from, const std::string& to);

// The names of the entries of a folder ("." and ".." left out), in the
// system's order. False when the folder cannot be read, or reading stopped
// part-way (the names read until then are kept).
bool tk_list_folder(const std::string& folder, std::vector<std::string>& names);

// Whether a stream is a terminal (a console on Windows), and its width in
// columns; 0 when that is not known.
bool tk_is_terminal(std::FILE* stream);
int tk_terminal_columns(std::FILE* stream);

// The local time of a moment, thread-safe; false when it cannot be had.
bool tk_local_time(std::time_t moment, std::tm& local);

// True for the names Windows gives to devices in every folder (CON, PRN,
// AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, with or without an
// extension, and with the superscript digits Windows counts too). A file
// of such a name cannot be made on Windows, so no table file is ever given
// one, on any system: the folders must read the same everywhere.
bool tk_is_reserved_device_name(std::string_view file_name) noexcept;

#endif
