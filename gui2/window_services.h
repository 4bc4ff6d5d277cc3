// Small services every window of the wizard shares: which thread may touch
// widgets, handing work to that thread, 8-bit text at the Qt boundary,
// object names that carry a control's identifier, dialog units, and the
// SVG artwork rendered to pixmaps.
#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPixmap>
#include <QString>
#include <QThread>

#include <exception>
#include <optional>
#include <string>
#include <type_traits>

class QWidget;

// True on the thread that owns the application object. Without an
// application object every thread counts as the GUI thread.
bool on_gui_thread();

// Widgets may only be made on the GUI thread; anything else is an internal
// error of `source` at `line`.
void require_gui_thread(const char* source, int line);

// Runs fn on the GUI thread and waits for its answer; runs it at once when
// called there. An exception fn throws is rethrown to the caller. The GUI
// thread must not be waiting for the caller meanwhile.
template <class F>
auto run_on_gui_thread(F&& fn) -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  if (on_gui_thread()) return fn();
  std::exception_ptr failure;
  if constexpr (std::is_void_v<R>) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          try {
            fn();
          } catch (...) {
            failure = std::current_exception();
          }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<R> result;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          try {
            result.emplace(fn());
          } catch (...) {
            failure = std::current_exception();
          }
        },
        Qt::BlockingQueuedConnection);
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }
}

// Texts travel through the core as 8-bit bytes in the system code page.
QString qtext(const std::string& text);
std::string ctext(const QString& text);
// At most `limit` characters of a control's text, as the core's bytes.
std::string ctext(const QString& text, int limit);

// The object name of the control with this identifier ("ctl_1014"); tests
// and the pages find controls by it.
QString control_name(int id);

// A size in dialog units of w's font: a quarter of the average character
// width across, an eighth of the line height down.
QSize dialog_units(const QWidget* w, int x, int y);

// Artwork compiled into the resources as ":/tarnwell/<id>.svg".
QString artwork_path(int id);
// The image drawn at `size` device-independent pixels, sharp on the
// primary screen. A null pixmap when the artwork is missing.
QPixmap artwork_pixmap(int id, QSize size);
// The image as an icon with the usual icon sizes.
QIcon artwork_icon(int id);
