#include "app/exerciser/ExrCommand.h"

#include "platform/Archive.h"

CExrCommand& CExrCommand::operator=(const CExrCommand& other)
{
    if (this == &other)
        return *this;
    m_nFormat = other.m_nFormat;
    m_nAddress = other.m_nAddress;
    m_nNewAddress = other.m_nNewAddress;
    m_nEndpoint = other.m_nEndpoint;
    m_nEndpointType = other.m_nEndpointType;
    m_nBusSpeed = other.m_nBusSpeed;
    m_nDeviceSpeed = other.m_nDeviceSpeed;
    m_nRequest = other.m_nRequest;
    m_nDescriptorType = other.m_nDescriptorType;
    m_nPort = other.m_nPort;
    m_nSelector = other.m_nSelector;
    m_nConfiguration = other.m_nConfiguration;
    m_nHub = other.m_nHub;
    m_nPacketCount = other.m_nPacketCount;
    m_nLoopStart = other.m_nLoopStart;
    m_nLoopEnd = other.m_nLoopEnd;
    m_nUseDataBlock = other.m_nUseDataBlock;
    m_nDataBlock = other.m_nDataBlock;
    m_data = other.m_data;
    return *this;
}

bool CExrCommand::operator==(const CExrCommand& o) const
{
    return m_nFormat == o.m_nFormat && m_nAddress == o.m_nAddress && m_nNewAddress == o.m_nNewAddress &&
           m_nEndpoint == o.m_nEndpoint && m_nEndpointType == o.m_nEndpointType && m_nBusSpeed == o.m_nBusSpeed &&
           m_nDeviceSpeed == o.m_nDeviceSpeed && m_nRequest == o.m_nRequest &&
           m_nDescriptorType == o.m_nDescriptorType && m_nPort == o.m_nPort && m_nSelector == o.m_nSelector &&
           m_nConfiguration == o.m_nConfiguration && m_nHub == o.m_nHub && m_nPacketCount == o.m_nPacketCount &&
           m_nLoopStart == o.m_nLoopStart && m_nLoopEnd == o.m_nLoopEnd && m_nUseDataBlock == o.m_nUseDataBlock &&
           m_nDataBlock == o.m_nDataBlock && m_data == o.m_data;
}

void CExrCommand::SetData(const BYTE* bytes, DWORD count)
{
    if (!bytes || count == 0)
        m_data.clear();
    else
        m_data.assign(bytes, bytes + count);
}

void CExrCommand::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nFormat << m_nAddress << m_nNewAddress << m_nEndpoint << m_nEndpointType;
        ar << static_cast<DWORD>(m_data.size());
        if (!m_data.empty())
            ar.Write(m_data.data(), static_cast<UINT>(m_data.size()));
        ar << m_nBusSpeed << m_nDeviceSpeed << m_nRequest << m_nDescriptorType << m_nPort << m_nSelector
           << m_nConfiguration << m_nHub << m_nPacketCount << m_nLoopStart << m_nLoopEnd << m_nUseDataBlock
           << m_nDataBlock;
        return;
    }
    ar >> m_nFormat >> m_nAddress >> m_nNewAddress >> m_nEndpoint >> m_nEndpointType;
    DWORD count = 0;
    ar >> count;
    m_data.clear();
    if (count) {
        ar.RequireRemaining(count, 1);
        std::vector<BYTE> data(count);
        ar.EnsureRead(data.data(), count);
        m_data.swap(data);
    }
    ar >> m_nBusSpeed >> m_nDeviceSpeed >> m_nRequest >> m_nDescriptorType >> m_nPort >> m_nSelector >>
        m_nConfiguration >> m_nHub >> m_nPacketCount >> m_nLoopStart >> m_nLoopEnd >> m_nUseDataBlock >>
        m_nDataBlock;
}

// --- the list ----------------------------------------------------------------------

namespace {

// The stored size of a command without data bytes.
constexpr ULONGLONG kStoredCommandSize = 5 + 4 + 2 + 2 + 1 + 1 + 2 + 2 + 4 + 2 + 4 + 4 + 4 + 4;

} // namespace

CExrCommandList& CExrCommandList::operator=(const CExrCommandList& other)
{
    if (this == &other)
        return *this;
    m_nSpeed = other.m_nSpeed;
    std::vector<std::unique_ptr<CExrCommand>> copies;
    copies.reserve(other.m_commands.size());
    for (const auto& command : other.m_commands)
        copies.push_back(std::make_unique<CExrCommand>(*command));
    m_commands.swap(copies);
    m_nStartMode = other.m_nStartMode;
    return *this;
}

BOOL CExrCommandList::Add(const CExrCommand* command)
{
    if (!command || GetCount() >= kMaxCommands)
        return FALSE;
    m_commands.push_back(std::make_unique<CExrCommand>(*command));
    return TRUE;
}

BOOL CExrCommandList::InsertAt(int i, const CExrCommand* command)
{
    if (!command || i < 0 || i >= GetCount() || GetCount() >= kMaxCommands)
        return FALSE;
    m_commands.insert(m_commands.begin() + i, std::make_unique<CExrCommand>(*command));
    return TRUE;
}

void CExrCommandList::RemoveAt(int i)
{
    if (i >= 0 && i < GetCount())
        m_commands.erase(m_commands.begin() + i);
}

CExrCommand* CExrCommandList::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_commands[static_cast<size_t>(i)].get() : nullptr;
}

void CExrCommandList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_nVersion = 2;
        ar << m_nVersion << m_nSpeed << static_cast<BYTE>(m_commands.size());
        for (const auto& command : m_commands)
            command->Serialize(ar);
        ar << m_nStartMode;
        return;
    }
    BYTE count = 0;
    ar >> m_nVersion >> m_nSpeed >> count;
    ar.RequireRemaining(count, kStoredCommandSize);
    std::vector<std::unique_ptr<CExrCommand>> loaded;
    loaded.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto command = std::make_unique<CExrCommand>();
        command->Serialize(ar);
        loaded.push_back(std::move(command));
    }
    m_commands.swap(loaded);
    if (m_nVersion >= 2)
        ar >> m_nStartMode;
}
