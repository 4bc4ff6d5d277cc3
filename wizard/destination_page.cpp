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
  driver.set_destination(ctext(control<QLineEdit>(control_destination)->text(), max_text));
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
  if (tk_is_folder(folder)) {
    overwrite_dlg2 dialog(help_existing_destination,
                          "The destination database already exists. Select one of the\noptions "
                          "below. Click 'Help' button for more information.");
    if (dialog.exec() != overwrite_dlg2::result_ok) return stay;
    const int mode = dialog.mode();
    if (mode == mode_overwrite_all) {
      // From here on the tables are gone, whatever the user does next.
      dbf_database destination(folder, dbf_database::flag_create);
      destination.delete_all_tables();
    }
    tk_trace(1, "udb_converter::set_mode(%d)", mode);
    driver.set_mode(mode);
    return move_on;
  }
  if (tk_is_file_exist(folder, tk_access_read)) {
    wizard_shell::error("You should enter path to DBF database, not a file name");
    return stay;
  }
  tk_create_folders(folder);
  return move_on;
}
