#include "ora/client_library.h"

#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "tk/paths.h"
#include "tk/system.h"

namespace {

#ifdef _WIN32
using library_handle = HMODULE;
// A bare name is looked for along the DLL search path; a path with a
// folder is loaded from there only. The program's folder comes first on
// the search path, so a client placed beside the program wins.
library_handle open_library(const std::string& name) { return LoadLibraryW(tk_to_wide(name).c_str()); }
void* find_symbol(library_handle lib, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(lib, name));
}
void close_library(library_handle lib) { FreeLibrary(lib); }
std::string last_load_error() {
  const DWORD error = GetLastError();
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string said = length ? tk_from_wide(std::wstring_view(text, length)) : std::string();
  if (text) LocalFree(text);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
  return "error " + std::to_string(error) + (said.empty() ? std::string() : " (" + said + ")");
}
const char kDefaultLibrary[] = "oci.dll";
const char* const kClientFiles[] = {kDefaultLibrary};
// Where a client installation keeps its library, below ORACLE_HOME.
const char kHomeLibraryFolder[] = "\\bin\\";
const char kHomeLibraryShown[] = "%ORACLE_HOME%\\bin";
// The program's own folder is searched before the search path, as Windows
// itself does for a DLL a program loads.
constexpr bool kOwnFolderFirst = true;
#else
using library_handle = void*;
// RTLD_LAZY: the client is large and most of its symbols are never called.
library_handle open_library(const std::string& name) { return dlopen(name.c_str(), RTLD_LAZY); }
void* find_symbol(library_handle lib, const char* name) { return dlsym(lib, name); }
void close_library(library_handle lib) { dlclose(lib); }
std::string last_load_error() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}
const char kDefaultLibrary[] = "libclntsh.so";
// The unversioned name is a link that the full client and the RPMs make;
// an Instant Client unpacked from its zip has only the versioned file.
// Newest first, so the newest client installed wins.
const char* const kClientFiles[] = {
    kDefaultLibrary,       "libclntsh.so.23.1", "libclntsh.so.21.1", "libclntsh.so.20.1",
    "libclntsh.so.19.1",   "libclntsh.so.18.1", "libclntsh.so.12.1", "libclntsh.so.11.1"};
const char kHomeLibraryFolder[] = "/lib/";
const char kHomeLibraryShown[] = "$ORACLE_HOME/lib";
// The dynamic loader never looks in the program's folder by itself: it
// comes after the library path.
constexpr bool kOwnFolderFirst = false;
#endif
const char kLibraryVariable[] = "TARNWELL_OCI_LIBRARY";

struct loaded_client {
  library_handle library;
  ora_oci functions;
};

// Loaded libraries by file name. The map only grows: function tables handed
// out stay valid for the life of the process.
std::mutex g_mutex;
std::map<std::string, std::unique_ptr<loaded_client>>& loaded() {
  static auto* clients = new std::map<std::string, std::unique_ptr<loaded_client>>;
  return *clients;
}

}  // namespace

namespace {

// A variable's value; empty when it is not set.
std::string variable(const char* name) { return tk_environment(name).value_or(std::string()); }

}  // namespace

std::string ora_client_library_name() {
  const std::string name = variable(kLibraryVariable);
  return !name.empty() ? name : std::string(kDefaultLibrary);
}

std::vector<std::string> ora_client_library_candidates() {
  std::vector<std::string> names;
  if (const std::string chosen = variable(kLibraryVariable); !chosen.empty()) names.push_back(chosen);
  const std::string own_folder = tk_module_dir();
  if (kOwnFolderFirst) {
    for (const char* file : kClientFiles) names.push_back(own_folder + file);
  }
  for (const char* file : kClientFiles) names.emplace_back(file);
  if (!kOwnFolderFirst) {
    for (const char* file : kClientFiles) names.push_back(own_folder + file);
  }
  if (const std::string home = variable("ORACLE_HOME"); !home.empty()) {
    const std::string lib = home + kHomeLibraryFolder;
    for (const char* file : kClientFiles) names.push_back(lib + file);
  }
  return names;
}

ora_oci* ora_find_client(std::string* loaded_name, std::string* detail) {
  const std::vector<std::string> names = ora_client_library_candidates();
  std::string first_reason;
  for (const std::string& name : names) {
    std::string why;
    if (ora_oci* oci = ora_load_client(name, &why)) {
      if (loaded_name) *loaded_name = name;
      return oci;
    }
    if (first_reason.empty()) first_reason = why;
  }
  if (detail) {
    std::string tried;
    const std::string chosen = variable(kLibraryVariable);
    if (!chosen.empty()) tried = chosen + " (" + kLibraryVariable + "), ";
    tried += kDefaultLibrary;
    if (std::size(kClientFiles) > 1) tried += " and its versioned names";
    const std::string home = variable("ORACLE_HOME");
    std::string home_folder = home + kHomeLibraryFolder;
    home_folder.pop_back();
    tried += " on the library path, in " + tk_module_dir() + " and in " +
             (!home.empty() ? home_folder : std::string(kHomeLibraryShown) + " (ORACLE_HOME is not set)");
    *detail = "Looked for " + tried + "; " + first_reason;
  }
  return nullptr;
}

ora_oci* ora_load_client(const std::string& file_name, std::string* why) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& clients = loaded();
  if (auto it = clients.find(file_name); it != clients.end()) return &it->second->functions;

  library_handle library = open_library(file_name);
  if (!library) {
    // The loader's text names the file itself (e.g. "libclntsh.so: cannot
    // open shared object file: No such file or directory").
    if (why) *why = last_load_error();
    return nullptr;
  }
  auto client = std::make_unique<loaded_client>();
  client->library = library;
  ora_oci& fns = client->functions;
  const char* missing = nullptr;
#define ORA_OCI_RESOLVE(name)                                            \
  if (!missing) {                                                        \
    fns.name = reinterpret_cast<name##_fn>(find_symbol(library, #name)); \
    if (!fns.name) missing = #name;                                      \
  }
  ORA_OCI_FUNCTIONS(ORA_OCI_RESOLVE)
#undef ORA_OCI_RESOLVE
  if (missing) {
    if (why) *why = file_name + " has no function " + missing;
    close_library(library);
    return nullptr;
  }
  ora_oci* result = &client->functions;
  clients.emplace(file_name, std::move(client));
  return result;
}
