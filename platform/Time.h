// CTime and CTimeSpan: calendar times in whole seconds since 1 January 1970
// (UTC), shown in local time.
//
// The archive form of both is the 32-bit number of seconds that the suite's
// files have always held.
#pragma once

#include "platform/CString.h"

#include <ctime>

class CArchive;

class CTimeSpan
{
public:
    CTimeSpan() = default;
    CTimeSpan(LONGLONG seconds) : m_span(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((static_cast<LONGLONG>(days) * 24 + hours) * 60 + minutes) * 60 + seconds)
    {
    }

    LONGLONG GetDays() const { return m_span / (24 * 3600); }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_span; }
    int GetSeconds() const { return static_cast<int>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    LONGLONG GetTimeSpan() const { return m_span; }

    // "%D" days, "%H" hours (00-23), "%M" minutes, "%S" seconds, "%%" a
    // percent sign; other characters are copied.
    CString Format(const char* format) const;

    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_span + o.m_span); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_span - o.m_span); }
    CTimeSpan& operator+=(CTimeSpan o)
    {
        m_span += o.m_span;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan o)
    {
        m_span -= o.m_span;
        return *this;
    }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    LONGLONG m_span = 0;
};

class CTime
{
public:
    CTime() = default;
    CTime(std::time_t t) : m_time(static_cast<LONGLONG>(t)) {}
    // A local date and time; dst -1 lets the system decide.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);

    static CTime GetCurrentTime();

    std::time_t GetTime() const { return static_cast<std::time_t>(m_time); }
    // The broken-down local or UTC time; false for a time the system cannot
    // represent.
    bool GetLocalTm(std::tm& out) const;
    bool GetGmtTm(std::tm& out) const;

    int GetYear() const;
    int GetMonth() const;      // 1-12
    int GetDay() const;        // 1-31
    int GetHour() const;       // 0-23
    int GetMinute() const;     // 0-59
    int GetSecond() const;     // 0-59
    int GetDayOfWeek() const;  // 1 Sunday .. 7 Saturday

    // strftime formatting in local time (FormatGmt: UTC). A '#' flag after
    // '%' drops leading zeros, as the stored formats expect.
    CString Format(const char* format) const;
    CString FormatGmt(const char* format) const;

    CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    CTime operator+(CTimeSpan s) const { return CTime(static_cast<std::time_t>(m_time + s.GetTimeSpan())); }
    CTime operator-(CTimeSpan s) const { return CTime(static_cast<std::time_t>(m_time - s.GetTimeSpan())); }
    CTime& operator+=(CTimeSpan s)
    {
        m_time += s.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan s)
    {
        m_time -= s.GetTimeSpan();
        return *this;
    }
    auto operator<=>(const CTime&) const = default;

private:
    int field(int std::tm::*member) const;

    LONGLONG m_time = 0;
};

CArchive& operator<<(CArchive& ar, CTime t);
CArchive& operator>>(CArchive& ar, CTime& t);
CArchive& operator<<(CArchive& ar, CTimeSpan s);
CArchive& operator>>(CArchive& ar, CTimeSpan& s);
