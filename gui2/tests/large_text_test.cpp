// The dialogs at twice the text size, what 200 % scaling does to text
// against layouts measured in pixels: every control shown whole.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/existing_destination_dialog.h"
#include "gui2/failure_dialogs.h"
#include "gui2/tests/qt_harness.h"
#include "gui2/wizard_page.h"
#include "gui2/wizard_shell.h"

namespace {

TEST(LargeText, CutControlsAreFound) {
  test_app();
  QWidget window;
  window.resize(200, 60);
  auto* squeezed = new QPushButton(QStringLiteral("A button with a long text"), &window);
  squeezed->setObjectName(QStringLiteral("squeezed"));
  squeezed->setGeometry(0, 0, 40, squeezed->sizeHint().height());
  auto* outside = new QLabel(QStringLiteral("out"), &window);
  outside->setObjectName(QStringLiteral("outside"));
  outside->setGeometry(180, 30, outside->sizeHint().width() + 30, outside->sizeHint().height());
  auto* whole = new QLabel(QStringLiteral("whole"), &window);
  whole->setGeometry(0, 30, whole->sizeHint().width(), whole->sizeHint().height());
  window.show();
  ASSERT_TRUE(wait_until([&] { return window.isVisible(); }));
  const std::vector<std::string> cut = cut_controls(&window);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].rfind("QPushButton squeezed", 0), 0u) << cut[0];
  EXPECT_EQ(cut[1].rfind("QLabel outside", 0), 0u) << cut[1];
}

TEST(LargeText, DialogsShowEveryControlWhole) {
  test_app();
  scoped_text_scale twice(2);
  // The frame the dialogs take their caption and help from.
  wizard_shell frame("Tarnwell 1.1", 501, 311, 312);
  frame.add_page(new wizard_page(103, nullptr, nullptr, 1003));
  frame.show();
  ASSERT_TRUE(wait_until([] { return wizard_shell::is_initialized(); }));
  // One at a time: each dialog is a single instance.
  const std::vector<std::function<std::unique_ptr<QDialog>()>> makers = {
      [] { return std::make_unique<dlg_error_ex>("ORA-12541: TNS:no listener"); },
      [] { return std::make_unique<dlg_error_continue>("EMP, record #3: Cannot write into file"); },
      [] {
        return std::make_unique<overwrite_dlg2>(
            1013, "The destination database already exists. Select one of the\noptions below. Click 'Help' "
                  "button for more information.");
      },
  };
  for (const auto& make : makers) {
    const std::unique_ptr<QDialog> dialog = make();
    dialog->show();
    ASSERT_TRUE(wait_until([&] { return dialog->isVisible(); }));
    pump_events(30);
    EXPECT_EQ(cut_controls(dialog.get()), std::vector<std::string>{}) << dialog->metaObject()->className();
    dialog->hide();
  }
  frame.begin_shutdown();
  frame.hide();
}

}  // namespace
