/*
 * Keeps an ordered set of separately allocated blocks and moves it to and from archives, files and
 * text. Loading runs from readFile or SerializeFile through the signature header to Serialize,
 * which gathers the new blocks aside and puts them in place last, so a failure on the way leaves
 * the old ones standing. Access by index goes through GetAt, whose nullptr for a bad index becomes
 * an empty result, a failure value or no action in its callers. A pointer from GetAt survives the
 * adding of other blocks, but not the removal of its own block or a reload.
 */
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
    // The copies are complete before the own blocks go, so an allocation that throws halfway
    // leaves this list as it was. m_dwVersion is not copied.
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
    // Version and count wait in locals: when a later block throws, neither m_dwVersion nor
    // m_blocks may have changed.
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
    // The exit for failures that have shown no message yet; it yields FALSE so that each caller
    // can return it directly.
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
    // Declared outside the try block so that the file outlives the archive reading through it.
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
        // A refused header returns plain FALSE instead of cannotLoad(), else the user would get
        // two messages for one failure.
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
    // The sign is tested before the cast, which would turn -1 into a huge index. PasteIntoLast
    // counts on this: for an empty list it asks for block -1.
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

CString CDataBlockList::GetBlockHex(int i) const
{
    const CDataBlock* block = GetAt(i);
    return block ? block->GetHexString() : CString();
}

int CDataBlockList::AddNew()
{
    auto block = std::make_unique<CDataBlock>();
    block->SetName(MakeUniqueName(CString()));
    m_blocks.push_back(std::move(block));
    return GetSize() - 1;
}

BOOL CDataBlockList::RemoveAt(int i)
{
    if (i < 0 || i >= GetSize())
        return FALSE;
    // Later blocks move down by one: after RemoveAt(1) the former block 2 is block 1. Indices held
    // elsewhere are not adjusted here.
    m_blocks.erase(m_blocks.begin() + i);
    return TRUE;
}

int CDataBlockList::MarkDeleted(int i, DWORD bytePos, DWORD byteCount)
{
    CDataBlock* block = GetAt(i);
    if (!block || block->GetBitLength() == 0)
        return -1;
    // The result is 1 even when bytePos lies beyond the bits and nothing gets marked.
    block->MarkDeleted(bytePos, byteCount);
    return 1;
}

CString CDataBlockList::MakeUniqueName(const CString& base) const
{
    static const char* const kDefault = "DataBlock";
    CString stem = base;
    stem.Trim();
    if (stem.IsEmpty())
        stem = kDefault;
    const auto taken = [this](const CString& name) {
        for (const auto& block : m_blocks)
            if (block->GetName().CompareNoCase(name.c_str()) == 0)
                return true;
        return false;
    };
    // The default name is numbered from 1, any other from 2 once taken.
    const bool numberedFromOne = stem == kDefault;
    CString candidate = stem;
    int counter = 1;
    // With "DataBlock" the first pass leaves counter at 1 and tries "DataBlock [1]"; if that is
    // taken, the next tries "DataBlock [2]". With a taken "abc" the first pass already raises
    // counter, giving "abc [2]".
    while (taken(candidate) || candidate == kDefault) {
        if (!(numberedFromOne && candidate == kDefault))
            ++counter;
        candidate.Format("%s [%d]", stem.c_str(), counter);
    }
    return candidate;
}

BOOL CDataBlockList::ImportFile(CFile& file, int kind, const CString& fileName)
{
    // The block joins the list only after a successful read, so a CFileException passing through
    // leaves the list unchanged.
    auto block = std::make_unique<CDataBlock>();
    BOOL read = FALSE;
    switch (kind) {
    case CDataBlock::TextAscii:
        read = block->ReadAsciiFile(file);
        break;
    case CDataBlock::TextBinary:
        read = block->ReadBinaryText(file);
        break;
    case CDataBlock::TextHex:
        read = block->ReadHexText(file);
        break;
    // An unknown kind reads nothing and has an empty failure text, so it gives FALSE without a
    // message.
    default:
        break;
    }
    if (!read) {
        const CString message = CDataBlock::ReadFailureText(kind);
        if (!message.IsEmpty())
            AfxMessageBox(message, MB_OK);
        return FALSE;
    }
    block->SetName(MakeUniqueName(fileName));
    m_blocks.push_back(std::move(block));
    return TRUE;
}

void CDataBlockList::ExportBinaryText(CFile& file, int i, int bytesPerLine) const
{
    if (const CDataBlock* block = GetAt(i))
        block->WriteBinaryText(file, bytesPerLine);
}

void CDataBlockList::ExportHexText(CFile& file, int i, int bytesPerLine) const
{
    if (const CDataBlock* block = GetAt(i))
        block->WriteHexText(file, bytesPerLine);
}

BOOL CDataBlockList::PasteIntoLast(int kind)
{
    CDataBlock* last = GetAt(GetSize() - 1);
    if (!last)
        return FALSE;
    if (last->PasteText(kind))
        return TRUE;
    // PasteText has already told the user why. The block goes even if it held bits before the
    // call.
    m_blocks.pop_back();
    return FALSE;
}
