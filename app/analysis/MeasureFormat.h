// CMeasureFormat: the small formatter of the measuring windows. The project
// views split output file names with it.
#pragma once

#include "platform/CString.h"

class CMeasureFormat
{
public:
    // The part of name before its last '.'; the whole name when it has none.
    static CString GetNameBeforeDot(const CString& name);
    // The part of name after its last '.'; "" when it has none.
    static CString GetNameAfterDot(const CString& name);
};
