#include "gui2/window_services.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include "tk/exceptions.h"

bool on_gui_thread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void require_gui_thread(const char* source, int line) {
  TK_ASSERT_AT(on_gui_thread(), source, line);
}

QString qtext(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ctext(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string ctext(const QString& text, int limit) { return ctext(text.left(limit)); }

QString control_name(int id) { return QStringLiteral("ctl_%1").arg(id); }

QSize dialog_units(const QWidget* w, int x, int y) {
  const QFontMetrics fm(w->font());
  // The average width of the Latin letters is what dialog units are based on.
  static const QString letters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const double base_x = fm.horizontalAdvance(letters) / 52.0;
  const double base_y = fm.height();
  return QSize(static_cast<int>(x * base_x / 4 + 0.5), static_cast<int>(y * base_y / 8 + 0.5));
}

// The artwork is compiled into this library; naming its resources keeps the
// linker from dropping them. (Q_INIT_RESOURCE must stand outside any
// namespace.)
static void init_artwork() { Q_INIT_RESOURCE(tarnwell); }

QString artwork_path(int id) {
  static const bool ready = (init_artwork(), true);
  (void)ready; return QStringLiteral(":/tarnwell/%1.svg").arg(id); }

QPixmap artwork_pixmap(int id, QSize size) {
  QSvgRenderer renderer(artwork_path(id));
  if (!renderer.isValid()) return QPixmap();
  const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  const qreal ratio = app ? app->devicePixelRatio() : 1.0;
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

QIcon artwork_icon(int id) {
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64, 128, 256}) {
    const QPixmap pm = artwork_pixmap(id, QSize(side, side));
    if (!pm.isNull()) icon.addPixmap(pm);
  }
  return icon;
}
