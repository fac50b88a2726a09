// The connection log as the panes write it: lines appended to the log list, and the
// one way a failure keeps its cause in the log before its box is shown.
#pragma once

#include <QString>

class QWidget;
class TzListBox;

class TQfConnectionLog {
public:
    // list is the log; boxes of failures open over parent.
    TQfConnectionLog(TzListBox* list, QWidget* parent) : m_list(list), m_parent(parent) {}

    // Appends one line; selectIt makes it the current line.
    void AddLogLine(const QString& line, bool selectIt);
    void Clear();

    // Writes "message: cause" (after a full stop: "message. cause") when there is a cause. Without a given cause it is the
    // text of the exception being handled (call inside a catch block then).
    void LogFailure(const QString& message, const QString& cause = QString());
    // LogFailure, then the box: message alone (a box whose text is fixed), or with the
    // cause on its next line when causeInBox.
    void ReportFailure(const QString& message, const QString& cause = QString(), bool causeInBox = false);

private:
    void WriteCause(const QString& message, const QString& cause);

    TzListBox* m_list;
    QWidget* m_parent;
};
