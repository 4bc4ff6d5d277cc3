#include "testing/libraries.h"

#ifdef _WIN32
#include <windows.h>

#include "tk/system.h"
#else
#include <dlfcn.h>
#endif

#ifdef _WIN32

void* load_library(const std::string& path) {
  return reinterpret_cast<void*>(LoadLibraryW(tk_to_wide(path).c_str()));
}

void* library_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string library_error() { return "error " + std::to_string(GetLastError()); }

#else

// RTLD_LOCAL: the library's symbols stay its own, as when the agent loads it.
void* load_library(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* library_symbol(void* library, const char* name) { return dlsym(library, name); }

std::string library_error() {
  const char* text = dlerror();
  return text ? text : "unknown error";
}

#endif
