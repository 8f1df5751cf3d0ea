#include "app/analysis/MeasureFormat.h"

#include <string>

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
