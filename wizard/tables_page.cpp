#include "wizard/tables_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/converter.h"
#include "gui2/controls.h"
#include "gui2/window_services.h"
#include "gui2/wizard_shell.h"
#include "tk/trace_log.h"
#include "tk/exceptions.h"
#include "wizard/destination_page.h"
#include "wizard/engine_services.h"
#include "wizard/wizard_ids.h"

namespace {

// A table name in a list: shown as text, kept as the source's bytes, and
// ordered without regard to case (equal names then by case, so the order
// never depends on insertion).
class table_item : public QListWidgetItem {
 public:
  // The tooltip shows names too long for the list's width in full.
  explicit table_item(const std::string& name) : QListWidgetItem(qtext(name)), name_(name) {
    setToolTip(text());
  }
  table_item(const table_item& other) = default;

  const std::string& name() const { return name_; }

  bool operator<(const QListWidgetItem& other) const override {
    const int order = text().compare(other.text(), Qt::CaseInsensitive);
    return order != 0 ? order < 0 : text() < other.text();
  }
  QListWidgetItem* clone() const override { return new table_item(*this); }

 private:
  std::string name_;
};

std::string name_of(const QListWidgetItem* item) {
  return static_cast<const table_item*>(item)->name();
}

QListWidget* make_list(QWidget* parent, int id) {
  auto* list = new QListWidget(parent);
  list->setObjectName(control_name(id));
  // Shift and Ctrl pick several entries; a plain click still picks one.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSortingEnabled(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setMinimumSize(dialog_units(parent, 95, 90));
  list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Which of the two lists Enter and the arrows act on must be visible.
  list->setStyleSheet(QStringLiteral("QListWidget:focus { border: 2px solid palette(highlight); }"));
  return list;
}

// Selects the shown entry at `row` or the first shown one after it, else
// the last shown one before it (entries hidden by the filter are passed
// over). Answers false when the list shows no entry.
bool select_near(QListWidget* list, int row) {
  for (int r = row; r < list->count(); ++r)
    if (!list->item(r)->isHidden()) {
      list->setCurrentRow(r);
      return true;
    }
  for (int r = std::min(row, list->count()) - 1; r >= 0; --r)
    if (!list->item(r)->isHidden()) {
      list->setCurrentRow(r);
      return true;
    }
  return false;
}

// The selected entries' rows, from the last to the first, so taking each
// out leaves the rows of the others as they were. Without a selection, the
// current entry (outlined only, as after the focus came by Tab) is the one
// the keyboard means.
std::vector<int> selected_rows_from_last(const QListWidget* list) {
  std::vector<int> rows;
  for (const QListWidgetItem* item : list->selectedItems()) rows.push_back(list->row(item));
  const QListWidgetItem* current = list->currentItem();
  if (rows.empty() && current && !current->isHidden()) rows.push_back(list->row(current));
  std::sort(rows.rbegin(), rows.rend());
  return rows;
}

}  // namespace

