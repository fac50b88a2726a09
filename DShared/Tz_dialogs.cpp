/*
 * Sends modal messages and text prompts through two replaceable slots, whose real functions show
 * Qt boxes with German button captions. The helpers for notices and questions only fill in a
 * request and pass it to the same message slot, so a replacement sees those too. On a platform
 * without a visible screen the real functions write the text to stderr and return a declining
 * answer where one is offered, without waiting.
 */
#include "Tz_dialogs.h"

#include "Tz_handler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>

#include <cstdio>

namespace {

// Nobody can see or answer a box on the offscreen platform; waiting for it would hang.
bool Headless()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen") ||
           QGuiApplication::platformName() == QLatin1String("minimal");
}

QString Title(const QString& title) { return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title; }

QMessageBox::StandardButton RealMessageBox(const TzMessageRequest& r)
{
    // Messages separate paragraphs with CR; the widget breaks lines only at LF.
    QString text = r.text;
    // CR LF is replaced first so that a pair becomes one line break; replacing single CRs first
    // would turn it into two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (Headless()) {
        std::fprintf(stderr, "[message box not shown] %s\n", qPrintable(text));
        // Answer as if the box had been closed: never a silent "yes".
        for (QMessageBox::StandardButton b :
             {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Ignore, QMessageBox::Ok})
            if (r.buttons.testFlag(b))
                return b;
        // Reached when none of the five was offered, for example with Retry alone, so callers can
        // receive Cancel without having asked for it.
        return QMessageBox::Cancel;
    }
    QMessageBox box(r.icon, Title(r.title), text, r.buttons, r.parent);
    // The program speaks German whatever the desktop's language: so do its buttons.
    for (QAbstractButton* b : box.buttons())
        if (const QString caption = Tz_ButtonCaption(box.standardButton(b)); !caption.isEmpty())
            b->setText(caption);
    // With NoButton the choice of default is left to Qt.
    if (r.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(r.defaultButton);
    int result = box.exec();
    return static_cast<QMessageBox::StandardButton>(result);
}

bool RealInput(TzInputRequest& r)
{
    if (Headless()) {
        std::fprintf(stderr, "[input box not shown] %s\n", qPrintable(r.prompt));
        // The request's value stays as it was, as it does when the user cancels.
        return false;
    }
    QInputDialog dlg(r.parent);
    dlg.setWindowTitle(Title(r.title));
    dlg.setLabelText(r.prompt);
    dlg.setTextValue(r.value);
    // Has to follow setWindowTitle, because the width is measured from the title.
    Tz_FitTitle(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    r.value = dlg.textValue();
    return true;
}

TzHandlerSlot<TzMessageHandler> gMessages(RealMessageBox);
TzHandlerSlot<TzInputHandler> gInputs(RealInput);

} // namespace

TzMessageHandler Tz_SetMessageHandler(TzMessageHandler handler) { return gMessages.Replace(std::move(handler)); }

void Tz_FitTitle(QWidget& dialog)
{
    // The title bar also holds the window manager's icon and buttons; a box with a short
    // prompt would otherwise cut its title ("Neues...Server").
    const int wanted = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 140;
    if (dialog.minimumWidth() < wanted)
        dialog.setMinimumWidth(wanted);
    // A dialog whose layout sets its size (an input box) is widened through its field.
    if (auto* field = dialog.findChild<QLineEdit*>(); field && field->minimumWidth() < wanted - 40)
        field->setMinimumWidth(wanted - 40);
}

TzInputHandler Tz_SetInputHandler(TzInputHandler handler) { return gInputs.Replace(std::move(handler)); }

QString Tz_ButtonCaption(QMessageBox::StandardButton button)
{
    // The "&" marks the shortcut letter: "Ja, &alle" takes A and "N&ein, keine" takes E, which
    // keeps them apart from the J and N of the plain answers.
    switch (button) {
    case QMessageBox::Ok:
        return QStringLiteral("OK");
    case QMessageBox::Cancel:
        return QStringLiteral("Abbrechen");
    case QMessageBox::Yes:
        return QStringLiteral("&Ja");
    case QMessageBox::No:
        return QStringLiteral("&Nein");
    case QMessageBox::YesToAll:
        return QStringLiteral("Ja, &alle");
    case QMessageBox::NoToAll:
        return QStringLiteral("N&ein, keine");
    case QMessageBox::Abort:
        return QStringLiteral("Ab&brechen");
    case QMessageBox::Retry:
        return QStringLiteral("&Wiederholen");
    case QMessageBox::Ignore:
        return QStringLiteral("&Ignorieren");
    case QMessageBox::Close:
        return QStringLiteral("&Schließen");
    case QMessageBox::Save:
        return QStringLiteral("&Speichern");
    case QMessageBox::Discard:
        return QStringLiteral("&Verwerfen");
    case QMessageBox::Help:
        return QStringLiteral("&Hilfe");
    // The empty result tells RealMessageBox to keep the button's existing text.
    default:
        return {};
    }
}

QMessageBox::StandardButton Tz_MessageBox(const TzMessageRequest& request) { return gMessages(request); }

void Tz_ShowMessage(const QString& text, QWidget* parent)
{
    // The title stays empty, so the real box shows the application's display name. The answer is
    // dropped, since OK is the only button.
    TzMessageRequest r;
    r.parent = parent;
    r.icon = QMessageBox::NoIcon;
    r.text = text;
    r.buttons = QMessageBox::Ok;
    r.defaultButton = QMessageBox::Ok;
    Tz_MessageBox(r);
}

QMessageBox::StandardButton Tz_Question(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    TzMessageRequest r;
    r.parent = parent;
    r.icon = QMessageBox::Question;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return Tz_MessageBox(r);
}

bool Tz_InputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value)
{
    // The handler works on a copy of value. Even a replacement that changes the text and then
    // returns false leaves the caller's string untouched.
    TzInputRequest r{parent, title, prompt, value};
    const bool ok = gInputs(r);
    if (ok)
        value = r.value;
    return ok;
}
