#include "app/hardware/HwUsbPort.h"

#include "app/hardware/HwInterface.h"
#include "drivers/usb/Quasko.h"
#include "hal/DriverLibrary.h"
#include "platform/MessageBox.h"
#include "platform/ThreadCalls.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

constexpr const char* kNoLibraryText = "Cannot load Quasko.dll";
constexpr const char* kFailedText = "USB Port Interface Command failed.";
constexpr const char* kDetachFailedText = "Failed to detach.";
constexpr const char* kOpenFailedText = "The USB board could not be opened: %s.";
constexpr const char* kAccessHintText =
    "\nInstall the udev rule of \"Boards on USB\" in the README, then plug the board in again.";

constexpr DWORD kIdentityAddress = 180;
constexpr DWORD kSlowReadPause = 20;
constexpr DWORD kBoardIdPause = 100;
constexpr DWORD kLoadPause = 10;
constexpr BYTE kStartGroup = 10;
constexpr BYTE kStartValue = 0xA5;
constexpr BYTE kCaptureInfoGroup = 24;
constexpr DWORD kCaptureInfoValue = 0x3F01;  // bytes 4-5 of the packet: 1, 63
constexpr DWORD kCaptureInfoReceived = 63;
constexpr int kCaptureInfoUsed = 61;
constexpr UINT kStatusTimerMs = 500;
constexpr int kStatusTimerBoardType = 1;  // board types above it run the status timer
constexpr int kDeviceDescriptorSize = 18;
// The scratch buffer of memory reads: a whole piece and some room.
constexpr DWORD kScratchSize = 3146048;

} // namespace

// The library's entry points, bound by name in this order.
struct CHwUsbPort::Binding
{
    void* module = nullptr;
    int (*search)() = nullptr;
    int (*attach)(void**, int, QuaskoNotifyTarget*) = nullptr;
    int (*detach)(void**) = nullptr;
    int (*getConfigSize)(void*, DWORD*) = nullptr;
    int (*getConfig)(void*, BYTE*, DWORD) = nullptr;
    int (*resetDevice)(void*) = nullptr;
    int (*getDriverVersion)(void*, DWORD*, DWORD*, DWORD*) = nullptr;
    int (*read)(void*, int, BYTE*, DWORD, DWORD*) = nullptr;
    int (*write)(void*, int, const BYTE*, DWORD, DWORD*) = nullptr;
    int (*downloadFirmware)(void*, const char*) = nullptr;
    int (*getDeviceDescriptor)(void*, BYTE*, int) = nullptr;
    // Not bound from a library too old to tell why an attach failed.
    int (*getLastError)(char*, int) = nullptr;

    void Bind()
    {
        vantrel::BindEntry(module, "QuaskoGetLastError", getLastError);
        using vantrel::BindEntry;
        BindEntry(module, "QuaskoSearch", search) && BindEntry(module, "QuaskoAttach", attach) &&
            BindEntry(module, "QuaskoDetach", detach) && BindEntry(module, "QuaskoGetConfigSize", getConfigSize) &&
            BindEntry(module, "QuaskoGetConfig", getConfig) && BindEntry(module, "QuaskoResetDevice", resetDevice) &&
            BindEntry(module, "QuaskoGetDriverVersion", getDriverVersion) &&
            BindEntry(module, "QuaskoRead", read) && BindEntry(module, "QuaskoWrite", write) &&
            BindEntry(module, "QuaskoDownloadFirmware", downloadFirmware) &&
            BindEntry(module, "QuaskoGetDeviceDescriptor", getDeviceDescriptor);
    }
};

// The removal notifications of one attach: the library calls Notify on its
// event thread; the call is handed to the thread that attached the board.
struct CHwUsbPort::Removal
{
    std::mutex mutex;
    CHwUsbPort* port = nullptr;  // null once the port moved on
    platform::ThreadCallTarget owner = platform::ThreadCallTarget::Current();
    QuaskoNotifyTarget target{};
    std::weak_ptr<Removal> self;

