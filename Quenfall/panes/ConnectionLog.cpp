#include "ConnectionLog.h"

#include "QfApplication.h"
#include "TzListBox.h"
#include "Tz_dialogs.h"

namespace {

// A cause not given is the text of the exception being handled.
QString CauseOrCurrent(const QString& cause) { return cause.isNull() ? Qf_CurrentExceptionText() : cause; }

} // namespace

void TQfConnectionLog::AddLogLine(const QString& line, bool selectIt)
{
    const int index = m_list->Add(line.toStdString());
    if (selectIt)
        m_list->SetItemIndex(index);
}

void TQfConnectionLog::Clear() { m_list->Clear(); }

void TQfConnectionLog::WriteCause(const QString& message, const QString& cause)
{
    // A message that is a whole sentence has the cause as the next one.
    if (!cause.isEmpty())
        AddLogLine(message + (message.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(": ")) + cause,
                   true);
}

void TQfConnectionLog::LogFailure(const QString& message, const QString& cause)
{
    WriteCause(message, CauseOrCurrent(cause));
}

void TQfConnectionLog::ReportFailure(const QString& message, const QString& cause, bool causeInBox)
{
    const QString why = CauseOrCurrent(cause);
    WriteCause(message, why);
    Tz_ShowMessage(causeInBox && !why.isEmpty() ? message + QLatin1Char('\n') + why : message, m_parent);
}
