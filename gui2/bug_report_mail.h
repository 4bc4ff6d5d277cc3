// The bug report of the internal-error dialog: one mail to the maker's
// support address, sent without asking the user anything.
#pragma once

#include <string>

// The support address: the setting "support" of the wizard's settings, or
// support@norvane.example.
std::string bug_report_address();

// The mail as it is handed to the mail system: headers (recipient, subject
// "Bug report on <title>", the local date), an empty line, the message.
std::string bug_report_mail(const std::string& title, const std::string& message,
                            const std::string& address);

// Sends the report through the system's "sendmail -t" when one is installed
// (searched on PATH, then in /usr/sbin and /usr/lib); without one nothing
// happens. The user is not told either way.
void send_bug_report(const std::string& title, const std::string& message);
