/*
 * Turns times and spans into text, calendar fields and archive values. Every calendar field and
 * text of a CTime goes through a broken-down std::tm, made in local time or in UTC, and a failed
 * conversion gives empty text or a zero field. CTimeSpan needs no calendar and formats its own
 * parts.
 */
#include "platform/Time.h"

#include "platform/Archive.h"

#include <string>

namespace {

// Rewrites the '#' flag (drop leading zeros) to the form strftime knows.
std::string translateTimeFormat(const char* format)
{
    // "%#d" becomes "%-d", the C library's flag for no padding.
    std::string out;
    for (const char* p = format; *p; ++p) {
        out += *p;
        if (*p == '%' && p[1] == '#') {
            out += '-';
            ++p;
        } else if (*p == '%' && p[1] == '%') {
            // Both signs of "%%" are taken together. Otherwise the second sign in "%%#d" would be
            // read as the start of a flag.
            out += '%';
            ++p;
        }
    }
    return out;
}

CString formatTm(const std::tm& tm, const char* format)
{
    if (!format || !*format)
        return CString();
    std::string f = translateTimeFormat(format);
    std::string out(128, '\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        // strftime answers 0 when the text does not fit, and also when it is empty. The buffer
        // therefore doubles from 128 to at most 16384 bytes over the eight attempts, and then the
        // result is empty.
        size_t n = std::strftime(out.data(), out.size(), f.c_str(), &tm);
        if (n > 0 || out.size() > 4096 * 4) {
            out.resize(n);
            return CString(out);
        }
        out.resize(out.size() * 2);
    }
    return CString();
}

} // namespace

CString CTimeSpan::Format(const char* format) const
{
    CString out;
    if (!format)
        return out;
    for (const char* p = format; *p; ++p) {
        // A percent sign that ends the format is copied as it stands.
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        // Each part is what the larger units leave over: 90061 seconds give D 1, H 01, M 01 and S
        // 01. A format without "%D" thus loses whole days.
        switch (*++p) {
        case 'D': out.AppendFormat("%lld", static_cast<long long>(GetDays())); break;
        case 'H': out.AppendFormat("%02d", GetHours()); break;
        case 'M': out.AppendFormat("%02d", GetMinutes()); break;
        case 'S': out.AppendFormat("%02d", GetSeconds()); break;
        case '%': out += '%'; break;
        default:
            out += '%';
            out += *p;
            break;
        }
    }
    return out;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = dst;
    std::time_t t = std::mktime(&tm);
    // A date that mktime cannot convert becomes time 0.
    m_time = t == static_cast<std::time_t>(-1) ? 0 : static_cast<LONGLONG>(t);
}

CTime CTime::GetCurrentTime()
{
    return CTime(std::time(nullptr));
}

bool CTime::GetLocalTm(std::tm& out) const
{
    std::time_t t = GetTime();
    return localtime_r(&t, &out) != nullptr;
}

bool CTime::GetGmtTm(std::tm& out) const
{
    std::time_t t = GetTime();
    return gmtime_r(&t, &out) != nullptr;
}

int CTime::field(int std::tm::*member) const
{
    std::tm tm{};
    if (!GetLocalTm(tm))
        return 0;
    // After a failed conversion the callers still add their offsets to the 0, so GetYear answers
    // 1900 and GetMonth 1.
    return tm.*member;
}

int CTime::GetYear() const { return field(&std::tm::tm_year) + 1900; }
int CTime::GetMonth() const { return field(&std::tm::tm_mon) + 1; }
int CTime::GetDay() const { return field(&std::tm::tm_mday); }
int CTime::GetHour() const { return field(&std::tm::tm_hour); }
int CTime::GetMinute() const { return field(&std::tm::tm_min); }
int CTime::GetSecond() const { return field(&std::tm::tm_sec); }
int CTime::GetDayOfWeek() const { return field(&std::tm::tm_wday) + 1; }

CString CTime::Format(const char* format) const
{
    std::tm tm{};
    if (!GetLocalTm(tm))
        return CString();
    return formatTm(tm, format);
}

CString CTime::FormatGmt(const char* format) const
{
    std::tm tm{};
    if (!GetGmtTm(tm))
        return CString();
    return formatTm(tm, format);
}

CArchive& operator<<(CArchive& ar, CTime t)
{
    // Only the low 32 bits are written, and they are read back unsigned.
    return ar << static_cast<DWORD>(t.GetTime());
}

CArchive& operator>>(CArchive& ar, CTime& t)
{
    DWORD v = 0;
    ar >> v;
    t = CTime(static_cast<std::time_t>(v));
    return ar;
}

CArchive& operator<<(CArchive& ar, CTimeSpan s)
{
    // Spans are stored signed, so negative ones keep their sign.
    return ar << static_cast<LONG>(s.GetTimeSpan());
}

CArchive& operator>>(CArchive& ar, CTimeSpan& s)
{
    LONG v = 0;
    ar >> v;
    s = CTimeSpan(static_cast<LONGLONG>(v));
    return ar;
}
