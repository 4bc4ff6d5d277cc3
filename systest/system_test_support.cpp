#include "systest/system_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "dbf/errors.h"
#include "dbf/memo_file.h"
#include "dbf/table_file.h"

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  const std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> dbf_names(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& f : folder_entries(folder)) {
    if (f.size() > 4) {
      std::string ext = f.substr(f.size() - 4);
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext == ".dbf") names.push_back(f.substr(0, f.size() - 4));
    }
  }
  return names;
}

// Collects what opening a table reports instead of raising (a missing memo
// file), while it is registered.
class memo_reporter : public dbf_error_reporter {
 public:
  memo_reporter() { dbf_set_error_reporter(this); }
  ~memo_reporter() override { dbf_set_error_reporter(nullptr); }
  void report(const tk_exception& e, const std::string&) override {
    if (dynamic_cast<const dbf_no_memo_exception*>(&e)) missing = true;
  }
  bool missing = false;
};


}  // namespace

const sys_tools& sys_tools::get() {
  static const sys_tools tools{required_env("TARNWELLAGENT"), required_env("ORAEMU_TOOL"),
                               required_env("TARNWELL_OCI_LIBRARY"),
                               required_env("TARNWELL_SOURCE_DIR")};
  return tools;
}

// --- oracle_service ------------------------------------------------------------

oracle_service::oracle_service(const std::string& sql, std::string password)
    : password_(std::move(password)) {
  // The tool's refusal is a test failure already; the exception keeps the
  // test from going on without its service.
  if (setup_service(home(), name, user, password_, sql) != 0) throw std::runtime_error("oraemu setup failed");
  // Usable by the tests that drop root's rights.
  for (const auto& e : fs::directory_iterator(home())) chmod(e.path().c_str(), 0666);
}

std::vector<std::string> oracle_service::agent_env(const std::vector<std::string>& env) const {
  std::vector<std::string> all{"TARNWELL_OCI_LIBRARY=" + sys_tools::get().oci, "ORAEMU_HOME=" + home()};
  all.insert(all.end(), env.begin(), env.end());
  return all;
}

