// Paths, file and folder tests, the temporary current directory and the
// directory search.
//
// Paths use the platform's separator: "/" on Linux, where a path has no
// drive; "\\" on Windows, which reads "/" too, and where a path starts with
// a drive ("C:") or a share ("\\server\share").
#ifndef TARNWELL_TK_PATHS_H
#define TARNWELL_TK_PATHS_H

#include <string>
#include <vector>

// Access values for tk_is_file_exist: tk_access_read_write asks for read and
// write access; tk_access_read, like any other value, for a readable file.
constexpr int tk_access_read_write = 1;
constexpr int tk_access_read = 0x4000;

// A path made absolute (against the current directory, with "." and ".."
// resolved in the text, not against the disk) and split into four parts.
class tk_fname {
 public:
  // A null path is an internal error (tk_fname line 28); one that cannot be
  // made absolute within the platform's path limit is line 36.
  explicit tk_fname(const char* path);
  explicit tk_fname(const std::string& path) : tk_fname(path.c_str()) {}

  const std::string& ext() const noexcept { return m_ext; }      // ".dbf", or empty
  // "C:" or "\\server\share" on Windows; always empty on Linux.
  const std::string& drive() const noexcept { return m_drive; }
  const std::string& dir() const noexcept { return m_dir; }  // starts and ends with the separator
  const std::string& name() const noexcept { return m_name; }    // without extension

  // Drive, folder, name and extension joined.
  std::string full_path() const { return m_drive + m_dir + m_name + m_ext; }
  // Drive and folder joined; ends with the separator.
  std::string folder_path() const { return m_drive + m_dir; }
  // An extension without a leading dot gets one.
  void set_ext(const std::string& ext);
  void set_name(const std::string& name) { m_name = name; }

 private:
  std::string m_ext;
  std::string m_drive;
  std::string m_dir;
  std::string m_name;
};

// Changes the current directory for the life of the object and back at its
// end. An empty path stands for the program's own folder. The current
// directory belongs to the whole process: do not use this while another
// thread depends on it.
class tk_temp_chdir {
 public:
  explicit tk_temp_chdir(const std::string& path);
  ~tk_temp_chdir();
  tk_temp_chdir(const tk_temp_chdir&) = delete;
  tk_temp_chdir& operator=(const tk_temp_chdir&) = delete;

  bool ok() const noexcept { return m_ok; }

  // Bare names of the entries of the current directory (files and folders
  // alike) that match the wildcard pattern ('*' and '?', letters matched
  // without regard to case), in case-insensitive name order. A pattern may
  // name a folder before its last separator. False, with an empty list, when
  // nothing matches; false, keeping the names found, when reading the
  // folder fails part-way.
  static bool find_files(const std::string& pattern, std::vector<std::string>& names);

 private:
  bool m_ok = false;
  std::string m_previous;
};

// True when name is an existing file (not a folder) that can be opened for
// reading and writing (access 1) or for reading (any other access value).
bool tk_is_file_exist(const std::string& name, int access);

// True when the path is a folder the current directory could change to. An
// empty path stands for the program's folder. Traced under its earlier name,
// tk_is_path_exist.
bool tk_is_folder(const std::string& path);

// The path made absolute, with "." and ".." resolved in its text (as
// tk_fname does, not against the disk: "missing/../target" is "target" even
// when "missing" does not exist) and no trailing separator. The folder
// creation works on this form; a caller that goes on to use the folder uses
// it too, so that every step names the same folder.
std::string tk_normal_path(const std::string& path);

// Creates the folder and every missing parent. Raises a level-1 tk_exception
// for a level without a name (an unresolvable path) and tk_exception_ex when
// the system refuses to create a folder; levels made before stay. Traced
// under its earlier name, common_create_path.
void tk_create_folders(const std::string& path);

// The full path of the program file; failing to obtain it is an internal
// error (tk_utils line 82).
std::string tk_module_path();
// The program file's folder, ending with the separator.
std::string tk_module_dir();

#endif
