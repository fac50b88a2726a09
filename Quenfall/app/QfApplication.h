// The application object: title "Quenfall" and the one place where errors that a
// handler lets through are reported. No exception leaves an event handler into the
// event loop; the box offers to go on (OK) or to end the program (Cancel).
#pragma once

#include <QApplication>

#include <exception>

class QfApplication : public QApplication {
    Q_OBJECT
public:
    QfApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box for the exception in flight (call inside a catch block).
    // Returns true when the user chose to go on; on Cancel the program is ended.
    static bool HandleCurrentException();
    // Shows the error box with this text; same result.
    static bool ShowErrorBox(const QString& message);

    // While set, errors are not shown (the window is closing and ends its engine call).
    static void SetQuietErrors(bool quiet);
    // True once the user chose to end the program in the error box.
    static bool TerminateRequested();
};

// The box's text: trailing line ends dropped, a full stop added when there is none.
QString Qf_ErrorText(const QString& message);

// The text of the exception being handled (call inside a catch block); empty when it
// carries none.
QString Qf_CurrentExceptionText();
