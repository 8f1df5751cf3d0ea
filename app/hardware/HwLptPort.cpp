#include "app/hardware/HwLptPort.h"

#include "hal/PlinvoEntryPoints.h"
#include "platform/MessageBox.h"

#include <fstream>

namespace {

constexpr const char* kNoLibraryText = "Cannot load Plinvo.dll";
constexpr const char* kStatusErrorText = "FPGA Load Error, Status Error.";
constexpr const char* kNoConfigDoneText = "FPGA Load Error, No Config Done Generated.";

constexpr BYTE kAddressStrobe = 0x08;
constexpr BYTE kDataStrobe = 0x02;
constexpr BYTE kFrame = 0x21;
constexpr BYTE kCommandStrobe = 0x04;

constexpr BYTE kCommandIdle = 0;
constexpr BYTE kCommandConfigDone = 135;
constexpr BYTE kCommandEepromSelect = 150;
constexpr BYTE kCommandEepromStrobe = 165;
constexpr BYTE kCommandCaptureInfo = 180;
constexpr BYTE kCommandIdentity = 225;
constexpr BYTE kByteTaken = 0x10;  // status after each FPGA byte
constexpr BYTE kConfigDone = 0x01;  // data lines under command 135
constexpr BYTE kStartGroup = 10;
constexpr BYTE kStartValue = 0xA5;
constexpr BYTE kPadByte = 0xFF;  // sent after the file's last byte
constexpr int kStartupClocks = 20;
constexpr int kLoadProgressRange = 210000;
constexpr DWORD kBatch = 1024;
constexpr DWORD kSlowReadPause = 20;
constexpr DWORD kGuardPause = 1;
constexpr DWORD kStartPause = 10;

} // namespace

// The library's entry points, with the register access the port makes.
struct CHwLptPort::Binding : vantrel::SPlinvoEntryPoints
{
    BOOL Write(void* port, DWORD offset, BYTE value) const
    {
        return write && port && write(port, offset, value) ? TRUE : FALSE;
    }
    // value is left as it was when the read fails.
    BOOL Read(void* port, DWORD offset, BYTE& value) const
    {
        BYTE byte = 0xFF;
        if (!read || !port || !read(port, offset, &byte))
            return FALSE;
        value = byte;
        return TRUE;
    }
};

CHwLptPort::CHwLptPort(IDirectPortHost* portHost, IHwHost* host, IHwClock* clock, const char* libraryName)
    : CHwPort(0, host, clock), m_portHost(*portHost), m_pBinding(std::make_unique<Binding>())
{
    // (The high-resolution counter the board's pauses use is always there:
    // the clock is the system's steady clock.)
    void* module = vantrel::LoadDriverLibrary(libraryName);
    if (!module) {
        Tell(kNoLibraryText);
        return;
    }
    m_pBinding->Bind(module);
}

CHwLptPort::~CHwLptPort()
{
    DetachBoard();
}

BOOL CHwLptPort::IsLibraryLoaded() const
{
    return m_pBinding->module != nullptr;
}

void CHwLptPort::Tell(const char* text) const
{
    if (!Host().IsAutomationMode())
        AfxMessageBox(text, MB_OK);
}

// --- lines and primitives ------------------------------------------------------------------

BOOL CHwLptPort::WriteControl()
{
    return m_pBinding->Write(m_pPort, kControlRegister, m_nControl);
}

BOOL CHwLptPort::Drive(Line line)
{
    switch (line) {
    case LineAddress: m_nControl &= static_cast<BYTE>(~kAddressStrobe); break;
    case LineData: m_nControl &= static_cast<BYTE>(~kDataStrobe); break;
    case LineFrame: m_nControl &= static_cast<BYTE>(~kFrame); break;
    case LineCommand: m_nControl |= kCommandStrobe; break;
    }
    return WriteControl();
}

BOOL CHwLptPort::Release(Line line)
{
    switch (line) {
    case LineAddress: m_nControl |= kAddressStrobe; break;
    case LineData: m_nControl |= kDataStrobe; break;
    case LineFrame: m_nControl |= kFrame; break;
    case LineCommand: m_nControl &= static_cast<BYTE>(~kCommandStrobe); break;
    }
    return WriteControl();
}

