#include "wizard/destination_page.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "common/existing_destination_dialog.h"
#include "dbf/file_lookup.h"
#include "dbf/folder_database.h"
#include "engine/converter.h"
#include "gui2/controls.h"
#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "tk/exceptions.h"
#include "tk/paths.h"
#include "tk/trace_log.h"
#include "wizard/engine_services.h"
#include "wizard/wizard_ids.h"

namespace {

// The memo files that go with a table when it is deleted.
constexpr const char* memo_extensions[] = {"dbt", "fpt", "smt", "dct"};

// "1 DBF table", "3 DBF tables".
std::string count_of(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

destination_contents count_destination(const std::string& folder) {
  destination_contents found;
  const dbf_database destination(folder, dbf_database::flag_read_only);
  for (const std::string& table : destination.table_names()) {
    ++found.tables;
    const std::string stem = dbf_stem_of(destination.get_full_table_name(table));
    for (const char* ext : memo_extensions)
      found.memo_files += static_cast<int>(dbf_matching_files(folder, stem + "." + ext).size());
  }
  return found;
}

void empty_destination(const std::string& folder) {
  dbf_database destination(folder, dbf_database::flag_create);
  destination.delete_all_tables();
}

sel_file_page::sel_file_page()
    : wizard_page(dialog_destination, "Step 2 of 4", "Conversion Settings", help_destination) {
  tk_trace(1, "sel_file_page::ctor");
  auto* intro = new QLabel(
      tr("On this page you can specify path to DBF database and conversion settings."), this);
  intro->setWordWrap(true);
  auto* path = new QLineEdit(this);
  path->setObjectName(control_name(control_destination));
  path->setMinimumWidth(dialog_units(this, 190, 14).width());
  auto* path_label = new QLabel(tr("Path to &DBF database:"), this);
  path_label->setBuddy(path);
  auto* browse = new QPushButton(tr("B&rowse..."), this);
  browse->setObjectName(QLatin1String(browse_button_name));
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, &sel_file_page::on_browse);
  auto* path_row = new QHBoxLayout;
  path_row->addWidget(path, 1);
  path_row->addWidget(browse);

  auto* group = new QGroupBox(tr(" Conversion settings: "), this);
  auto* definitions = new plain_check_box(tr("&Convert table definitions only"), group);
  definitions->setObjectName(control_name(control_definitions_only));
  auto* blobs = new plain_check_box(tr("Convert BLOB to &memo"), group);
  blobs->setObjectName(control_name(control_blob_to_memo));
  // The boxes do not toggle themselves: the page does.
  connect(definitions, &QAbstractButton::clicked, this,
          [this] { invert_chbox(control_definitions_only); });
  connect(blobs, &QAbstractButton::clicked, this, [this] { invert_chbox(control_blob_to_memo); });
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(definitions);
  group_layout->addWidget(blobs);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addSpacing(dialog_units(this, 0, 4).height());
  layout->addWidget(path_label);
  layout->addLayout(path_row);
  layout->addSpacing(dialog_units(this, 0, 8).height());
  layout->addWidget(group);
  layout->addStretch();
}

void sel_file_page::on_browse() {
  tk_trace(2, "sel_file_page::on_browse");
  auto* path = control<QLineEdit>(control_destination);
  // The typed folder, or the nearest one above it that exists.
  std::filesystem::path start = path->text().trimmed().toStdString();
  std::error_code error;
  while (!start.empty() && !std::filesystem::is_directory(start, error)) {
    const std::filesystem::path parent = start.parent_path();
    start = parent == start ? std::filesystem::path() : parent;
  }
  QFileDialog dialog(this, tr("Choose the DBF database folder"),
                     start.empty() ? QDir::homePath() : QString::fromStdString(start.string()));
  dialog.setObjectName(QLatin1String(browse_dialog_name));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  path->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

bool sel_file_page::page_init() {
  tk_trace(1, "sel_file_page::page_init");
  const tarnwell_convertor& driver = tarnwell_convertor::instance();
  control<QAbstractButton>(control_blob_to_memo)->setChecked(driver.blob_to_memo());
  control<QAbstractButton>(control_definitions_only)->setChecked(driver.definitions_only());
  control<QLineEdit>(control_destination)->setText(qtext(driver.destination()));
  return true;
}

void sel_file_page::store_file_info() {
  tk_trace(1, "sel_file_page::store_file_info");
  tarnwell_convertor& driver = tarnwell_convertor::instance();
  driver.set_definitions_only(control<QAbstractButton>(control_definitions_only)->isChecked());
  driver.set_blob_to_memo(control<QAbstractButton>(control_blob_to_memo)->isChecked());
  // Spaces around the path are never meant (a folder name ending in a
  // space is made by accident): they are dropped, and the box shows it.
  auto* path = control<QLineEdit>(control_destination);
  const QString trimmed = path->text().trimmed();
  if (trimmed != path->text()) path->setText(trimmed);
  driver.set_destination(ctext(trimmed, max_text));
}

int sel_file_page::on_back() {
  store_file_info();
  return move_on;
}

int sel_file_page::on_next() {
  store_file_info();
  try {
    return check_destination();
  } catch (const tk_exception& e) {
    wizard_shell::error(friendly_message(e));
    return stay;
  }
}

int sel_file_page::check_destination() {
  tarnwell_convertor& driver = tarnwell_convertor::instance();
  if (driver.destination().empty()) {
    wizard_shell::message("You should enter path to DBF database");
    return stay;
  }
  // One form of the path for every later step (see tk_normal_path).
  const std::string folder = tk_normal_path(driver.destination());
  driver.set_destination(folder);
  if (tk_is_folder(folder)) return check_existing_folder(folder);
  if (tk_is_file_exist(folder, tk_access_read)) {
    wizard_shell::error("You should enter path to DBF database, not a file name");
    return stay;
  }
  // A mistyped path would otherwise quietly become a new folder tree.
  if (!wizard_shell::question("The folder " + folder + " does not exist. Create it?", false))
    return stay;
  try {
    tk_create_folders(folder);
  } catch (const tk_exception& e) {
    wizard_shell::error("The folder " + folder + " cannot be created:\n" + friendly_message(e));
    return stay;
  }
  return move_on;
}

int sel_file_page::check_existing_folder(const std::string& folder) {
  overwrite_dlg2 dialog(help_existing_destination,
                        "The destination database already exists. Select one of the\noptions "
                        "below. Click 'Help' button for more information.");
  if (dialog.exec() != overwrite_dlg2::result_ok) return stay;
  const int mode = dialog.mode();
  // Nothing is deleted yet: the folder is emptied when the conversion
  // starts (sel_tables_page::on_next), so Back or Cancel before then keeps
  // every table.
  if (mode == mode_overwrite_all && !confirm_emptying(folder)) return stay;
  tk_trace(1, "udb_converter::set_mode(%d)", mode);
  tarnwell_convertor::instance().set_mode(mode);
  return move_on;
}

bool sel_file_page::confirm_emptying(const std::string& folder) {
  const destination_contents found = count_destination(folder);
  if (found.tables == 0) return true;  // nothing to lose
  std::string what = count_of(found.tables, "DBF table", "DBF tables");
  if (found.memo_files > 0) what += " and " + count_of(found.memo_files, "memo file", "memo files");
  return wizard_shell::question("Overwriting the entire database deletes " + what +
                                    " in the folder\n" + folder +
                                    "\nwhen the conversion starts. Delete them?",
                                true);
}
