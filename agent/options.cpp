#include "agent/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "agent/password_sources.h"
#include "dbf/folder_database.h"
#include "engine/error_handler.h"
#include "engine/converter.h"
#include "tk/command_line.h"
#include "tk/paths.h"
#include "tk/system.h"
#include "tk/trace_log.h"

namespace {

const tk_cmd_option option_table[] = {
    {opt_blob2memo, "--blob2memo"}, {opt_dest, "--dest="},       {opt_help, "--help"},
    {opt_logfile, "--logfile="},     {opt_mode, "--mode="},       {opt_oraclu, "--oraclu="},
    {opt_oraclp, "--oraclp="},       {opt_silent, "--silent"},    {opt_src, "--src="},
    {opt_tab_def, "--tab_def"},      {opt_tab_file, "--tab_file="}, {opt_encoding, "--encoding="},
    {-1, ""},
};

// A table-list line holds at most this many characters (a buffer of 255
// with its terminating zero).
constexpr std::size_t max_name = 254;

constexpr const char* password_prefix = "--oraclp=";

// The argument as the trace may show it: a password is never written out.
std::string traceable_argument(const char* arg) {
  std::string s = arg ? arg : "";
  if (s.compare(0, std::char_traits<char>::length(password_prefix), password_prefix) == 0)
    return std::string(password_prefix) + "***";
  return s;
}

}  // namespace

// The program's version, as the usage text's first line shows it (from the
// project's version in CMake).
constexpr int version_major = TARNWELL_VERSION_MAJOR;
constexpr int version_minor = TARNWELL_VERSION_MINOR;

std::string usage_text() {
  char first[64];
  std::snprintf(first, sizeof first, "TARNWELLAGENT v%d.%d", version_major, version_minor);
  std::string u = first;
  u += "\n"
       "Usage: TARNWELLAGENT.EXE OPTIONS\n"
       "\n"
       "   --blob2memo    convert Oracle BLOB into DBF MEMO\n"
       "   --dest=...     path to destination DBF database\n"
       "   --encoding=... text encoding of the DBF files: auto (the default, the one\n"
       "                  that holds every character of the database), utf-8, or a\n"
       "                  code page: 437, 850, 852, 866, 874, 932, 936, 949, 950,\n"
       "                  1250, 1251, 1252, 1253, 1254, 1257\n"
       "   --help         display this help message and exit\n"
       "   --logfile=...  path to the file where execution trace will be written\n"
       "   --mode=...     how to process an existing DBF database\n"
       "                  (0 - overwrite the entire database, 1 - overwrite existing\n"
       "                  tables only, 2 - skip existing tables, 3 - merge)\n"
       "   --oraclu=...   Oracle user name\n"
       "   --oraclp=...   Oracle user password\n"
       "                  (--oraclp=- reads it from standard input; without\n"
       "                  --oraclp it is read from TARNWELL_ORACLE_PASSWORD)\n"
       "   --silent       disable program output\n"
       "   --src=...      Oracle database name\n"
       "   --tab_def      convert table definitions only\n"
       "   --tab_file=... file containing the list of tables to convert\n"
       "                  (one table name per line)\n"
       "\n"
       "NOTES:\n"
       "   1) If you omit 'tab_file' parameter, all database tables will be converted\n"
       "   2) If you omit 'mode' parameter, default mode 'overwrite the entire\n"
       "      database' will be used.\n"
       "   3) Command line parameters that contain spaces should be enclosed in\n"
       "      quotes (for example --dest=\"my database\")";
  return u;
}

void exit_with_message(const std::string& text) {
  tk_trace(3, "%s", text.c_str());
  const bool silent = tarnwell_convertor::instance().silent();
  if (!silent) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  std::fflush(stdout);
  std::exit(exit_status_failure);
}

bool parse_mode(const std::string& text, long& out) {
  out = std::strtol(text.c_str(), nullptr, 10);
  return std::to_string(out) == text && out >= 0 && out <= 3;
}

