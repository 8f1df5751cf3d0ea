#include "app/sequencer/MnemonicSet.h"

#include "app/model/DataBlockList.h"
#include "app/model/DataPattern.h"
#include "app/model/USBPacket.h"
#include "app/sequencer/PacketBitFormatter.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <string>

CMnemonicSet::CMnemonicSet(int count) : m_nCount(std::clamp(count, 0, kMaxCount))
{
    CreatePatterns();
}

CMnemonicSet::~CMnemonicSet() = default;

CMnemonicSet::CMnemonicSet(const CMnemonicSet& other) : CMnemonicSet(other.m_nCount)
{
    *this = other;
}

CMnemonicSet& CMnemonicSet::operator=(const CMnemonicSet& other)
{
    if (this == &other)
        return *this;
    m_pDataBlocks = other.m_pDataBlocks;
    for (int i = 0; i < m_nCount; ++i) {
        const CUSBPacket* source = other.m_patterns[static_cast<size_t>(i)].get();
        if (!source)
            continue;
        auto copy = std::make_unique<CUSBPacket>();
        *copy = *source;
        m_patterns[static_cast<size_t>(i)] = std::move(copy);
    }
    return *this;
}

void CMnemonicSet::CreatePatterns()
{
    m_dwVersion = kVersion;
    m_pDataBlocks = nullptr;
    for (int i = 0; i < m_nCount; ++i) {
        auto pattern = std::make_unique<CUSBPacket>();
        pattern->SetPid(CUSBPacket::PidIn);
        CString name;
        name.Format("Name%d", i + 1);
        pattern->SetName(name);
        m_patterns[static_cast<size_t>(i)] = std::move(pattern);
        m_enabled[static_cast<size_t>(i)] = 0;
    }
    m_nReportedCount = m_nCount;
}

void CMnemonicSet::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwVersion;
        if (m_dwVersion > 1)
            for (int i = 0; i < m_nCount; ++i)
                ar << static_cast<DWORD>(m_enabled[static_cast<size_t>(i)]);
        for (int i = 0; i < m_nCount; ++i)
            m_patterns[static_cast<size_t>(i)]->Serialize(ar);
        return;
    }
    // The version read only says whether flags follow; the set keeps
    // writing its own.
    DWORD version = 0;
    ar >> version;
    if (version > 1)
        for (int i = 0; i < m_nCount; ++i) {
            DWORD flag = 0;
            ar >> flag;
            m_enabled[static_cast<size_t>(i)] = static_cast<int>(flag);
        }
    for (int i = 0; i < m_nCount; ++i)
        m_patterns[static_cast<size_t>(i)]->Serialize(ar);
}

CString CMnemonicSet::GetName(int index) const
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)]->GetName() : CString();
}

void CMnemonicSet::SetName(int index, const CString& name)
{
    if (inRange(index))
        m_patterns[static_cast<size_t>(index)]->SetName(name);
}

void CMnemonicSet::GetNames(CStringArray& names) const
{
    names.SetSize(m_nCount);
    for (int i = 0; i < m_nCount; ++i)
        names[i] = GetName(i);
}

CUSBPacket* CMnemonicSet::GetPattern(int index)
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)].get() : nullptr;
}

const CUSBPacket* CMnemonicSet::GetPattern(int index) const
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)].get() : nullptr;
}

int CMnemonicSet::GetPatternPid(int index) const
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)]->GetPid() : -1;
}

BOOL CMnemonicSet::SetPatternAddressText(int index, const CString& text)
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)]->SetFieldText(CUSBPacket::FieldAddress, text,
                                                                                 CDataPattern::FormatBinary)
                          : FALSE;
}

BOOL CMnemonicSet::SetPatternEndpointText(int index, const CString& text)
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)]->SetFieldText(CUSBPacket::FieldEndpoint, text,
                                                                                 CDataPattern::FormatBinary)
                          : FALSE;
}

int CMnemonicSet::IsEnabled(int index) const
{
    return inRange(index) ? m_enabled[static_cast<size_t>(index)] : 0;
}

void CMnemonicSet::SetEnabled(int index, int enabled)
{
    if (inRange(index))
        m_enabled[static_cast<size_t>(index)] = enabled;
}

BOOL CMnemonicSet::IsAnyEnabled() const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_enabled[static_cast<size_t>(i)])
            return TRUE;
    return FALSE;
}

int CMnemonicSet::MatchPacket(const CUSBPacket& packet, WORD* matches) const
{
    int found = 0;
    for (int i = 0; i < m_nCount; ++i) {
        if (!m_enabled[static_cast<size_t>(i)])
            continue;
        CUSBPacket& pattern = *m_patterns[static_cast<size_t>(i)];
        // A pattern that refers to a data block takes it from the set's list.
        pattern.SetDataBlockList(m_pDataBlocks);
        if (packet.MatchesPattern(pattern))
            matches[found++] = static_cast<WORD>(i);
    }
    return found;
}

CString CMnemonicSet::GetPatternBits(int index) const
{
    const CUSBPacket* pattern = GetPattern(index);
    if (!pattern)
        return CString();
    CString blockBits;
    const CDataPattern& payload = pattern->GetPayload();
    if (payload.UsesDataBlock()) {
        if (!m_pDataBlocks)
            return CString();
        if (const CDataBlock* block = m_pDataBlocks->GetAt(payload.GetDataBlockIndex()))
            blockBits = block->GetDataString().Left(static_cast<int>(block->GetBitLength()));
    }
    CPacketBitFormatter formatter;
    return formatter.GetPacketBits(*pattern, blockBits);
}

BOOL CMnemonicSet::LoadFile(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    CArchive ar(&file, CArchive::load, 4096);
    ar.m_strFileName = path;
    Serialize(ar);
    ar.Close();
    file.Close();
    return TRUE;
}

BOOL CMnemonicSet::SaveFile(const char* path)
{
    return platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }) ? TRUE : FALSE;
}
