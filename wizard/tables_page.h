// Step 3: the tables to convert, picked from the source's list.
//
// Two sorted lists: the available tables and the chosen ones; four buttons,
// a double click and Enter move names between them. Next makes the chosen
// names, in the order of their list, the driver's table list, and starts
// the conversion: in the mode "overwrite the entire database" the folder is
// emptied then.
//
// For schemas of hundreds of tables: a filter line above the available list
// shows only the names that contain its text (in any case), and "Add all"
// then adds what it shows; several entries can be selected at once in
// either list and added or removed together.
#pragma once

#include <string>
#include <vector>

#include "gui2/wizard_page.h"

class QLineEdit;
class QListWidget;

class sel_tables_page : public wizard_page {
  Q_OBJECT
 public:
  sel_tables_page();

  bool page_init() override;
  int on_next() override;

  // Both lists from the page's names: all available, none chosen.
  void fill_lists();
  void move_to_selected(int index);
  void move_to_available(int index);
  // The chosen names into the page's list; false keeps the page.
  bool store_selection();

  QListWidget* available() const { return available_; }
  QListWidget* selected() const { return selected_; }
  // The object name of the filter line.
  static constexpr char filter_name[] = "available_filter";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void on_add();
  void on_add_all();
  void on_delete();
  void on_del_all();
  // Hides the available entries that do not contain the filter's text.
  void apply_filter();

 private:
  std::vector<std::string> names_;
  QLineEdit* filter_;
  QListWidget* available_;
  QListWidget* selected_;
};
