// The identifiers the wizard's windows, controls, help topics and artwork
// carry. They are frozen: the object names made of them ("page_104",
// "dlg_101", "ctl_1014") are how the tests and the screenshot script find
// windows and controls, the help topics are anchors in tarnwell.html, and
// the artwork ids are the numbers in the resource file names.
//
// The pages' places in the frame are wizard_app's page_id (application.h);
// the shared dialogs keep their own identifiers (gui2/failure_dialogs.h,
// common/existing_destination_dialog.h).
#pragma once

// Dialog identifiers: of each page ("page_<id>") and of the connecting
// window ("dlg_<id>").
enum wizard_dialog_id : int {
  dialog_connecting = 101,
  dialog_welcome = 103,
  dialog_connect = 104,
  dialog_destination = 105,
  dialog_progress = 106,
  dialog_finish = 116,
  dialog_tables = 122,
};

// Control identifiers ("ctl_<id>"), page by page.
enum wizard_control_id : int {
  // The welcome page's title and the tables page's instruction.
  control_heading = 1337,

  // Connect page and connecting window.
  control_service = 1014,
  control_user = 1012,
  control_password = 1013,
  control_connecting_icon = 1301,
  control_connecting_cancel = 2,

  // Destination page.
  control_destination = 1003,
  control_definitions_only = 1228,
  control_blob_to_memo = 1204,

  // Tables page.
  control_available_label = 1334,
  control_selected_label = 1312,
  control_available_list = 1317,
  control_selected_list = 1318,
  control_add = 1101,
  control_add_all = 1102,
  control_remove = 1111,
  control_remove_all = 1110,
  // Tables and progress pages: the line saying no records will be copied.
  control_definitions_note = 1340,

  // Progress page.
  control_progress_status = 1323,
  control_progress_bar = 1321,

  // Finish page.
  control_finish_title = 1313,
  control_finish_result = 1314,
  control_finish_summary = 1315,  // tables converted, skipped, failed
  control_finish_folder = 1319,   // the destination as a link
  control_error_list = 1016,
};

// The line the tables and progress pages show when "Convert table
// definitions only" is on.
constexpr char definitions_only_note[] =
    "Only the table definitions will be converted: no records are copied.";

// Help topics: anchors of the help file.
enum wizard_help_topic : int {
  help_connect = 1001,
  help_destination = 1002,
  help_welcome = 1003,
  help_tables = 1005,
  help_existing_destination = 1013,
  help_connection_troubleshooting = 1017,
};

// Artwork compiled into the resources (artwork_path).
enum wizard_artwork : int {
  artwork_watermark = 311,  // first and last pages
  artwork_header = 312,     // the steps' header band
  artwork_app_icon = 501,
  artwork_connecting_first = 502,  // the connecting window's frames follow
};
// The connecting window's animation frames (artwork_connecting_first on).
constexpr int connecting_frame_count = 8;
