// The main program's file signature header: the shared library's 208-byte
// header with the family fixed to "USB". The program's documents and
// settings files use this one.
//
// While the program is quiet (started for automation; the model host says
// so, ModelHost.h), a refused header shows no message box:
// CheckAndShowMessage just returns false, and a header that comes short
// while loading is also noted with the host (the application object's
// header-failure flag) so that the caller can report it in its own way.
//
// The class keeps the library's name inside the program's namespace, so
// both exist in one process.
#pragma once

#include "common/HeaderFile.h"

namespace ostrelva {

class CHeaderFile : public ::CHeaderFile
{
public:
    // The family of every file of the suite.
    static constexpr const char* Family = "USB";

    CHeaderFile();
    CHeaderFile(const CHeaderFile& other) = default;
    CHeaderFile& operator=(const CHeaderFile& other) = default;
    ~CHeaderFile() override;

protected:
    void ReportInvalid(const char* message, bool truncated) override;
};

// A header that reports nothing itself: for readers that refuse a file in
// their own way (a settings file kept aside, a project's data blocks left
// as they were).
class CQuietHeaderFile : public CHeaderFile
{
protected:
    void ReportInvalid(const char*, bool) override {}
};

} // namespace ostrelva
