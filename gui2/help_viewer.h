// The wizard's help window: the HTML help file shown in a text browser,
// opened at its first topic or at a numbered topic (an anchor of the file).
//
// It is an ordinary window beside the wizard: resizable, sized and placed to
// fit the screen without covering the wizard's buttons, closed by Escape or
// its Close button, and titled with the program and the topic shown.
#pragma once

#include <QRect>
#include <QSize>
#include <QTextBrowser>
#include <QWidget>

class help_viewer : public QWidget {
  Q_OBJECT
 public:
  // The topic of the file's top (the default topic): no anchor.
  static constexpr int top_topic = 0;

  // `program_title` starts the window's title ("Tarnwell 1.1 Help - ...").
  help_viewer(QWidget* owner, const QString& program_title);

  // Shows `file`, scrolled to topic `topic` (its anchor), or to the top
  // for top_topic, and brings the window to the front.
  void show_topic(const QString& file, int topic);

  // The topic last asked for (top_topic for the file's default topic).
  int topic() const { return topic_; }
  QString file() const { return file_; }
  QTextBrowser* browser() const { return browser_; }

  // Where a help window of at most `wanted` and at least `smallest` (frame
  // included) goes on the screen area `screen` beside the wizard's frame
  // `wizard`: in the wider of the strips to its right and left, else above
  // the wizard's button row `buttons` (over the page, never the buttons).
  // Always inside `screen`.
  static QRect place_beside(const QRect& screen, const QRect& wizard, const QRect& buttons,
                            QSize wanted, QSize smallest);

 private slots:
  void restore_owner();

 private:
  // The heading of the topic shown, for the title.
  QString topic_heading() const;
  void fit_to_screen();

  QString program_title_;
  QTextBrowser* browser_;
  QString file_;
  int topic_ = top_topic;
};
