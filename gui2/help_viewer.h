// The wizard's help window: the HTML help file shown in a text browser,
// opened at its first topic or at a numbered topic (an anchor of the file).
#pragma once

#include <QTextBrowser>
#include <QWidget>

class help_viewer : public QWidget {
  Q_OBJECT
 public:
  // The topic of the file's top (the default topic): no anchor.
  static constexpr int top_topic = 0;

  explicit help_viewer(QWidget* owner);

  // Shows `file`, scrolled to topic `topic` (its anchor), or to the top
  // for top_topic, and brings the window to the front.
  void show_topic(const QString& file, int topic);

  // The topic last asked for (top_topic for the file's default topic).
  int topic() const { return topic_; }
  QString file() const { return file_; }
  QTextBrowser* browser() const { return browser_; }

 private slots:
  void restore_owner();

 private:
  QTextBrowser* browser_;
  QString file_;
  int topic_ = top_topic;
};
