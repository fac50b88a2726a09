#include "QfModal.h"

#include <QDialog>

namespace {
QfModalHandler& Handler()
{
    static QfModalHandler handler;
    return handler;
}
} // namespace

QfModalHandler Qf_SetModalHandler(QfModalHandler handler)
{
    QfModalHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

int Qf_ExecModal(QDialog& dialog)
{
    if (Handler()) {
        const int unanswered = -1;
        dialog.setResult(unanswered);
        const int result = Handler()(dialog);
        // A handler that pressed a button has closed the dialog already; otherwise close
        // it now with the answer, so its close handling runs as it would for a user.
        if (dialog.result() == unanswered)
            dialog.done(result);
        return dialog.result();
    }
    return dialog.exec();
}
