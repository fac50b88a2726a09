/*
 * Converts between calendar fields, text, Unix seconds and TDateTime, a count of days whose
 * fraction is the time of day. Encoding and decoding go through the two civil-day helpers, and
 * local-time conversions go through LocalOffsetAt, which keeps a cache per thread. The current
 * time comes from IdNow, which a replaceable function guarded by a mutex can override.
 */
#include "IdDateTime.h"

#include "IdFTPListErrors.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

constexpr double kMSecPerDay = 86400000.0;
constexpr long long kUnixEpochDays = 25569; // 1970-01-01 as a day number

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Counts years from March, so the leap day falls at the end. For 1970-01-01 y becomes 1969,
    // doe 135080, and the result 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d)
{
    // Moves day 0 to 0000-03-01, the start of a 400-year era of 146097 days, to undo
    // DaysFromCivil.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March as 0, so 10 and 11 are January and February, which belong to the next
    // calendar year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

std::mutex gNowMutex;
TIdNowFunction gNowFunction;

// Offset of local time from UTC, in days, at the given UTC moment, asked of the C library.
double SystemOffsetAt(long long unixSeconds)
{
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // A moment the C library cannot convert is treated as having no offset.
    if (!localtime_r(&t, &tm))
        return 0;
    return static_cast<double>(tm.tm_gmtoff) / 86400.0;
}

// The same, remembered per UTC hour: a listing converts the times of many files, mostly
// of few hours. An hour whose first and last second have the same offset has that offset
// throughout (no zone switches there and back within an hour); an hour with a switch is
// asked second by second.
double LocalOffsetAt(long long unixSeconds)
{
    struct Hour {
        long long hour = 0;
        double offset = 0;
        bool known = false, mixed = false;
    };
    constexpr size_t kHours = 1024;
    // One cache per thread needs no lock.
    thread_local std::vector<Hour> cache;
    thread_local long zoneSeconds = 0;
    thread_local const char* zoneName = nullptr;
    // A new time zone (tzset) makes every remembered hour stale.
    if (cache.empty() || zoneSeconds != ::timezone || zoneName != ::tzname[0]) {
        cache.assign(kHours, Hour());
        zoneSeconds = ::timezone;
        zoneName = ::tzname[0];
    }
    // Rounds down before 1970 too: second -1 belongs to hour -1, while plain division would put it
    // in hour 0.
    const long long hour = unixSeconds >= 0 ? unixSeconds / 3600 : (unixSeconds - 3599) / 3600;
    // Hours 1024 apart share a slot, so the stored hour must match before the entry is used. A
    // negative hour wraps to a large unsigned value and still maps to one fixed slot.
    Hour& h = cache[static_cast<size_t>(hour) % kHours];
    if (!h.known || h.hour != hour) {
        const double first = SystemOffsetAt(hour * 3600);
        h = Hour{hour, first, true, SystemOffsetAt(hour * 3600 + 3599) != first};
    }
    return h.mixed ? SystemOffsetAt(unixSeconds) : h.offset;
}

} // namespace

bool IdIsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int IdDaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IdIsLeapYear(year) ? 29 : days[month - 1];
}

bool IdTryEncodeDate(int year, int month, int day, TDateTime& out)
{
    // The day is checked against its own month, so 1900-02-29 is refused: 1900 is not a leap year.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > IdDaysInMonth(year, month))
        return false;
    out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                              kUnixEpochDays);
    return true;
}

bool IdTryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // Gives a fraction of a day: 06:00 is 21600000 ms, or 0.25. Hour 24 and second 60 have already
    // been refused.
    out = ((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + msec) / kMSecPerDay;
    return true;
}

TDateTime IdEncodeDate(int year, int month, int day)
{
    TDateTime result;
    if (!IdTryEncodeDate(year, month, day, result))
        throw EIdConvertError("Invalid argument to date encode");
    return result;
}

TDateTime IdEncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result;
    if (!IdTryEncodeTime(hour, minute, second, msec, result))
        throw EIdConvertError("Invalid argument to time encode");
    return result;
}

TIdDateTimeParts IdDecodeDateTime(TDateTime value)
{
    TIdDateTimeParts p;
    if (!std::isfinite(value))
        return p;
    // Rounding to whole milliseconds before splitting lets a value just short of midnight carry
    // into the next day instead of showing a wrong field.
    const long long ms = std::llround(value * kMSecPerDay);
    long long days = ms / 86400000;
    long long rest = ms % 86400000;
    // Keeps the time of day counting forward for negative values: -0.25 gives rest 64800000 and
    // day -1, which is 18:00 on 1899-12-29.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    CivilFromDays(days - kUnixEpochDays, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(rest / 3600000);
    p.Minute = static_cast<int>(rest / 60000 % 60);
    p.Second = static_cast<int>(rest / 1000 % 60);
    p.MSec = static_cast<int>(rest % 1000);
    return p;
}

