#include "app/model/HeaderFile.h"

#include "app/model/ModelHost.h"

namespace ostrelva {

CHeaderFile::CHeaderFile() : ::CHeaderFile(Family)
{
}

CHeaderFile::~CHeaderFile() = default;

void CHeaderFile::ReportInvalid(const char* message, bool truncated)
{
    // No host counts as not quiet.
    IModelHost* host = modelhost::Get();
    if (!host || !host->IsQuiet()) {
        ::CHeaderFile::ReportInvalid(message, truncated);
        return;
    }
    if (truncated)
        host->NoteHeaderFailure();
}

} // namespace ostrelva
