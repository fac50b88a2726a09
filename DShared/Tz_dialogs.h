// The one way the program asks modal questions. Every message, question and input
// box goes through a replaceable handler, so tests answer them instead of a user.
#pragma once

#include <QMessageBox>
#include <QString>

#include "Tz_handler.h"

#include <functional>

class QWidget;

struct TzMessageRequest {
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title; // empty = the application's title
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};
// Returns the button pressed (Cancel/No/Escape when closed without a choice).
using TzMessageHandler = std::function<QMessageBox::StandardButton(const TzMessageRequest&)>;

struct TzInputRequest {
    QWidget* parent = nullptr;
    QString title;
    QString prompt;
    QString value; // initial text; the handler puts the answer here
};
// True when the user confirmed (OK), false on cancel.
using TzInputHandler = std::function<bool(TzInputRequest&)>;

// Install a handler; an empty one restores the real boxes. Returns the previous one.
// Tests put one in place for a scope with TzScopedHandler (Tz_handler.h).
TzMessageHandler Tz_SetMessageHandler(TzMessageHandler handler);
TzInputHandler Tz_SetInputHandler(TzInputHandler handler);

QMessageBox::StandardButton Tz_MessageBox(const TzMessageRequest& request);
// The German caption of a standard button (empty for buttons the program never shows).
QString Tz_ButtonCaption(QMessageBox::StandardButton button);
// Information box with "OK" only.
void Tz_ShowMessage(const QString& text, QWidget* parent = nullptr);
// Question with the given buttons; returns the button chosen.
QMessageBox::StandardButton Tz_Question(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// Makes a dialog at least wide enough for its whole title beside the title bar's buttons.
void Tz_FitTitle(QWidget& dialog);
// Input box: value holds the initial text and receives the answer on OK.
bool Tz_InputQuery(QWidget* parent, const QString& title, const QString& prompt, QString& value);
