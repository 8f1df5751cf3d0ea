#include "hal/ZEMRemoteScanner.h"

#include <cstring>

DWORD CZEMRemoteScanner::Open(const CString& server, LONG port, const CString& securityCode, int option)
{
    if (m_link && m_link->IsConnected())
        return 0;
    m_link = std::make_unique<CZEMRemoteLink>();
    switch (m_link->Connect(server, port, securityCode)) {
    case CZEMRemoteLink::Result::Connected:
        break;
    case CZEMRemoteLink::Result::Refused:
        m_link.reset();
        return ZEM_REMOTE_E_LOGIN;
    default:
        m_link.reset();
        return ZEM_REMOTE_E_NO_SERVER;
    }
    // The option is the server's to read.
    std::vector<BYTE> args;
    remote::PutU32(args, static_cast<DWORD>(option));
    DWORD status = 0;
    if (!m_link->Call(remote::kConnected, args, status)) {
        m_link.reset();
        return ZEM_REMOTE_E_NO_SERVER;
    }
    return 0;
}

DWORD CZEMRemoteScanner::Close()
{
    if (!m_link)
        return ZEM_REMOTE_E_NO_SERVER;
    DWORD result = 0;
    m_link->Call(remote::kLogout, {}, result);
    m_link.reset();
    return result;
}

int CZEMRemoteScanner::IsConnected()
{
    return m_link && m_link->IsConnected() ? 1 : 0;
}

DWORD CZEMRemoteScanner::Ask(BYTE call, int index, DWORD failure, std::vector<BYTE>* data)
{
    if (!m_link)
        return failure;
    std::vector<BYTE> args;
    remote::PutU32(args, static_cast<DWORD>(index));
    DWORD result = 0;
    if (!m_link->Call(call, args, result, data)) {
        m_link.reset();
        return failure;
    }
    return result;
}

DWORD CZEMRemoteScanner::SetSearchPortType(BYTE type)
{
    return Ask(remote::kSetSearchPortType, type, ZEM_REMOTE_E_NO_SERVER);
}

DWORD CZEMRemoteScanner::Search()
{
    return Ask(remote::kSearch, m_scanMode, ZEM_REMOTE_E_NO_SERVER);
}

int CZEMRemoteScanner::GetCount()
{
    const DWORD count = Ask(remote::kCount, 0, 0);
    return count > 255 ? 255 : static_cast<int>(count);
}

WORD CZEMRemoteScanner::GetProductId(int index)
{
    return static_cast<WORD>(Ask(remote::kProductId, index, ZEM_REMOTE_E_NO_SERVER));
}

int CZEMRemoteScanner::IsBusy(int index)
{
    return Ask(remote::kBusy, index, 1) ? 1 : 0;
}

void CZEMRemoteScanner::GetMacAddress(int index, BYTE mac[6])
{
    std::vector<BYTE> text;
    if (!m_link)
        return;
    Ask(remote::kMac, index, 0, &text);
    MacFromText(std::string(text.begin(), text.end()), mac);
}

int CZEMRemoteScanner::GetRemotePortType(int index)
{
    return static_cast<int>(Ask(remote::kRemotePortType, index, 0));
}

int CZEMRemoteScanner::IsReadyForMonitoring(int index)
{
    return Ask(remote::kReadyForMonitoring, index, 0) ? 1 : 0;
}

void CZEMRemoteScanner::MacFromText(const std::string& text, BYTE mac[6])
{
    unsigned long long value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else {
            value = 0;
            break;
        }
        value = value << 4 | static_cast<unsigned>(digit);
    }
    for (int i = 0; i < 6; ++i)
        mac[5 - i] = static_cast<BYTE>(value >> (8 * i));
}
