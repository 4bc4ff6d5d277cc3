// The settings of one conversion, gathered in one value.
//
// Each setting lives in the driver (tarnwell_convertor and its bases); this
// struct is a copy of all of them, for a program that fills or shows them in
// one go (tarnwell_convertor::settings / apply_settings). Of these, the
// driver's serialize keeps six between runs of the wizard: "blob2memo",
// "dest", "oracleh", "oraclep", "oracleu" and "tab_def".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct conversion_settings {
  std::string service;                 // Oracle service name ("oracleh")
  std::string user;                    // "oracleu"
  std::string password;                // "oraclep"
  std::string destination;             // destination folder ("dest")
  int32_t mode = 0;                    // destination_mode; not kept
  std::vector<std::string> tables;     // tables to convert; not kept
  bool definitions_only = false;       // "tab_def"
  bool blob_to_memo = false;           // "blob2memo"; collected and kept only
  std::string encoding = "auto";       // "encoding": auto, utf-8 or a code page's number
  bool silent = false;                 // agent only; not kept
  std::string log_file;                // agent only; not kept
};