BOOL CHwLptPort::Pulse(Line line)
{
    const BOOL driven = Drive(line);
    return Release(line) && driven;
}

BOOL CHwLptPort::WriteCommand(BYTE command)
{
    BOOL ok = Drive(LineFrame);
    ok = m_pBinding->Write(m_pPort, kDataRegister, command) && ok;
    ok = Drive(LineCommand) && ok;
    ok = Release(LineCommand) && ok;
    return Release(LineFrame) && ok;
}

BOOL CHwLptPort::WriteAddress(BYTE group, DWORD address)
{
    const BYTE bytes[4] = {static_cast<BYTE>(address), static_cast<BYTE>(address >> 8),
                           static_cast<BYTE>(address >> 16), group};
    BOOL ok = Drive(LineFrame);
    for (BYTE b : bytes) {
        ok = m_pBinding->Write(m_pPort, kDataRegister, b) && ok;
        ok = Pulse(LineAddress) && ok;
    }
    return Release(LineFrame) && ok;
}

BOOL CHwLptPort::WriteData(BYTE value)
{
    BOOL ok = Drive(LineFrame);
    ok = m_pBinding->Write(m_pPort, kDataRegister, value) && ok;
    ok = Pulse(LineData) && ok;
    return Release(LineFrame) && ok;
}

BOOL CHwLptPort::ReadByte(BYTE& value)
{
    // A read cycle the board did not take leaves nothing on the lines.
    return Pulse(LineData) && ReadDataByte(value);
}

BOOL CHwLptPort::ReadDataByte(BYTE& value)
{
    return m_pBinding->Read(m_pPort, kDataRegister, value);
}

BOOL CHwLptPort::ReadStatus(BYTE& status)
{
    return m_pBinding->Read(m_pPort, kStatusRegister, status);
}

BOOL CHwLptPort::SetBatchSize(DWORD size)
{
    const Binding& b = *m_pBinding;
    return b.setBatchSize && m_pPort && b.setBatchSize(m_pPort, size) ? TRUE : FALSE;
}

BOOL CHwLptPort::Flush()
{
    const Binding& b = *m_pBinding;
    return b.flush && m_pPort && b.flush(m_pPort) ? TRUE : FALSE;
}

// --- registers and commands ------------------------------------------------------------------

BOOL CHwLptPort::WriteRegister(BYTE group, DWORD address, BYTE value)
{
    return WriteAddress(group, address) && WriteData(value);
}

BOOL CHwLptPort::ReadRegister(BYTE group, DWORD address, BYTE& value)
{
    return WriteAddress(group, address) && ReadByte(value);
}

BOOL CHwLptPort::ReadRegisterSlow(BYTE group, DWORD address, BYTE& value)
{
    if (!WriteAddress(group, address))
        return FALSE;
    Clock().Wait(kSlowReadPause);
    return ReadByte(value);
}

BOOL CHwLptPort::ReadBoardId(BYTE& id)
{
    return WriteCommand(kCommandIdentity) && ReadByte(id);
}

BOOL CHwLptPort::LatchCaptureInfo()
{
    return WriteCommand(kCommandCaptureInfo);
}

// --- attach and detection ---------------------------------------------------------------------

BOOL CHwLptPort::AttachPort(int port)
{
    if (m_bAttached)
        return TRUE;
    const Binding& b = *m_pBinding;
    if (!b.open || !b.attach || !b.close)
        return FALSE;
    void* record = nullptr;
    if (!b.open(&record, port) || !b.attach(record)) {
        if (record)
            b.close(record);  // the library leaves a failed open's record to us
        return FALSE;
    }
    m_pPort = record;
    m_bAttached = TRUE;
    // Writes go to the port one by one unless a long transfer batches them.
    SetBatchSize(1);
    return TRUE;
}

BOOL CHwLptPort::ReattachBoard()
{
    return AttachPort(m_nLpt);
}

BOOL CHwLptPort::DetachBoard()
{
    if (!m_bAttached)
        return TRUE;
    const Binding& b = *m_pBinding;
    b.detach(m_pPort);
    b.close(m_pPort);
    m_pPort = nullptr;
    m_bAttached = FALSE;
    return TRUE;
}

