// Loading a shared library by path for the tests that call one directly
// (the OCI stand-in's own tests): dlopen on Linux, LoadLibraryW on Windows.
#pragma once

#include <string>

// The loaded library, or null; library_error() says why.
void* load_library(const std::string& path);
// The address of an exported function, or null.
void* library_symbol(void* library, const char* name);
// The system's reason for the last failed load.
std::string library_error();
