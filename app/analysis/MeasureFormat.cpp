/*
 * Turns measured numbers and file paths into display text. Numbers are first given a unit and a
 * count of decimals, then written by fixed(), whose std::to_chars ignores the locale. The inrush
 * judgement walks a charge up through rising limits and returns a verdict with its text. Nothing
 * is kept between calls, so they may come in any order.
 */
#include "app/analysis/MeasureFormat.h"

#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// value with `decimals` digits after a point, whatever the locale.
std::string fixed(double value, int decimals)
{
    // Room for the longest double in fixed notation: 309 digits, a sign, a point and the few
    // decimals asked for here.
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    // std::to_chars writes no terminating null, so the end comes from result.ptr.
    return std::string(buffer, result.ptr);
}

bool multipleOf(int64_t r, int64_t n)
{
    return r % n == 0;
}

} // namespace

CString CMeasureFormat::FormatTime(int64_t t, int64_t r)
{
    const double value = static_cast<double>(t);
    if (t < 1000)
        return CString(fixed(value * 0.001, 3) + "us");
    if (t < 1000000)
        return CString(fixed(value * 0.001, multipleOf(r, 1000) ? 0 : 3) + "us");
    if (t < 1000000000) {
        // Decimals follow the resolution, not the time: 250000000 ns at a resolution of 250000000
        // ns is a whole number of milliseconds and gives "250ms".
        const int decimals = !multipleOf(r, 1000) ? 6 : !multipleOf(r, 1000000) ? 3 : 0;
        return CString(fixed(value * 1e-6, decimals) + "ms");
    }
    const int decimals = !multipleOf(r, 1000) ? 9 : !multipleOf(r, 1000000) ? 6 : !multipleOf(r, 1000000000) ? 3 : 0;
    return CString(fixed(value * 1e-9, decimals) + "s");
}

double CMeasureFormat::ScaleToPrefix(double value, int& prefix)
{
    const double a = std::fabs(value);
    if (a > 1.0) {
        prefix = 0;
        return value;
    }
    if (a > 0.001) {
        prefix = 1;
        return value * 1000.0;
    }
    if (a > 1e-6) {
        prefix = 2;
        return value * 1e6;
    }
    if (a > 1e-9) {
        prefix = 3;
        return value * 1e9;
    }
    // Zero passes every bound above and ends here, so FormatValue shows 0 A as "0.000 pA".
    prefix = 4;
    return value * 1e12;
}

CString CMeasureFormat::FormatValue(double value, const CString& unit) const
{
    static const char* const kPrefixes[] = {" ", " m", " u", " n", " p"};
    int prefix = 0;
    const double scaled = ScaleToPrefix(value, prefix);
    return CString(fixed(scaled, 3) + kPrefixes[prefix] + unit.str());
}

BOOL CMeasureFormat::GetInrushCompliance(int limitSet, double charge, CString& text)
{
    const bool waiverOnly = limitSet >= 2 && limitSet <= 4;
    const double first = waiverOnly ? 0.0 : 4.268e-5;
    const double second = waiverOnly ? 0.0 : 5.0925e-5;
    const double waiver = waiverOnly ? 5.0e-5 : 2.0e-4;
    if (charge <= first) {
        text = "";
        return TRUE;
    }
    // For set 0, a charge of 4.5e-5 lies above 4.268e-5 but not above 5.0925e-5, so it complies
    // with the supply remark.
    if (charge <= second) {
        text = kTextSupplyDependent;
        return TRUE;
    }
    std::string message = "Absolute measured maximum is " + fixed(first * 1e6, 6) + " guC.";
    if (charge <= waiver)
        message += kTextWaiver;
    text = CString(std::move(message));
    return FALSE;
}

CString CMeasureFormat::GetDocumentName(const CString& pathName)
{
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the descriptor only
    // proves the file can be read.
    const int fd = ::open(pathName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return CString();
    ::close(fd);
    const std::string& path = pathName.str();
    const size_t slash = path.find_last_of('/');
    // The folder goes first, or a dot in a folder name could be taken for the extension's:
    // "/a.b/run.1.x" gives "run.1".
    return RemoveExtension(CString(slash == std::string::npos ? path : path.substr(slash + 1)));
}

CString CMeasureFormat::GetNameBeforeDot(const CString& name)
{
    const size_t dot = name.str().rfind('.');
    return dot == std::string::npos ? name : CString(name.str().substr(0, dot));
}

CString CMeasureFormat::GetNameAfterDot(const CString& name)
{
    const size_t dot = name.str().rfind('.');
    return dot == std::string::npos ? CString() : CString(name.str().substr(dot + 1));
}
