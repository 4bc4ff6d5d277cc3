#include "gui2/help_viewer.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

help_viewer::help_viewer(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("help_viewer"));
  setWindowTitle(tr("Help"));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("help_browser"));
  browser_->setOpenExternalLinks(true);
  auto* close = new QPushButton(tr("&Close"), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(640, 520);
}

void help_viewer::show_topic(const QString& file, int topic) {
  file_ = file;
  topic_ = topic;
  QUrl url = QUrl::fromLocalFile(file);
  if (topic != top_topic) url.setFragment(QString::number(topic));
  // Asking again for the page already shown scrolls back to its topic.
  if (browser_->source() == url) {
    if (topic != top_topic)
      browser_->scrollToAnchor(url.fragment());
    else
      browser_->verticalScrollBar()->setValue(0);
  } else {
    browser_->setSource(url);
  }
  // A dialog running modally (the existing-destination dialog) would block
  // this window; hanging it on that dialog keeps it usable while both are
  // open.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != window() && modal != parentWidget() && modal->windowHandle()) {
    winId();
    if (windowHandle()) windowHandle()->setTransientParent(modal->windowHandle());
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      connect(dialog, &QDialog::finished, this, &help_viewer::restore_owner, Qt::UniqueConnection);
  }
  show();
  raise();
  activateWindow();
}

void help_viewer::restore_owner() {
  if (windowHandle() && parentWidget() && parentWidget()->window()->windowHandle())
    windowHandle()->setTransientParent(parentWidget()->window()->windowHandle());
}