std::vector<std::string> oracle_service::with_logon(const std::vector<std::string>& args) const {
  std::vector<std::string> all{std::string("--src=") + name, std::string("--oraclu=") + user,
                               "--oraclp=" + password_};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

run_result oracle_service::agent(const std::vector<std::string>& args,
                                 const std::vector<std::string>& env,
                                 const std::vector<std::string>& wrapper) const {
  run_options o;
  o.env = agent_env(env);
  const std::vector<std::string> full = with_logon(args);
  if (wrapper.empty()) return run_program(sys_tools::get().agent, full, o);
  std::vector<std::string> wrapped(wrapper.begin() + 1, wrapper.end());
  wrapped.push_back(sys_tools::get().agent);
  wrapped.insert(wrapped.end(), full.begin(), full.end());
  return run_program(wrapper.front(), wrapped, o);
}

pid_t oracle_service::start_agent(const std::vector<std::string>& args,
                                  const std::vector<std::string>& env, const std::string& out_file,
                                  const std::string& err_file) const {
  run_options o;
  o.env = agent_env(env);
  return start_program(sys_tools::get().agent, with_logon(args), o, out_file, err_file);
}

std::string oracle_service::query(const std::string& sql) const {
  const run_result r = run_oraemu_tool(home(), {"query", name, user, sql});
  if (r.status != 0) throw std::runtime_error("oraemu query failed: " + r.out + r.err);
  return r.out;
}

// --- readers ---------------------------------------------------------------------

dbf_views read_with_ours(const std::string& folder) {
  dbf_views views;
  for (const std::string& name : dbf_names(folder)) {
    dbf_view& v = views[name];
    memo_reporter memo;
    try {
      dbf_recordset table(folder + "/" + name + ".dbf", dbf_recordset::open_read);
      v.opened = true;
      for (const t_ftd* f : table.schema().fields()) v.fields.push_back(f->name);
      for (table.first(); table.fetch_row(); table.next()) {
        udb_record* r = table.get_item();
        std::vector<std::string> row;
        for (std::size_t i = 0; r != nullptr && i < r->size(); ++i) row.push_back(trimmed((*r)[i].to_string()));
        v.rows.push_back(std::move(row));
      }
      v.count = static_cast<uint32_t>(v.rows.size());
    } catch (const tk_exception& e) {
      v.opened = false;
      v.error = e.message();
    }
    v.memo_missing = memo.missing;
  }
  return views;
}

dbf_views read_with_dbfread(const std::string& folder) {
  const std::string script = sys_tools::get().source + "/testing/dbfread_dump.py";
  const run_result r = run_program("/usr/bin/python3", {script, "--folder", folder});
  if (r.status != 0) throw std::runtime_error("dbfread_dump.py failed: " + r.err);
  dbf_views views;
  dbf_view* cur = nullptr;
  for (const std::string& line : lines_of(r.out)) {
    std::vector<std::string> f = split(line, '\t');
    if (f[0] == "error" && f.size() >= 3) {
      dbf_view& v = views[f[1]];
      v.error = f[2];
      cur = nullptr;
    } else if (f[0] == "table" && f.size() == 3) {
      cur = &views[f[1]];
      cur->opened = true;
      cur->count = static_cast<uint32_t>(std::stoul(f[2]));
    } else if (f[0] == "row" && cur != nullptr) {
      std::vector<std::string> row;
      for (std::size_t i = 1; i < f.size(); ++i) row.push_back(unescape(f[i]));
      cur->rows.push_back(std::move(row));
    }
  }
  return views;
}

dbf_views read_with_dbfdump(const std::string& folder) {
  dbf_views views;
  for (const std::string& name : dbf_names(folder)) {
    dbf_view& v = views[name];
    const run_result r = run_program("/usr/bin/dbfdump", {folder + "/" + name + ".dbf"});
    v.opened = r.status == 0;
    if (!v.opened) v.error = r.out + r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    // The first line names the fields.
    v.count = lines.empty() ? 0 : static_cast<uint32_t>(lines.size() - 1);
  }
  return views;
}

dest_check check_destination(const std::string& folder, int extra_allowed) {
  dest_check result{read_with_ours(folder), read_with_dbfread(folder)};
  const dbf_views& ours = result.ours;
  const dbf_views& other = result.dbfread;
  const dbf_views dump = read_with_dbfdump(folder);
  for (const auto& [name, v] : ours) {
    SCOPED_TRACE("table file " + name);
    EXPECT_TRUE(v.opened) << "our reader: " << v.error;
    EXPECT_FALSE(v.memo_missing) << "its memo file is missing";
    const auto o = other.find(name);
    if (o == other.end()) {
      ADD_FAILURE() << "dbfread did not see it";
      continue;
    }
    EXPECT_TRUE(o->second.opened) << "dbfread: " << o->second.error;
    EXPECT_GE(o->second.count, v.count) << "dbfread sees fewer records than our reader";
    EXPECT_LE(o->second.count, v.count + static_cast<uint32_t>(extra_allowed))
        << "dbfread sees records past the header's count";
    const std::size_t common = std::min(o->second.rows.size(), v.rows.size());
    for (std::size_t i = 0; i < common; ++i)
      EXPECT_EQ(o->second.rows[i], v.rows[i]) << "record " << i + 1 << " differs";
    const auto d = dump.find(name);
    if (d == dump.end()) continue;  // listed from the same folder as ours
    EXPECT_TRUE(d->second.opened) << "dbfdump: " << d->second.error;
    EXPECT_EQ(d->second.count, v.count) << "dbfdump and our reader disagree on the records";
  }
  // A memo file is only ever left with its table, or as a whole file.
  for (const std::string& f : folder_entries(folder)) {
    if (f.size() <= 4 || f.substr(f.size() - 4) != ".dbt") continue;
    SCOPED_TRACE("memo file " + f);
    try {
      old_memo_file memo(folder + "/" + f, 0);
    } catch (const tk_exception& e) {
      ADD_FAILURE() << "does not open: " << e.message();
    }
  }
  return result;
}

std::vector<std::string> folder_entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> files_under(const std::string& root) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(root, ec))
    files.push_back(fs::relative(e.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> standard_row(int id, bool with_clob) {
  std::vector<std::string> row{std::to_string(id), "n" + std::to_string(id)};
  if (with_clob) row.push_back("x" + std::string(static_cast<std::size_t>(7 * id - 1), 'y'));
  return row;
}

std::string table_sql(const std::string& table, int rows, bool with_clob) {
  std::string sql = "CREATE TABLE " + table + " (ID NUMBER(8) PRIMARY KEY, NAME VARCHAR2(40)" +
                    (with_clob ? ", NOTE CLOB" : "") + ");\n";
  for (int i = 1; i <= rows; ++i) {
    const std::string id = std::to_string(i);
    sql += "INSERT INTO " + table + " VALUES (" + id + ", 'n" + id + "'" +
           (with_clob ? ", RPAD('x', " + std::to_string(7 * i) + ", 'y')" : "") + ");\n";
  }
  return sql;
}

std::vector<std::string> reports_of(const std::string& out) {
  std::vector<std::string> reports;
  std::istringstream in(out);
  bool next = false;
  for (std::string line; std::getline(in, line);) {
    if (next) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      reports.push_back(line);
    }
    next = line == "Error:";
  }
  return reports;
}
