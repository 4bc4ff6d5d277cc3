#include "gui2/help_viewer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <QWizard>

#include <algorithm>

namespace {

// The window's size in average characters and lines of its font: the size
// it asks for, and the least it accepts beside the wizard.
constexpr int wanted_columns = 80;
constexpr int wanted_lines = 32;
constexpr int smallest_columns = 36;
constexpr int smallest_lines = 12;
// Room left between the wizard and the help window.
constexpr int gap = 8;

QRect inside(const QRect& area, QSize size) {
  return QRect(area.topLeft(), size.boundedTo(area.size()));
}

}  // namespace

help_viewer::help_viewer(QWidget* owner, const QString& program_title)
    : QWidget(owner, Qt::Window), program_title_(program_title) {
  setObjectName(QStringLiteral("help_viewer"));
  setWindowTitle(program_title_ + tr(" Help"));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("help_browser"));
  browser_->setOpenExternalLinks(true);
  auto* close = new QPushButton(tr("&Close"), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_);
  layout->addWidget(close, 0, Qt::AlignRight);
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
  const QString heading = topic_heading();
  setWindowTitle(program_title_ + tr(" Help") +
                 (heading.isEmpty() ? QString() : QStringLiteral(" - ") + heading));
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
  if (!isVisible()) fit_to_screen();
  show();
  raise();
  activateWindow();
}

QString help_viewer::topic_heading() const {
  const QTextDocument* doc = browser_->document();
  const QString anchor = topic_ == top_topic ? QString() : QString::number(topic_);
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const bool heading = block.blockFormat().headingLevel() > 0;
    if (anchor.isEmpty()) {
      if (heading) return block.text().trimmed();
      continue;
    }
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().anchorNames().contains(anchor)) return block.text().trimmed();
  }
  return QString();
}

void help_viewer::fit_to_screen() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* where = owner && owner->screen() ? owner->screen() : screen();
  if (!where) return;
  const QRect area = where->availableGeometry();
  const QFontMetrics metrics(font());
  const QSize wanted(metrics.averageCharWidth() * wanted_columns, metrics.lineSpacing() * wanted_lines);
  const QSize smallest(metrics.averageCharWidth() * smallest_columns,
                       metrics.lineSpacing() * smallest_lines);
  QRect wizard;
  QRect buttons;
  if (owner && owner->isVisible()) {
    wizard = owner->frameGeometry();
    // The row of the wizard's buttons: from the top of the highest one down.
    buttons = QRect(wizard.left(), wizard.bottom(), wizard.width(), 1);
    if (auto* frame = qobject_cast<QWizard*>(owner)) {
      for (QWizard::WizardButton which : {QWizard::BackButton, QWizard::NextButton,
                                          QWizard::CommitButton, QWizard::FinishButton,
                                          QWizard::CancelButton, QWizard::HelpButton}) {
        QAbstractButton* b = frame->button(which);
        if (!b || !b->isVisible()) continue;
        const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (global.top() < buttons.top()) buttons.setTop(global.top());
      }
    }
  }
  // The window's frame is not known before it is first shown: take the
  // wizard's as the measure.
  const QMargins decoration =
      owner ? QMargins(owner->geometry().left() - owner->frameGeometry().left(),
                       owner->geometry().top() - owner->frameGeometry().top(),
                       owner->frameGeometry().right() - owner->geometry().right(),
                       owner->frameGeometry().bottom() - owner->geometry().bottom())
            : QMargins();
  const QRect outer = place_beside(area, wizard, buttons, wanted.grownBy(decoration),
                                   smallest.grownBy(decoration));
  setGeometry(outer.marginsRemoved(decoration));
}

QRect help_viewer::place_beside(const QRect& screen, const QRect& wizard, const QRect& buttons,
                                QSize wanted, QSize smallest) {
  if (!wizard.isValid()) {
    QRect centred = inside(screen, wanted);
    centred.moveCenter(screen.center());
    return centred;
  }
  const int top = std::max(screen.top(), std::min(wizard.top(), screen.bottom() - wanted.height()));
  const QRect right(QPoint(wizard.right() + 1 + gap, top), screen.bottomRight());
  const QRect left(QPoint(screen.left(), top),
                   QPoint(wizard.left() - 1 - gap, screen.bottom()));
  const QRect& wider = right.width() >= left.width() ? right : left;
  if (wider.width() >= smallest.width()) {
    QRect placed = inside(wider, wanted);
    // On the left, the window sits against the wizard.
    if (&wider == &left) placed.moveRight(left.right());
    return placed;
  }
  // No room beside: above the button row, over the page and never over
  // the buttons (the strip above the wizard counts too).
  const QRect above(screen.topLeft(),
                    QPoint(screen.right(), std::min(buttons.top(), screen.bottom() + 1) - 1 - gap));
  QRect placed = inside(above, wanted);
  placed.moveLeft(std::clamp(wizard.left(), above.left(), std::max(above.left(), above.right() - placed.width() + 1)));
  return placed;
}

void help_viewer::restore_owner() {
  if (windowHandle() && parentWidget() && parentWidget()->window()->windowHandle())
    windowHandle()->setTransientParent(parentWidget()->window()->windowHandle());
}
