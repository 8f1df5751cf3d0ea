#include "app/model/DataBlockList.h"

#include "app/model/HeaderFile.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <filesystem>

CDataBlockList::~CDataBlockList() = default;

CDataBlockList& CDataBlockList::operator=(const CDataBlockList& other)
{
    if (this == &other)
        return *this;
    std::vector<std::unique_ptr<CDataBlock>> copies;
    copies.reserve(other.m_blocks.size());
    for (const auto& block : other.m_blocks)
        copies.push_back(std::make_unique<CDataBlock>(*block));
    m_blocks = std::move(copies);
    return *this;
}

void CDataBlockList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwVersion << static_cast<DWORD>(m_blocks.size());
        for (const auto& block : m_blocks)
            block->Serialize(ar);
        return;
    }
    DWORD version = 0;
    DWORD count = 0;
    ar >> version >> count;
    // The smallest block: format word, bit count, an empty name.
    ar.RequireRemaining(count, 4 + 4 + 1);
    std::vector<std::unique_ptr<CDataBlock>> blocks;
    for (DWORD i = 0; i < count; ++i) {
        auto block = std::make_unique<CDataBlock>();
        block->Serialize(ar);
        blocks.push_back(std::move(block));
    }
    m_dwVersion = version;
    m_blocks = std::move(blocks);
}

void CDataBlockList::SerializeFile(CArchive& ar)
{
    ostrelva::CQuietHeaderFile header;
    if (ar.IsStoring()) {
        header.Initialize(kFileType, kFileVersion);
        header.Serialize(ar);
    } else if (!header.Serialize(ar) || !header.Check(kFileType, kFileVersion)) {
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    }
    Serialize(ar);
}

BOOL CDataBlockList::readFile(const char* path, bool report)
{
    const auto cannotLoad = [&] {
        if (report) {
            CString message;
            message.Format("Could not load the following DataBloack file:\r\n%s", path ? path : "");
            AfxMessageBox(message, MB_OK | MB_ICONERROR);
        }
        return FALSE;
    };
    // The path may come from a project file: only a plain file is opened,
    // never a pipe or a device that would keep the reader waiting.
    std::error_code ec;
    CFile file;
    if (!path || !*path || !std::filesystem::is_regular_file(path, ec) ||
        !file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return cannotLoad();
    try {
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path;
        // The header says itself why it is refused, unless quiet.
        ostrelva::CHeaderFile shown;
        ostrelva::CQuietHeaderFile quiet;
        ostrelva::CHeaderFile& header = report ? shown : quiet;
        if (!header.Serialize(ar) || !header.CheckAndShowMessage(kFileType, kFileVersion))
            return FALSE;
        Serialize(ar);
    } catch (const CArchiveException&) {
        return cannotLoad();
    } catch (const CFileException&) {
        return cannotLoad();
    }
    return TRUE;
}

BOOL CDataBlockList::ReadFile(const char* path)
{
    return readFile(path, false);
}

BOOL CDataBlockList::LoadFile(const char* path)
{
    return readFile(path, true);
}

CDataBlock* CDataBlockList::GetAt(int i) const
{
    if (i < 0 || i >= GetSize())
        return nullptr;
    return m_blocks[static_cast<size_t>(i)].get();
}

CString CDataBlockList::GetBlockName(int i) const
{
    const CDataBlock* block = GetAt(i);
    return block ? block->GetName() : CString();
}

void CDataBlockList::AddEmpty(int n)
{
    for (int i = 0; i < n; ++i)
        m_blocks.push_back(std::make_unique<CDataBlock>());
}

void CDataBlockList::RemoveAll()
{
    m_blocks.clear();
}
