// What a conversion run tells the program that runs it.
//
// The driver (tarnwell_convertor) calls these on the thread that runs it.
// The agent prints the four events on its console (and, on a terminal,
// follows the records of each table for its progress line); the wizard follows the
// run through conversion_progress instead, shows run_failed in its error
// box and starts its progress timer from conversion_started. Every method
// has an empty default, so a program overrides only what it uses.
#pragma once

#include <cstdint>
#include <string>

class conversion_events {
 public:
  virtual ~conversion_events() = default;

  // The start stamp has been written and the run is about to open the
  // destination. The wizard starts its 200 ms progress timer here.
  virtual void conversion_started() {}

  // The table list is final: `tables` names will be converted from the
  // Oracle service `service`.
  virtual void run_started(const std::string& /*service*/, int /*tables*/) {}

  // A listed table is not in the source (the agent checks this; the wizard
  // only lists tables the source has).
  virtual void table_missing(const std::string& /*table*/) {}

  // The table exists in the destination and `records` source records are
  // about to be copied (0 for an empty table or a definitions-only run).
  virtual void table_started(const std::string& /*table*/, int /*records*/) {}

  // The connection to Oracle was lost: the driver logs on again after
  // `wait_seconds` seconds, attempt `attempt` of `attempts`, and then
  // converts the current table again from its start.
  virtual void reconnecting(int /*attempt*/, int /*attempts*/, int /*wait_seconds*/) {}

  // Whether the program follows the copy record by record (the agent's
  // progress line on a terminal). Asked once per table before its records
  // are copied; when false, the copy makes no call per record.
  virtual bool follows_records() const { return false; }

  // `records` records of the current table have been copied (appended, or
  // reported as failed). Called for every record when follows_records().
  virtual void records_copied(int32_t /*records*/) {}

  // The run ended early: on an exception outside the toolkit family (a
  // standard exception, `message` being its text), or because the
  // connection to Oracle could not be made again (`message` names the
  // tables not converted).
  virtual void run_failed(const std::string& /*message*/) {}
};
