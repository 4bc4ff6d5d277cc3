#include "wizard/welcome_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui2/window_services.h"
#include "tk/trace_log.h"
#include "wizard/wizard_ids.h"

welcome_page::welcome_page() : wizard_page(dialog_welcome, nullptr, nullptr, help_welcome) {
  auto* title = new QLabel(tr("Welcome to the Database\nConversion Wizard\n"), this);
  title->setObjectName(control_name(control_heading));
  title->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  static const char* const lines[] = {
      "This wizard helps you to convert Oracle database",
      "into DBF format. Click 'Next' to continue.",
      nullptr,
      "WARNING: conversion productivity strongly depends",
      "on amount of available memory. It is recommended that",
      "you exit all programs before continue with the wizard.",
  };
  for (const char* line : lines) {
    if (!line) {
      layout->addSpacing(dialog_units(this, 0, 8).height());
      continue;
    }
    layout->addWidget(new QLabel(tr(line), this));
  }
  layout->addStretch();
  setMinimumSize(dialog_units(this, 317 - 115, 193 - 20));
}

bool welcome_page::page_init() {
  tk_trace(1, "welcome_page::page_init");
  set_title_font(control_heading);
  return true;
}