    static void Notify(void* context, UINT event, const QuaskoBroadcastHandle* header)
    {
        auto* removal = static_cast<Removal*>(context);
        const QuaskoBroadcastHandle h = header ? *header : QuaskoBroadcastHandle{};
        removal->owner.Post([weak = removal->self, event, h] {
            const std::shared_ptr<Removal> alive = weak.lock();
            if (!alive)
                return;
            CHwUsbPort* port = nullptr;
            {
                std::lock_guard<std::mutex> lock(alive->mutex);
                port = alive->port;
            }
            if (port)
                port->OnDeviceChange(event, h.deviceType, h.handle);
        });
    }
};

CHwUsbPort::CHwUsbPort(IUsbPortHost* usbHost, IHwHost* host, IHwClock* clock, const char* libraryName)
    : CHwPort(0, host, clock), m_usbHost(*usbHost), m_pBinding(std::make_unique<Binding>())
{
    m_pBinding->module = vantrel::LoadDriverLibrary(libraryName);
    if (!m_pBinding->module) {
        if (!Host().IsAutomationMode())
            AfxMessageBox(kNoLibraryText, MB_OK);
        return;
    }
    m_pBinding->Bind();
}

CHwUsbPort::~CHwUsbPort()
{
    Detach();
    if (m_pRemoval) {
        std::lock_guard<std::mutex> lock(m_pRemoval->mutex);
        m_pRemoval->port = nullptr;
    }
    // The library stays loaded to the end of the process: the removal
    // thread may still be inside it.
}

BOOL CHwUsbPort::IsLibraryLoaded() const
{
    return m_pBinding->module != nullptr;
}

void CHwUsbPort::MakePacket(DWORD address, DWORD value, BYTE group, WORD operation, BYTE packet[kPacketSize])
{
    for (int i = 0; i < 4; ++i) {
        packet[i] = static_cast<BYTE>(address >> (8 * i));
        packet[4 + i] = static_cast<BYTE>(value >> (8 * i));
    }
    packet[8] = group;
    packet[9] = static_cast<BYTE>(operation);
    packet[10] = static_cast<BYTE>(operation >> 8);
}

// --- transfers ------------------------------------------------------------------------------

int CHwUsbPort::SendPacket(int pipe, const BYTE* data, DWORD length)
{
    Binding& b = *m_pBinding;
    if (!b.write)
        return kNoLibrary;
    if (!m_usbHost.IsUsbAttached() && (m_bReconnecting || Reconnect() == 0))
        return kSendFailed;
    DWORD done = 0;
    return b.write(m_pDevice, pipe, data, length, &done) ? kSent : kSendFailed;
}

int CHwUsbPort::SendCommand(DWORD address, DWORD value, BYTE group, WORD operation)
{
    BYTE packet[kPacketSize];
    MakePacket(address, value, group, operation, packet);
    return SendPacket(kCommandPipe, packet, kPacketSize);
}

BOOL CHwUsbPort::ReceiveBytes(int pipe, BYTE* buffer, DWORD length)
{
    Binding& b = *m_pBinding;
    if (!b.read)
        return FALSE;
    DWORD done = 0;
    if (m_usbHost.IsUsbAttached())
        return b.read(m_pDevice, pipe, buffer, length, &done) ? TRUE : FALSE;
    if (!m_bReconnecting && Reconnect() != 0) {
        if (!m_usbHost.IsUsbAttached())
            return FALSE;
        return b.read(m_pDevice, pipe, buffer, length, &done) ? TRUE : FALSE;
    }
    AfterLostBoard();
    m_usbHost.ClearRunArmed();
    ShowFailure();
    return FALSE;
}

BOOL CHwUsbPort::ReceiveAnswer(BYTE& value)
{
    BYTE answer = 0;
    if (!ReceiveBytes(kAnswerPipe, &answer, 1))
        return FALSE;
    value = answer;
    return TRUE;
}

