#include "hal/ZEMEppDevice.h"

#include "hal/PlinvoEntryPoints.h"

#include <string>

IMPLEMENT_DYNAMIC(CZEMEppDevice, CZEMPortControl)

namespace {

vantrel::SPlinvoEntryPoints g_plinvo;
std::string g_libraryName = "libplinvo.so";

constexpr DWORD kDataRegister = 0;
constexpr DWORD kControlRegister = 2;

// What the identity byte read during identification tells.
struct EppBoard
{
    BYTE boardId;
    WORD productId;
};
constexpr EppBoard kFirstMethodBoards[] = {{0xA6, 0x110}, {0xAE, 0x110}, {0xA8, 0x120}};
constexpr EppBoard kSecondMethodBoards[] = {{0x65, 0x210}, {0x6D, 0x210}, {0x75, 0x210},
                                            {0x67, 0x220}, {0x6F, 0x220}, {0x77, 0x220}};

template <size_t N>
const EppBoard* FindBoard(const EppBoard (&table)[N], BYTE boardId)
{
    for (const EppBoard& board : table) {
        if (board.boardId == boardId)
            return &board;
    }
    return nullptr;
}

} // namespace

CZEMEppDevice::CZEMEppDevice() = default;

CZEMEppDevice::~CZEMEppDevice()
{
    // A port still claimed is given back.
    if (m_port)
        DetachPort();
}

void CZEMEppDevice::SetDriverLibraryName(const char* name)
{
    g_libraryName = name ? name : "";
}

DWORD CZEMEppDevice::Initialize(void* notifyTarget, CString, LONG, int, CString)
{
    if (m_opened)
        return 0;
    void* module = vantrel::LoadDriverLibrary(g_libraryName.c_str());
    vantrel::SPlinvoEntryPoints binding;
    if (!module || !binding.Bind(module))
        return ZEM_EPP_E_LIBRARY;
    g_plinvo = binding;
    m_notifyTarget = notifyTarget;
    m_opened = 1;
    return 0;
}

DWORD CZEMEppDevice::ShutDown()
{
    if (!m_opened)
        return 0;
    if (m_port)
        DetachPort();
    const DWORD result = vantrel::FreeDriverLibrary(g_plinvo.module) ? 0 : ZEM_EPP_E_FREE;
    m_notifyTarget = nullptr;
    m_opened = 0;
    return result;
}

DWORD CZEMEppDevice::AttachPort()
{
    if (!m_opened)
        return ZEM_EPP_E_ATTACH;
    const int opened = g_plinvo.open(&m_port, static_cast<int>(m_portIdentity.portNumber));
    if (!opened || !g_plinvo.attach(m_port)) {
        if (m_port)
            g_plinvo.close(m_port);
        m_port = nullptr;
        return ZEM_EPP_E_ATTACH;
    }
    m_ownBoard = IdentifyBoard();
    m_attached = 1;
    return 0;
}

DWORD CZEMEppDevice::DetachPort()
{
    m_identityValid = 0;
    if (!m_port)
        return ZEM_EPP_E_DETACH;
    g_plinvo.detach(m_port);
    g_plinvo.close(m_port);
    m_port = nullptr;
    m_attached = 0;
    return 0;
}

DWORD CZEMEppDevice::Read(BYTE* buffer, DWORD, DWORD* done)
{
    if (!m_port || !buffer || !g_plinvo.read(m_port, kDataRegister, &buffer[0]))
        return ZEM_EPP_E_READ;
    if (done)
        *done = 1;
    return 0;
}

DWORD CZEMEppDevice::Write(BYTE* buffer, DWORD, DWORD* done)
{
    if (!m_port || !buffer || !g_plinvo.write(m_port, kDataRegister, buffer[0]))
        return ZEM_EPP_E_WRITE;
    if (done)
        *done = 1;
    return 0;
}

int CZEMEppDevice::IdentifyBoard()
{
    if (!m_port)
        return 0;
    // A 20 ms pulse on control bit 2. Every access goes to the port at once
    // from here on; were the two edges batched, they would reach the port
    // together with the next write and the pulse would lose its length.
    g_plinvo.setBatchSize(m_port, 1);
    BYTE control = 0;
    g_plinvo.read(m_port, kControlRegister, &control);
    g_plinvo.write(m_port, kControlRegister, static_cast<BYTE>(control ^ 0x04));
    vantrel::Pause(20);
    g_plinvo.write(m_port, kControlRegister, control);
    g_plinvo.write(m_port, kControlRegister, 0xFB);
    g_plinvo.write(m_port, kControlRegister, 0xFF);
    g_plinvo.read(m_port, kDataRegister, &m_boardId);
    m_productVersion = 0;
    if (const EppBoard* board = FindBoard(kFirstMethodBoards, m_boardId)) {
        m_productId = board->productId;
        return 1;
    }
    return IdentifyBoardAlternate();
}

int CZEMEppDevice::IdentifyBoardAlternate()
{
    if (!m_port)
        return 0;
    SetControlLine(1);
    SetControlLine(0);
    SetControlLine(4);
    SetControlLine(2);
    ClearControlLine(2);
    g_plinvo.write(m_port, kDataRegister, 0xE1);
    ClearControlLine(4);
    SetControlLine(4);
    SetControlLine(2);
    g_plinvo.read(m_port, kDataRegister, &m_boardId);
    m_productVersion = 0;
    if (const EppBoard* board = FindBoard(kSecondMethodBoards, m_boardId)) {
        m_productId = board->productId;
        return 1;
    }
    return 0;
}

void CZEMEppDevice::WriteControl()
{
    if (m_port)
        g_plinvo.write(m_port, kControlRegister, m_control);
}

void CZEMEppDevice::SetControlLine(int line)
{
    switch (line) {
    case 0: m_control |= 0x08; break;
    case 1: m_control |= 0x02; break;
    case 2: m_control |= 0x21; break;
    case 4: m_control &= static_cast<BYTE>(~0x04); break;
    default: break;
    }
    WriteControl();
}

void CZEMEppDevice::ClearControlLine(int line)
{
    switch (line) {
    case 0: m_control &= static_cast<BYTE>(~0x08); break;
    case 1: m_control &= static_cast<BYTE>(~0x02); break;
    case 2: m_control &= static_cast<BYTE>(~0x21); break;
    case 4: m_control |= 0x04; break;
    default: break;
    }
    WriteControl();
}
