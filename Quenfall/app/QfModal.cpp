#include "QfModal.h"

#include "Tz_handler.h"

#include <QDialog>

namespace {
TzHandlerSlot<QfModalHandler> gModal([](QDialog& dialog) { return dialog.exec(); });
} // namespace

QfModalHandler Qf_SetModalHandler(QfModalHandler handler) { return gModal.Replace(std::move(handler)); }

int Qf_ExecModal(QDialog& dialog)
{
    if (!gModal.Overridden())
        return gModal(dialog);
    const int unanswered = -1;
    dialog.setResult(unanswered);
    const int result = gModal(dialog);
    // A handler that pressed a button has closed the dialog already; otherwise close
    // it now with the answer, so its close handling runs as it would for a user.
    if (dialog.result() == unanswered)
        dialog.done(result);
    return dialog.result();
}