bool parse_cmd_line(int argc, const char* const* argv) {
  tk_trace(1, "parse_cmd_line");
  for (int i = 0; i < argc; ++i)
    tk_trace(1, "parameter #%d: %s", i, traceable_argument(argv[i]).c_str());

  tarnwell_convertor& driver = tarnwell_convertor::instance();
  std::string service, user, password;
  bool password_given = false;

  tk_cmdli cmd(argc, argv, option_table);
  for (; cmd.has_current(); cmd.next()) {
    const int id = cmd.current_id();
    if (id < 0) continue;  // unmatched: the scanner keeps it
    const std::string& value = cmd.current_value();
    switch (id) {
      case opt_blob2memo:
        tk_trace(2, "\tset blob2text -> true");
        driver.set_blob_to_memo(true);
        break;
      case opt_dest:
        tk_trace(1, "parse_cmd_line - got dest %s", value.c_str());
        driver.set_destination(value);
        break;
      case opt_help:
        exit_with_message(usage_text());
      case opt_logfile:
        tk_trace(1, "parse_cmd_line - got logfile %s", value.c_str());
        driver.set_logfile(value);
        break;
      case opt_mode: {
        long mode = 0;
        const bool valid = parse_mode(value, mode);
        tk_trace(2, "\tgot mode %d", static_cast<int>(mode));
        if (!valid) exit_with_message("Invalid merge/overwrite mode");
        tk_trace(1, "udb_converter::set_mode(%d)", static_cast<int>(mode));
        driver.set_mode(static_cast<int32_t>(mode));
        break;
      }
      case opt_oraclu:
        user = value;
        break;
      case opt_oraclp:
        password_given = true;
        password = value == password_from_input ? read_password_line(stdin) : value;
        break;
      case opt_silent:
        tk_trace(1, "parse_cmd_line - silent mode is ON");
        driver.set_silent(true);
        error_handler::instance().set_silent(true);
        break;
      case opt_src:
        service = value;
        break;
      case opt_tab_def:
        tk_trace(2, "\tconvert table definitions only");
        driver.set_definitions_only(true);
        break;
      case opt_encoding:
        tk_trace(2, "\tparse_cmd_line - got encoding %s", value.c_str());
        if (value != tarnwell_encoding_auto && !dbf_encoding::from_option(value))
          exit_with_message("Invalid text encoding");
        driver.set_encoding_choice(value);
        break;
      case opt_tab_file:
        tk_trace(2, "\tparse_cmd_line - got tab_file %s", value.c_str());
        driver.set_tables(process_tab_file(value));
        break;
      default:
        break;
    }
  }
  if (cmd.unmatched_count() > 0) return false;
  if (service.empty()) exit_with_message("You should enter Oracle database name");
  if (driver.destination().empty())
    exit_with_message("You should enter path to destination DBF database");
  // One form of the path for every later step: "missing/../target" names
  // the folder the creation makes even while "missing" does not exist.
  driver.set_destination(tk_normal_path(driver.destination()));
  if (!password_given) password = take_password_variable();
  driver.set_oracle_params(service, user, password);
  wipe_secret(password);
  return true;
}

std::vector<std::string> process_tab_file(const std::string& path) {
  tk_trace(1, "process_tab_file(%s)", path.c_str());
  std::FILE* f =
      tk_is_file_exist(path.c_str(), tk_access_read) ? tk_open_stdio(path, "r") : nullptr;
  if (!f)
    exit_with_message(
        "Table names file does not exist.\nPlease verify the correct path/name was given.");
  std::vector<std::string> names;
  std::string line;
  bool more = true;
  while (more) {
    line.clear();
    int c;
    // Only the first max_name + 1 bytes can matter (the name, or the name
    // and a "\r"), so a line of any length costs no more memory than that.
    while ((c = std::getc(f)) != EOF && c != '\n')
      if (line.size() <= max_name) line.push_back(static_cast<char>(c));
    more = c != EOF;
    // A name is a C string to everything after this: it ends at a NUL byte,
    // here as well as where it is looked up and printed.
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    // Text mode elsewhere turns "\r\n" into "\n"; lists written there
    // must read the same here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > max_name) {
      // The line buffer holds 254 characters: a longer line keeps those
      // and loses the rest.
      tk_trace(2, "process_tab_file - line cut to %d characters", static_cast<int>(max_name));
      line.resize(max_name);
    }
    if (!line.empty()) names.push_back(line);
  }
  std::fclose(f);
  return names;
}

void check_dest(const std::string& path) {
  tk_trace(2, "check_dest(%s)", path.c_str());
  if (tk_is_folder(path.c_str())) {
    if (tarnwell_convertor::instance().mode() == mode_overwrite_all) {
      tk_trace(2, "Make DBF directory empty");
      dbf_database folder(path, dbf_database::flag_create);
      folder.delete_all_tables();
    }
    return;
  }
  if (tk_is_file_exist(path.c_str(), tk_access_read))
    exit_with_message("You should enter path to DBF database, not a file name");
  tk_create_folders(path.c_str());
}
