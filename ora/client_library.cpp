#include "ora/client_library.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
using library_handle = HMODULE;
library_handle open_library(const std::string& name) { return LoadLibraryA(name.c_str()); }
void* find_symbol(library_handle lib, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(lib, name));
}
void close_library(library_handle lib) { FreeLibrary(lib); }
std::string last_load_error() { return "error " + std::to_string(GetLastError()); }
const char kDefaultLibrary[] = "oci.dll";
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
#endif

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

std::string ora_client_library_name() {
  const char* name = std::getenv("TARNWELL_OCI_LIBRARY");
  return name && *name ? std::string(name) : std::string(kDefaultLibrary);
}

ora_oci* ora_load_client(const std::string& file_name, std::string* why) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& clients = loaded();
  if (auto it = clients.find(file_name); it != clients.end()) return &it->second->functions;

  library_handle library = open_library(file_name);
  if (!library) {
    if (why) *why = "cannot load " + file_name + ": " + last_load_error();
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