sel_tables_page::sel_tables_page()
    : wizard_page(dialog_tables, "Step 3 of 4", "Select tables to convert", help_tables) {
  auto* instruction = new QLabel(this);
  instruction->setObjectName(control_name(control_heading));
  instruction->setWordWrap(true);
  auto* available_label = new QLabel(this);
  available_label->setObjectName(control_name(control_available_label));
  auto* selected_label = new QLabel(this);
  selected_label->setObjectName(control_name(control_selected_label));
  available_ = make_list(this, control_available_list);
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QLatin1String(filter_name));
  filter_->setPlaceholderText(tr("Filter"));
  filter_->setClearButtonEnabled(true);
  connect(filter_, &QLineEdit::textChanged, this, &sel_tables_page::apply_filter);
  selected_ = make_list(this, control_selected_list);
  available_label->setBuddy(available_);
  selected_label->setBuddy(selected_);

  struct button_def {
    int id;
    const char* text;
    void (sel_tables_page::*slot)();
  };
  const button_def defs[] = {
      {control_add, "A&dd >", &sel_tables_page::on_add},
      {control_add_all, "Add a&ll >", &sel_tables_page::on_add_all},
      {control_remove, "< &Remove", &sel_tables_page::on_delete},
      {control_remove_all, "< Re&move all", &sel_tables_page::on_del_all},
  };
  auto* buttons = new QVBoxLayout;
  for (const button_def& d : defs) {
    // The accelerators act at once, every time they are pressed, and leave
    // the focus in the list.
    auto* button = new instant_push_button(tr(d.text), this);
    button->setObjectName(control_name(d.id));
    button->setAutoDefault(false);
    button->setMinimumWidth(dialog_units(this, 55, 15).width());
    connect(button, &QPushButton::clicked, this, d.slot);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  // A double click or Enter in a list moves its selected entries to the
  // other list (see eventFilter).
  connect(available_, &QListWidget::itemDoubleClicked, this, &sel_tables_page::on_add);
  connect(selected_, &QListWidget::itemDoubleClicked, this, &sel_tables_page::on_delete);
  available_->installEventFilter(this);
  selected_->installEventFilter(this);

  auto* definitions_note = new QLabel(tr(definitions_only_note), this);
  definitions_note->setObjectName(control_name(control_definitions_note));
  definitions_note->setWordWrap(true);

  auto* grid = new QGridLayout;
  grid->addWidget(available_label, 0, 0);
  grid->addWidget(selected_label, 0, 2);
  grid->addWidget(filter_, 1, 0);
  grid->addWidget(available_, 2, 0);
  grid->addLayout(buttons, 2, 1);
  grid->addWidget(selected_, 1, 2, 2, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(instruction);
  layout->addLayout(grid, 1);
  layout->addWidget(definitions_note);
  // Next starts the conversion: the wizard cannot come back here.
  setCommitPage(true);
}

bool sel_tables_page::page_init() {
  control<QLabel>(control_heading)->setText(
      tr("Choose the Oracle tables that you want to convert into DBF format."));
  control<QLabel>(control_available_label)->setText(tr("&Available tables:"));
  control<QLabel>(control_selected_label)->setText(tr("&Selected tables:"));
  control<QLabel>(control_definitions_note)
      ->setVisible(tarnwell_convertor::instance().definitions_only());
  names_.clear();
  tarnwell_convertor::instance().get_all_tables(names_);
  fill_lists();
  return true;
}

void sel_tables_page::fill_lists() {
  available_->clear();
  selected_->clear();
  filter_->clear();
  for (const std::string& name : names_) available_->addItem(new table_item(name));
  if (available_->count() > 0) available_->setCurrentRow(0);
}

void sel_tables_page::apply_filter() {
  const QString text = filter_->text();
  for (int row = 0; row < available_->count(); ++row) {
    QListWidgetItem* item = available_->item(row);
    const bool hidden = !item->text().contains(text, Qt::CaseInsensitive);
    item->setHidden(hidden);
    // What the user cannot see is not added.
    if (hidden) item->setSelected(false);
  }
  QListWidgetItem* current = available_->currentItem();
  if (!current || current->isHidden()) select_near(available_, 0);
}

void sel_tables_page::move_to_selected(int index) {
  QListWidgetItem* item = available_->takeItem(index);
  if (!item) return;
  selected_->addItem(item);
}

void sel_tables_page::move_to_available(int index) {
  QListWidgetItem* item = selected_->takeItem(index);
  if (!item) return;
  available_->addItem(item);
}

void sel_tables_page::on_add() {
  tk_trace(2, "sel_tables_page::on_add");
  const std::vector<int> rows = selected_rows_from_last(available_);
  if (rows.empty()) return;
  for (int row : rows) move_to_selected(row);
  if (!select_near(available_, rows.back())) {
    selected_->setFocus();
    selected_->setCurrentRow(0);
  }
}

void sel_tables_page::on_add_all() {
  tk_trace(2, "sel_tables_page::on_add_all");
  // Only what the filter shows.
  bool moved = false;
  for (int row = available_->count() - 1; row >= 0; --row) {
    if (available_->item(row)->isHidden()) continue;
    move_to_selected(row);
    moved = true;
  }
  selected_->setFocus();
  if (moved) selected_->setCurrentRow(0);
}

void sel_tables_page::on_delete() {
  tk_trace(2, "sel_tables_page::on_delete");
  const std::vector<int> rows = selected_rows_from_last(selected_);
  if (rows.empty()) return;
  for (int row : rows) move_to_available(row);
  apply_filter();
  if (!select_near(selected_, rows.back())) {
    available_->setFocus();
    select_near(available_, 0);
  }
}

void sel_tables_page::on_del_all() {
  tk_trace(2, "sel_tables_page::on_del_all");
  while (selected_->count() > 0) move_to_available(0);
  apply_filter();
  available_->setFocus();
  select_near(available_, 0);
}

bool sel_tables_page::store_selection() {
  if (available_->count() > 0 && selected_->count() == 0 &&
      !wizard_shell::question("There are no tables selected. Continue anyway?", true))
    return false;
  names_.clear();
  for (int row = 0; row < selected_->count(); ++row) names_.push_back(name_of(selected_->item(row)));
  return true;
}

int sel_tables_page::on_next() {
  if (!store_selection()) return stay;
  tarnwell_convertor& driver = tarnwell_convertor::instance();
  // Next starts the conversion: only now does "overwrite the entire
  // database" (confirmed on the settings page) empty the folder.
  if (driver.mode() == mode_overwrite_all) {
    try {
      empty_destination(driver.destination());
    } catch (const tk_exception& e) {
      wizard_shell::error(friendly_message(e));
      return stay;
    }
  }
  driver.set_tables(names_);
  return move_on;
}

bool sel_tables_page::eventFilter(QObject* watched, QEvent* event) {
  auto* list = qobject_cast<QListWidget*>(watched);
  if (!list || (list != available_ && list != selected_)) return wizard_page::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter in a list moves entries; it does not mean Next.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (list == available_)
        on_add();
      else
        on_delete();
      return true;
    }
  } else if (event->type() == QEvent::FocusIn && list->count() > 0 &&
             list->selectedItems().isEmpty()) {
    // The focused list's current entry is also its selected one, so what
    // is outlined is what the buttons move.
    select_near(list, list->currentRow() < 0 ? 0 : list->currentRow());
    if (QListWidgetItem* item = list->currentItem()) item->setSelected(true);
  }
  return wizard_page::eventFilter(watched, event);
}
