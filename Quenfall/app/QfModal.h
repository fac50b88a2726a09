// The one way the program's own dialogs are shown modally. Tests install a handler
// that answers the dialog (ticks boxes, presses a button) instead of a user.
#pragma once

#include <functional>

class QDialog;

// Gets the dialog ready to show; returns its result (QDialog::Accepted or Rejected).
using QfModalHandler = std::function<int(QDialog& dialog)>;

// An empty handler restores the real exec(). Returns the previous handler. Tests put
// one in place for a scope with TzScopedHandler (Tz_handler.h).
QfModalHandler Qf_SetModalHandler(QfModalHandler handler);
int Qf_ExecModal(QDialog& dialog);
