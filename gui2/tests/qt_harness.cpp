#include "gui2/tests/qt_harness.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "gui2/window_services.h"

QApplication& test_app() {
  static int argc = 1;
  static char name[] = "tarnwell_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Tarnwell"));
    return a;
  }();
  return *app;
}

std::vector<std::string> cut_controls(QWidget* window) {
  std::vector<std::string> cut;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() ||
        !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)))
      continue;
    const auto* label = qobject_cast<QLabel*>(w);
    // A wrapping label needs its height for its width; an edit box scrolls
    // its text; everything else needs its whole size hint.
    QSize need(0, 0);
    if (label && label->wordWrap())
      need = QSize(0, w->heightForWidth(w->width()));
    else if (!qobject_cast<QLineEdit*>(w))
      need = w->sizeHint();
    const QRect in_window(w->mapTo(window, QPoint(0, 0)), w->size());
    if (w->width() < need.width() || w->height() < need.height() || !window->rect().contains(in_window))
      cut.push_back(std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " '" +
                    (label ? label->text() : QString()).left(30).toStdString() + "': " +
                    std::to_string(w->width()) + "x" + std::to_string(w->height()) + " at " +
                    std::to_string(in_window.x()) + "," + std::to_string(in_window.y()) + ", needs " +
                    std::to_string(need.width()) + "x" + std::to_string(need.height()) + " in " +
                    std::to_string(window->width()) + "x" + std::to_string(window->height()));
  }
  return cut;
}

scoped_text_scale::scoped_text_scale(double factor) : normal_(QApplication::font()) {
  QFont large = normal_;
  large.setPointSizeF(normal_.pointSizeF() * factor);
  QApplication::setFont(large);
}

scoped_text_scale::~scoped_text_scale() { QApplication::setFont(normal_); }

bool wait_until(const std::function<bool()>& pred, int timeout_ms) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > timeout_ms) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

void pump_events(int ms) { QTest::qWait(ms); }

QAbstractButton* button_of(QWidget* w, int id) {
  return w->findChild<QAbstractButton*>(control_name(id));
}

void click(QAbstractButton* button) {
  if (!button) return;
  // A check box or radio button reacts to clicks on its indicator and
  // label only, which sit at its left end.
  if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
  else
    QTest::mouseClick(button, Qt::LeftButton);
}

void click(QWidget* w, int id) { click(button_of(w, id)); }

modal_script::modal_script() : timer_(new QTimer) {
  timer_->setInterval(15);
  QObject::connect(timer_, &QTimer::timeout, [this] { poll(); });
  timer_->start();
}

modal_script::~modal_script() { delete timer_; }

modal_script& modal_script::then(action act) {
  steps_.push_back(std::move(act));
  return *this;
}

modal_script& modal_script::ignore(const QString& object_name) {
  ignore_.push_back(object_name);
  return *this;
}

bool modal_script::wait_done(int timeout_ms) {
  return wait_until([this] { return steps_.empty(); }, timeout_ms);
}

bool modal_script::all_on_gui_thread() const {
  for (const seen& s : seen_)
    if (!s.on_gui_thread) return false;
  return true;
}

void modal_script::poll() {
  if (steps_.empty()) return;
  QWidget* top = QApplication::activeModalWidget();
  if (!top || !top->isVisible()) return;
  for (const QPointer<QWidget>& done : handled_)
    if (done == top) return;
  handled_.emplace_back(top);
  for (const QString& name : ignore_) {
    if (top->objectName() == name) {
      ignored_seen_.push_back(name);
      return;
    }
  }
  seen s;
  s.class_name = QString::fromLatin1(top->metaObject()->className());
  s.object_name = top->objectName();
  s.title = top->windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(top))
    s.text = box->text();
  else if (auto* label = top->findChild<QLabel*>(control_name(1320)))
    s.text = label->text();
  s.on_gui_thread = top->thread() == QCoreApplication::instance()->thread();
  seen_.push_back(s);
  action act = std::move(steps_.front());
  steps_.erase(steps_.begin());
  // Answer from a fresh event, not from inside this timer's handler, so a
  // nested modal loop opened by the answer does not stall the poll.
  QTimer::singleShot(0, top, [act, top] { act(top); });
}

modal_script::action press_button(int id) {
  return [id](QWidget* w) { click(w, id); };
}

modal_script::action press_standard(int standard_button) {
  return [standard_button](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return;
    click(box->button(static_cast<QMessageBox::StandardButton>(standard_button)));
  };
}

modal_script::action press_key(int key) {
  return [key](QWidget* w) { QTest::keyClick(w, static_cast<Qt::Key>(key)); };
}

modal_script::action look_only() {
  return [](QWidget*) {};
}