void CHwUsbPort::ShowFailure()
{
    if (!Host().IsAutomationMode())
        AfxMessageBox(kFailedText, MB_OK);
}

CString CHwUsbPort::AttachFailureText() const
{
    const Binding& b = *m_pBinding;
    if (!b.getLastError)
        return CString();
    char reason[512] = {};
    const int code = b.getLastError(reason, sizeof reason);
    if (code == QUASKO_ERROR_NONE || !reason[0])
        return CString();
    CString text;
    text.Format(kOpenFailedText, reason);
    if (code == QUASKO_ERROR_ACCESS)
        text += kAccessHintText;
    return text;
}

void CHwUsbPort::ShowAttachFailure()
{
    const CString text = AttachFailureText();
    if (!text.IsEmpty() && !Host().IsAutomationMode())
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// The status timer of the larger boards stops while no board is attached
// (the self-test runs its own status reads).
void CHwUsbPort::AfterLostBoard()
{
    if (!m_usbHost.IsSelfTestOpen() && Host().GetBoardType() > kStatusTimerBoardType)
        m_usbHost.StopStatusTimer();
}

// --- registers and commands ------------------------------------------------------------------

BOOL CHwUsbPort::WriteRegister(BYTE group, DWORD address, BYTE value)
{
    if (!IsLibraryLoaded())
        return FALSE;
    if (SendCommand(address, value, group, OpWriteRegister) != kSent) {
        m_usbHost.SetUsbAttached(FALSE);
        return FALSE;
    }
    return TRUE;
}

BOOL CHwUsbPort::ReadRegister(BYTE group, DWORD address, BYTE& value)
{
    if (!IsLibraryLoaded())
        return FALSE;
    if (SendCommand(address, 0, group, OpReadRegister) != kSent || !ReceiveAnswer(value)) {
        m_usbHost.SetUsbAttached(FALSE);
        return FALSE;
    }
    return TRUE;
}

BOOL CHwUsbPort::ReadRegisterSlow(BYTE group, DWORD address, BYTE& value)
{
    if (!IsLibraryLoaded() || SendCommand(address, 0, group, OpSlowReadBegin) != kSent)
        return FALSE;
    Clock().Wait(kSlowReadPause);
    if (SendCommand(address, 0, group, OpSlowReadEnd) != kSent)
        return FALSE;
    return ReceiveAnswer(value);
}

BOOL CHwUsbPort::WriteCommand(BYTE command)
{
    return IsLibraryLoaded() && SendCommand(command, 0, 0, OpCommand) == kSent;
}

BOOL CHwUsbPort::ReadStatus(BYTE& status)
{
    if (!IsLibraryLoaded() || SendCommand(0, 0, 0, OpReadStatus) != kSent || !ReceiveAnswer(status))
        return FALSE;
    return WriteCommand(0);
}

BOOL CHwUsbPort::ReadBoardId(BYTE& id)
{
    if (!IsLibraryLoaded())
        return FALSE;
    Clock().Wait(kBoardIdPause);
    if ((!m_usbHost.IsUsbAttached() || !m_pDevice) && (m_bReconnecting || Reconnect() == 0)) {
        m_usbHost.SetUsbAttached(FALSE);
        m_usbHost.ClearRunArmed();
        return FALSE;
    }
    return SendCommand(kIdentityAddress, 0, 0, OpReadIdentity) == kSent && ReceiveAnswer(id);
}

BOOL CHwUsbPort::LatchCaptureInfo()
{
    return IsLibraryLoaded() && SendCommand(0, kCaptureInfoValue, kCaptureInfoGroup, OpCaptureInfo) == kSent;
}

BOOL CHwUsbPort::ReadCaptureInfo(BYTE* record)
{
    if (!IsLibraryLoaded())
        return FALSE;
    BYTE received[kCaptureInfoReceived] = {};
    if (!ReceiveBytes(kDataPipe, received, kCaptureInfoReceived))
        return FALSE;
    // The board sends a leading byte before the record.
    std::memcpy(record, received + 1, kCaptureInfoUsed);
    return TRUE;
}

// --- memories -------------------------------------------------------------------------------

BOOL CHwUsbPort::WriteRam(BYTE select, DWORD start, DWORD count, const BYTE* data, const CString& name, BOOL,
                          const CString&)
{
    if (!IsLibraryLoaded() || !m_pDevice)
        return FALSE;
    const bool progress = m_usbHost.IsMemoryProgress() && !m_usbHost.IsBusy();
    if (progress) {
        m_usbHost.SetProgressRange(static_cast<int>(count / kBlock));
        const CString text = name.Find("RAM") >= 0 ? "Programming " + name + " ..."
                                                   : "Programming " + name + " RAM ...";
        Host().ShowProgress(text.c_str());
    }
    BOOL sent = SendCommand(start, 0, select, OpWriteMemory) == kSent;
    DWORD at = 0;
    for (; sent && count - at >= kBlock; at += kBlock) {
        sent = SendPacket(kDataPipe, data + at, kBlock) == kSent;
        if (progress)
            m_usbHost.StepProgress();
    }
    if (progress)
        Host().HideProgress();
    if (sent && at < count)
        sent = SendPacket(kDataPipe, data + at, count - at) == kSent;
    return sent;
}

BOOL CHwUsbPort::ReadRam(BYTE select, DWORD, DWORD count, BYTE* data, const CString&, BOOL, const CString& text)
{
    if (!IsLibraryLoaded() || !m_pDevice || (count != 0 && !data))
        return FALSE;
    const bool progress = m_usbHost.IsMemoryProgress() && !m_usbHost.IsBusy() && !text.IsEmpty();
    if (progress) {
        m_usbHost.SetProgressRange(static_cast<int>(count / kReadPiece));
        Host().ShowProgress(text.c_str());
    }
    if (m_scratch.size() < kScratchSize)
        m_scratch.resize(kScratchSize);
    BOOL read = SendCommand(count, 0, select, OpReadMemory) == kSent;
    // The stream: one leading byte, then the data.
    const DWORD stream = count + 1;
    DWORD streamed = 0;
    DWORD stored = 0;
    while (read && streamed < stream) {
        const DWORD left = stream - streamed;
        const DWORD piece =
            left >= kReadPiece ? kReadPiece : (left + kReadPacket - 1) / kReadPacket * kReadPacket;
        read = ReceiveBytes(kDataPipe, m_scratch.data(), piece);
        if (!read)
            break;
        const DWORD skip = streamed == 0 ? 1 : 0;
        const DWORD take = std::min(std::min(piece, left) - skip, count - stored);
        std::memcpy(data + stored, m_scratch.data() + skip, take);
        stored += take;
        if (progress && streamed != 0 && piece == kReadPiece)
            m_usbHost.StepProgress();
        streamed += std::min(piece, left);
    }
    if (progress)
        Host().HideProgress();
    return read;
}

// --- bitstreams ----------------------------------------------------------------------------

int CHwUsbPort::LoadBitstream(const CString& path, WORD guard, const char* text, bool board)
{
    std::ifstream file;
    DWORD size = 0;
    if (!hw::OpenBitstreamFile(path, file, size)) {
        if (!Host().IsAutomationMode())
            AfxMessageBox(hw::kNoBitstreamFileText, MB_OK);
        return kLoadFileNotFound;
    }
    if (!m_pDevice)
        return kLoadNoBoard;
    if (SendCommand(guard, 0, 0, OpBeginBitstream) != kSent)
        return kLoadTransferFailed;

    IHwHost& host = Host();
    const bool own = m_usbHost.IsMemoryProgress() && !m_usbHost.IsBusy();
    const CString before = own ? CString() : m_usbHost.GetProgressText();
    m_usbHost.SetProgressRange(static_cast<int>(size / kBlock));
    host.ShowProgress(text);
    m_usbHost.SetBusy(TRUE);
    if (!board)
        Clock().Wait(kLoadPause);
    // The file goes in blocks as it is read: no file size is too large.
    BYTE block[kBlock];
    DWORD sent = 0;
    bool failed = false;
    while (!failed && sent < size) {
        const DWORD n = std::min(kBlock, size - sent);
        failed = !file.read(reinterpret_cast<char*>(block), n) || SendPacket(kDataPipe, block, n) != kSent;
        if (!failed && n == kBlock)
            m_usbHost.StepProgress();
        sent += n;
    }
    m_usbHost.SetBusy(FALSE);
    if (own)
        host.HideProgress();
    else
        host.ShowProgress(before.c_str());
    if (failed)
        return kLoadTransferFailed;
    if (SendCommand(0, 0, 0, OpEndBitstream) != kSent)
        return kLoadTransferFailed;
    if (!WriteRegister(kStartGroup, 0, 0))
        return kLoadTransferFailed;
    Clock().Wait(kLoadPause);
    if (!WriteRegister(kStartGroup, 0, kStartValue))
        return kLoadTransferFailed;
    if (board) {
        host.ClearBoardDetachedMark();
        host.SetLastBitstreamName(path);
    }
    return kLoadOk;
}

int CHwUsbPort::LoadFpga(const CString& path, int speed)
{
    if (!IsLibraryLoaded())
        return kLoadNoLibrary;
    Host().CloseSampleFileBeforeProgramming(CString());
    m_nPreviousSpeed = speed;
    return LoadBitstream(path, hw::kBoardBitstreamGuard, hw::kProgrammingFpgaText, true);
}

int CHwUsbPort::LoadExpansionFpga(const CString& path)
{
    if (!IsLibraryLoaded())
        return kLoadNoLibrary;
    return LoadBitstream(path, hw::kExpansionBitstreamGuard, hw::kProgrammingExpansionText, false);
}

// --- attach ---------------------------------------------------------------------------------

BOOL CHwUsbPort::Attach(int index)
{
    // Held only inside: a failure never leaves it held.
    std::lock_guard<std::mutex> lock(m_attachMutex);
    m_usbHost.SetUsbAttached(FALSE);
    Binding& b = *m_pBinding;
    if (!b.attach || !b.resetDevice)
        return FALSE;
    // A board still attached stays attached, and the library keeps the
    // removal target it was given then: that target must live on.
    if (!m_pDevice || !m_pRemoval) {
        if (m_pRemoval) {
            std::lock_guard<std::mutex> removalLock(m_pRemoval->mutex);
            m_pRemoval->port = nullptr;
        }
        m_pRemoval = std::make_shared<Removal>();
        m_pRemoval->port = this;
        m_pRemoval->self = m_pRemoval;
        m_pRemoval->target.notify = &Removal::Notify;
        m_pRemoval->target.context = m_pRemoval.get();
    }
    if (!b.attach(&m_pDevice, index, &m_pRemoval->target))
        return FALSE;
    if (!b.resetDevice(m_pDevice)) {
        ShowFailure();
        return FALSE;
    }
    m_usbHost.SetUsbAttached(TRUE);
    return TRUE;
}

const QuaskoNotifyTarget* CHwUsbPort::GetRemovalTarget() const
{
    return m_pRemoval ? &m_pRemoval->target : nullptr;
}

BOOL CHwUsbPort::Detach()
{
    Binding& b = *m_pBinding;
    if (!b.detach)
        return FALSE;
    if (!m_pDevice)
        return TRUE;
    if (!b.detach(&m_pDevice)) {
        m_pDevice = nullptr;  // the library freed the record all the same
        if (!Host().IsAutomationMode())
            AfxMessageBox(kDetachFailedText, MB_OK);
        return FALSE;
    }
    m_pDevice = nullptr;
    return TRUE;
}

void CHwUsbPort::OnDeviceChange(UINT event, DWORD deviceType, DWORD handle)
{
    if (event != QUASKO_DEVICE_REMOVE_COMPLETE || deviceType != QUASKO_DEVTYP_HANDLE || !m_pDevice)
        return;
    DWORD attached = 0;
    std::memcpy(&attached, m_pDevice, sizeof attached);
    if (attached != handle)
        return;
    m_usbHost.SetUsbAttached(FALSE);
    m_usbHost.OnBoardRemoved();
}

BOOL CHwUsbPort::IdentifyBoard()
{
    Binding& b = *m_pBinding;
    if (!b.getDeviceDescriptor)
        return FALSE;
    if (!m_pDevice)
        return TRUE;
    BYTE descriptor[kDeviceDescriptorSize] = {};
    b.getDeviceDescriptor(m_pDevice, descriptor, kDeviceDescriptorSize);
    if ((descriptor[8] | descriptor[9] << 8) != QUASKO_VENDOR_ID)
        return FALSE;
    BYTE id = 0;
    if (!ReadBoardId(id))
        return FALSE;
    for (int type = 0; type <= 3; ++type) {
        for (int variant = 0; variant <= 3; ++variant) {
            if (hw::BoardIdentityCode(type, variant) == id) {
                m_usbHost.SetBoardTypeAndVariant(type, variant);
                return TRUE;
            }
        }
    }
    return FALSE;
}

int CHwUsbPort::AttachFirstBoard()
{
    Binding& b = *m_pBinding;
    if (!b.search)
        return 0;
    if (m_pDevice)
        Detach();
    const int n = b.search();
    if (n == 0)
        return 0;
    if (!Attach(m_nPortIndex)) {
        ShowAttachFailure();
        return 0;
    }
    if (!b.resetDevice(m_pDevice)) {
        ShowFailure();
        return 0;
    }
    if (!IdentifyBoard()) {
        Detach();
        return 0;
    }
    return n;
}

BOOL CHwUsbPort::ReadIdentity(std::array<BYTE, 16>& identity)
{
    identity.fill(0);
    return CHwInterface::ReadEepromOver(*this, Host(), Clock(), identity.data(), kIdentitySize);
}

int CHwUsbPort::Reconnect()
{
    Binding& b = *m_pBinding;
    if (!b.search || m_bReconnecting)
        return 0;
    m_bReconnecting = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_bReconnecting};

    m_usbHost.SetUsbAttached(FALSE);
    const int n = b.search();
    AfterLostBoard();
    m_usbHost.ClearRunArmed();
    if (n == 0)
        return 0;
    const std::array<BYTE, 16> stored = m_usbHost.GetBoardIdentity();
    bool matched = false;
    for (int i = 0; i < n && !matched; ++i) {
        Detach();
        if (!Attach(i))
            continue;
        m_nPortIndex = i;
        std::array<BYTE, 16> identity{};
        matched = ReadIdentity(identity) && identity == stored;
    }
    Detach();
    // The boards tried were attached in turn: none is now.
    m_usbHost.SetUsbAttached(FALSE);
    if (!matched)
        return 0;
    // With several boards the user says which one, even when the board
    // attached before is among them.
    int index = 0;
    if (n > 1) {
        index = m_usbHost.ChooseBoard(n);
        if (index < 0 || index >= n)
            return 0;
    }
    m_nPortIndex = index;
    if (!Attach(index))
        return 0;
    if (!b.resetDevice(m_pDevice)) {
        ShowFailure();
        return 0;
    }
    std::array<BYTE, 16> identity{};
    ReadIdentity(identity);
    m_usbHost.SetBoardIdentity(identity);
    if (!m_usbHost.IsSelfTestOpen() && Host().GetBoardType() > kStatusTimerBoardType)
        m_usbHost.StartStatusTimer(kStatusTimerMs);
    return n;
}