// Rounds down rather than toward zero, matching how IdDecodeDateTime splits negative values.
TDateTime IdDateOf(TDateTime value) { return std::floor(value); }

TDateTime IdUnixToDateTime(long long seconds)
{
    return static_cast<double>(seconds) / 86400.0 + static_cast<double>(kUnixEpochDays);
}

long long IdDateTimeToUnix(TDateTime value)
{
    // A second is not an exact binary fraction of a day, so cutting off instead of rounding could
    // lose one.
    return std::llround((value - static_cast<double>(kUnixEpochDays)) * 86400.0);
}

TDateTime IdUTCToLocal(TDateTime utc) { return utc + LocalOffsetAt(IdDateTimeToUnix(utc)); }

TDateTime IdLocalToUTC(TDateTime local)
{
    // The offset at the local moment read as UTC is right except within a switch hour.
    const double guess = local - LocalOffsetAt(IdDateTimeToUnix(local));
    // Looks the offset up again at the guessed UTC moment. With a change from +1 to +2 at 01:00
    // UTC, local 01:30 first gets +2 and the guess 23:30; the offset there is +1, giving the right
    // 00:30.
    return local - LocalOffsetAt(IdDateTimeToUnix(guess));
}

TDateTime IdSystemNow()
{
    std::timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const double utc = IdUnixToDateTime(ts.tv_sec) + ts.tv_nsec / 1e6 / kMSecPerDay;
    return utc + LocalOffsetAt(ts.tv_sec);
}

TDateTime IdNow()
{
    std::lock_guard<std::mutex> lock(gNowMutex);
    // The replacement runs while the mutex is held, so it must not call IdNow or IdSetNowFunction
    // itself.
    return gNowFunction ? gNowFunction() : IdSystemNow();
}

void IdSetNowFunction(TIdNowFunction fn)
{
    std::lock_guard<std::mutex> lock(gNowMutex);
    gNowFunction = std::move(fn);
}

TIdFixedNow::TIdFixedNow(TDateTime now)
{
    IdSetNowFunction([now] { return now; });
}

// Returns to the system clock, not to a function set earlier, so the end of a nested instance also
// ends the outer one's fixed time.
TIdFixedNow::~TIdFixedNow() { IdSetNowFunction({}); }

void IdAppendDateTime(std::string& out, TDateTime value)
{
    const TIdDateTimeParts p = IdDecodeDateTime(value);
    const auto in = [](int v, int max) { return v >= 0 && v <= max; };
    if (in(p.Year, 9999) && in(p.Month, 99) && in(p.Day, 99) && in(p.Hour, 99) && in(p.Minute, 99) &&
        in(p.Second, 99) && in(p.MSec, 999)) {
        // Listings print this once per item: digits by hand cost a fraction of snprintf.
        char text[] = "0000-00-00 00:00:00.000";
        // end is the index of a field's last digit, and digits are written from right to left:
        // month 7 with end 6 puts '7' at 6 and '0' at 5.
        const auto put = [&text](size_t end, int v, int digits) {
            for (int i = 0; i < digits; ++i, v /= 10)
                text[end - static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
        };
        put(3, p.Year, 4);
        put(6, p.Month, 2);
        put(9, p.Day, 2);
        put(12, p.Hour, 2);
        put(15, p.Minute, 2);
        put(18, p.Second, 2);
        put(22, p.MSec, 3);
        out.append(text, sizeof text - 1);
        return;
    }
    // Reached when a field does not fit the fixed layout, such as a year above 9999 or below 0.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second, p.MSec);
    out += buf;
}

std::string IdFormatDateTime(TDateTime value)
{
    std::string out;
    IdAppendDateTime(out, value);
    return out;
}

bool IdTryParseDateTime(const std::string& text, TDateTime& out)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed);
    // Without seconds the first scan stops before %n and leaves consumed at 0, so a shorter
    // pattern is scanned to measure the length.
    if (n == 5) {
        s = 0;
        std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%n", &y, &mo, &d, &h, &mi, &consumed);
    } else if (n != 6) {
        return false;
    }
    // Refuses anything left over: "2024-03-05 14:30:" has 17 characters, but only 16 are consumed.
    if (static_cast<size_t>(consumed) != text.size())
        return false;
    TDateTime date, time;
    if (!IdTryEncodeDate(y, mo, d, date) || !IdTryEncodeTime(h, mi, s, 0, time))
        return false;
    out = date + time;
    return true;
}
