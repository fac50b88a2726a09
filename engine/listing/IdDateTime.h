// Date-times as the engine keeps them: days since 30 December 1899 as a double,
// the fraction being the time of day. Values are local time unless a name says UTC.
#pragma once

#include <functional>
#include <string>

using TDateTime = double;

// Valid dates are years 1..9999. The Try forms answer false instead of throwing.
bool IdTryEncodeDate(int year, int month, int day, TDateTime& out);
bool IdTryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
// Throw EIdConvertError for an impossible date or time.
TDateTime IdEncodeDate(int year, int month, int day);
TDateTime IdEncodeTime(int hour, int minute, int second, int msec);

struct TIdDateTimeParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
// Rounds to the millisecond first, so 10:20:00.999 stays 10:20:00.999.
TIdDateTimeParts IdDecodeDateTime(TDateTime value);
bool IdIsLeapYear(int year);
int IdDaysInMonth(int year, int month);
// Whole days of the value (the date part).
TDateTime IdDateOf(TDateTime value);

// Seconds since 1970-01-01 00:00 UTC and back; no time zone applied.
TDateTime IdUnixToDateTime(long long seconds);
long long IdDateTimeToUnix(TDateTime value);

// Time zone conversions at the given moment (daylight saving is taken into account).
TDateTime IdUTCToLocal(TDateTime utc);
TDateTime IdLocalToUTC(TDateTime local);

// "Now" for every rule that needs it (year inference, two-digit years). Parsers never
// read the system clock directly, so tests can pin the moment with IdSetNowFunction.
using TIdNowFunction = std::function<TDateTime()>;
TDateTime IdNow();
// An empty function restores the system clock.
void IdSetNowFunction(TIdNowFunction fn);
// The system's current local time, ignoring any function set above.
TDateTime IdSystemNow();

// Pins "now" to a fixed local time for the lifetime of the object (tests, the parse tool).
class TIdFixedNow {
public:
    explicit TIdFixedNow(TDateTime now);
    ~TIdFixedNow();
    TIdFixedNow(const TIdFixedNow&) = delete;
    TIdFixedNow& operator=(const TIdFixedNow&) = delete;
};

// "YYYY-MM-DD hh:mm:ss.zzz"
std::string IdFormatDateTime(TDateTime value);
// The same text appended to out.
void IdAppendDateTime(std::string& out, TDateTime value);
// Reads "YYYY-MM-DD hh:mm:ss" (seconds optional); false when it is not a valid moment.
bool IdTryParseDateTime(const std::string& text, TDateTime& out);
