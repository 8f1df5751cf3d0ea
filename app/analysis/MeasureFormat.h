// CMeasureFormat: the small text formatters of the measuring windows:
// times, electrical values with a decimal prefix, the inrush charge's
// compliance text and file-name parts. No operation reads or changes the
// object's state, so most are static. Numbers are written with a point
// whatever the locale.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>

class CMeasureFormat
{
public:
    CMeasureFormat() = default;
    virtual ~CMeasureFormat() = default;

    // A time in nanoseconds as "us", "ms" or "s", with as many decimals as
    // the resolution (also in nanoseconds) can tell apart.
    static CString FormatTime(int64_t time, int64_t resolution);
    // The value scaled into the range of a decimal prefix; prefix 0 none,
    // 1 milli, 2 micro, 3 nano, 4 pico. A magnitude exactly at a bound
    // takes the smaller prefix (1.0 becomes 1000 milli).
    static double ScaleToPrefix(double value, int& prefix);
    // "%.3f", the prefix (" ", " m", " u", " n", " p") and the unit:
    // 0.0123 A gives "12.300 mA".
    CString FormatValue(double value, const CString& unit) const;
    // The inrush charge (coulombs) judged against the limits of the limit
    // set (0 or 1: the usual limits; 2 to 4: the waiver limit alone; any
    // other set counts as 0). TRUE when it complies, with an empty text or
    // the supply-voltage remark; FALSE with the maximum named, and "Waver
    // Granted" while the charge stays within the waiver limit.
    static BOOL GetInrushCompliance(int limitSet, double charge, CString& text);
    // The name of the document's file without folder and extension; ""
    // when the file cannot be opened for reading.
    static CString GetDocumentName(const CString& pathName);

    // The part of name before its last '.'; the whole name when it has none.
    static CString RemoveExtension(const CString& name) { return GetNameBeforeDot(name); }
    // The part of name after its last '.'; "" when it has none.
    static CString GetExtension(const CString& name) { return GetNameAfterDot(name); }
    static CString GetNameBeforeDot(const CString& name);
    static CString GetNameAfterDot(const CString& name);

    static constexpr const char* kTextSupplyDependent = "Compliance depends on supply voltage and probe accuracy";
    static constexpr const char* kTextWaiver = "Waver Granted";
};
