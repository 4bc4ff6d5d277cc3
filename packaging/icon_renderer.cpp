// Renders the program's SVG icon as a square PNG of one size, for the
// desktop's icon theme, which wants bitmaps beside the scalable icon.
//
//   icon_renderer ICON.svg OUTPUT.png SIZE
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kArguments = 4;
constexpr int kSmallest = 8;
constexpr int kLargest = 1024;

}  // namespace

int main(int argc, char** argv) {
  if (argc != kArguments) {
    std::fprintf(stderr, "usage: icon_renderer ICON.svg OUTPUT.png SIZE\n");
    return EXIT_FAILURE;
  }
  const int size = std::atoi(argv[3]);
  if (size < kSmallest || size > kLargest) {
    std::fprintf(stderr, "icon_renderer: size %s out of range\n", argv[3]);
    return EXIT_FAILURE;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "icon_renderer: cannot read %s\n", argv[1]);
    return EXIT_FAILURE;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  painter.end();
  if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "icon_renderer: cannot write %s\n", argv[2]);
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