BOOL CHwLptPort::Attach(int)
{
    return ReattachBoard();
}

BOOL CHwLptPort::Detach()
{
    return DetachBoard();
}

int CHwLptPort::DetectBoard(BYTE& id, int port)
{
    const int first = port == 0 ? 1 : port;
    const int last = port == 0 ? 3 : port;
    DetachBoard();
    for (int p = first; p <= last; ++p) {
        if (!AttachPort(p))
            continue;
        Release(LineData);
        Release(LineAddress);
        Release(LineCommand);
        Release(LineFrame);
        WriteCommand(kCommandIdentity);
        BYTE value = 0xFF;
        if (ReadDataByte(value)) {
            for (int type = 0; type <= 3; ++type) {
                for (int variant = 0; variant <= 3; ++variant) {
                    if (hw::BoardIdentityCode(type, variant) != value)
                        continue;
                    id = value;
                    m_nLpt = p;
                    SetBatchSize(1);
                    m_portHost.SetBoardTypeAndVariant(type, variant);
                    return p;
                }
            }
        }
        m_nLpt = 0;
        DetachBoard();
    }
    return 0;
}

// --- bitstreams --------------------------------------------------------------------------------

int CHwLptPort::LoadBitstream(const CString& path, WORD guard, const char* text)
{
    std::ifstream file;
    DWORD size = 0;
    if (!hw::OpenBitstreamFile(path, file, size)) {
        Tell(hw::kNoBitstreamFileText);
        m_bBitstreamLoaded = FALSE;
        return kLoadFileNotFound;
    }

    // The guard opens the load; the frame then stays driven.
    BOOL ok = WriteCommand(static_cast<BYTE>(guard));
    ok = Drive(LineData) && ok;
    Clock().Wait(kGuardPause);
    ok = Release(LineData) && ok;
    ok = WriteCommand(static_cast<BYTE>(guard >> 8)) && ok;
    ok = Release(LineCommand) && ok;
    ok = Release(LineAddress) && ok;
    ok = Drive(LineFrame) && ok;

    IHwHost& host = Host();
    const bool own = m_portHost.IsMemoryProgress() && !m_portHost.IsBusy();
    const CString before = own ? CString() : m_portHost.GetProgressText();
    m_portHost.SetProgressRange(kLoadProgressRange);
    host.ShowProgress(text);
    m_portHost.SetBusy(TRUE);
    SetBatchSize(kBatch);
    auto finish = [&] {
        SetBatchSize(1);
        m_portHost.SetBusy(FALSE);
        if (own)
            host.HideProgress();
        else
            host.ShowProgress(before.c_str());
    };

    // Each byte of the file and then one pad byte, the status read after
    // each (the read sends the byte's writes).
    for (;;) {
        const int next = file.get();
        const bool end = next == std::char_traits<char>::eof();
        ok = WriteData(end ? kPadByte : static_cast<BYTE>(next)) && ok;
        BYTE status = 0;
        if (!ok || !ReadStatus(status)) {
            finish();
            m_bBitstreamLoaded = FALSE;
            return kLoadTransferFailed;
        }
        if (!(status & kByteTaken)) {
            Tell(kStatusErrorText);
            m_bBitstreamLoaded = FALSE;
            finish();
            return kLoadStatusError;
        }
        if (end)
            break;
        if (m_portHost.IsOperationLocked()) {
            finish();
            m_bBitstreamLoaded = FALSE;
            DetachBoard();
            return kLoadCancelled;
        }
        m_portHost.StepProgress();
    }
    finish();
    file.close();

    // Start-up clocks, then the configuration-done line.
    ok = Release(LineFrame);
    ok = Drive(LineFrame) && ok;
    for (int i = 0; i < kStartupClocks; ++i)
        ok = Pulse(LineData) && ok;
    ok = Release(LineFrame) && ok;
    ok = WriteCommand(kCommandConfigDone) && ok;
    BYTE done = 0;
    ok = ReadDataByte(done) && ok;
    ok = WriteCommand(kCommandIdle) && ok;
    if (!ok) {
        m_bBitstreamLoaded = FALSE;
        return kLoadTransferFailed;
    }
    if (!(done & kConfigDone)) {
        Tell(kNoConfigDoneText);
        m_bBitstreamLoaded = FALSE;
        return kLoadNoConfigDone;
    }
    return kLoadOk;
}

