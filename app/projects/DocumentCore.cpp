#include "app/projects/DocumentCore.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <filesystem>

BOOL CDocumentCore::LoadArchiveFile(const char* path, const std::function<void(CArchive&)>& serialize)
{
    std::error_code ec;
    if (path == nullptr || !std::filesystem::is_regular_file(path, ec))
        return FALSE;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return FALSE;
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path;
        serialize(ar);
    } catch (const CArchiveException&) {
        return FALSE;
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}