int CHwLptPort::LoadFpga(const CString& path, int speed)
{
    if (!IsLibraryLoaded())
        return kLoadNoLibrary;
    IHwHost& host = Host();
    host.CloseSampleFileBeforeProgramming(CString());
    m_nPreviousSpeed = speed;
    const int code = LoadBitstream(path, hw::kBoardBitstreamGuard, hw::kProgrammingFpgaText);
    if (code != kLoadOk)
        return code;
    // Start the board.
    BOOL ok = WriteCommand(kCommandEepromSelect);
    ok = WriteCommand(kCommandEepromStrobe) && ok;
    ok = WriteRegister(kStartGroup, 0, 0) && ok;
    Clock().Wait(kStartPause);
    ok = WriteRegister(kStartGroup, 0, kStartValue) && ok;
    m_bBitstreamLoaded = TRUE;
    ok = WriteCommand(kCommandEepromStrobe) && ok;
    ok = WriteRegister(kStartGroup, 0, 0) && ok;
    ok = WriteRegister(kStartGroup, 0, kStartValue) && ok;
    if (!ok) {
        m_bBitstreamLoaded = FALSE;
        return kLoadTransferFailed;
    }
    host.ClearBoardDetachedMark();
    host.SetLastBitstreamName(path);
    return kLoadOk;
}

int CHwLptPort::LoadExpansionFpga(const CString& path)
{
    if (!IsLibraryLoaded())
        return kLoadNoLibrary;
    return LoadBitstream(path, hw::kExpansionBitstreamGuard, hw::kProgrammingExpansionText);
}

// --- memories --------------------------------------------------------------------------------

BOOL CHwLptPort::MoveRam(BYTE select, DWORD start, DWORD count, const CString& text, BOOL busy, bool batched,
                         const std::function<BOOL(DWORD)>& moveByte)
{
    if (!ReattachBoard())
        return FALSE;
    IHwHost& host = Host();
    const bool progress = m_portHost.IsMemoryProgress() && !m_portHost.IsBusy();
    if (progress) {
        m_portHost.SetProgressRange(static_cast<int>(count));
        host.ShowProgress(text.c_str());
    }
    if (busy)
        m_portHost.SetBusy(TRUE);
    auto finish = [&] {
        if (batched)
            SetBatchSize(1);
        if (busy)
            m_portHost.SetBusy(FALSE);
        if (progress)
            host.HideProgress();
    };
    BOOL ok = WriteAddress(select, start);
    if (batched)
        SetBatchSize(kBatch);
    for (DWORD i = 0; ok && i < count; ++i) {
        ok = moveByte(i);
        if (!busy)
            continue;
        if (m_portHost.IsOperationLocked()) {
            // The bytes so far reach the board; nothing after them.
            if (batched)
                Flush();
            finish();
            return FALSE;
        }
        m_portHost.StepProgress();
    }
    if (batched)
        ok = Flush() && ok;
    finish();
    return ok;
}

BOOL CHwLptPort::WriteRam(BYTE select, DWORD start, DWORD count, const BYTE* data, const CString& name, BOOL busy,
                          const CString&)
{
    if (count != 0 && !data)
        return FALSE;
    const CString text = name.Find("RAM") >= 0 ? "Programming " + name + " ..." : "Programming " + name + " RAM ...";
    return MoveRam(select, start, count, text, busy, true, [&](DWORD i) { return WriteData(data[i]); });
}

BOOL CHwLptPort::ReadRam(BYTE select, DWORD start, DWORD count, BYTE* data, const CString& name, BOOL busy,
                         const CString& text)
{
    if (count != 0 && !data)
        return FALSE;
    CString shown = text;
    if (shown.IsEmpty())
        shown = name.Find("RAM") >= 0 ? "Dumping " + name + " ..." : "Dumping " + name + " RAM ...";
    return MoveRam(select, start, count, shown, busy, false, [&](DWORD i) { return ReadByte(data[i]); });
}
