#include "hal/ZEMUsbDevice.h"

#include "drivers/usb/Quasko.h"
#include "hal/DriverLibrary.h"
#include "hal/ZEMDeviceManager.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

IMPLEMENT_DYNAMIC(CZEMUsbDevice, CZEMPortControl)

namespace {

// The library's entry points, bound in this order.
struct QuaskoBinding
{
    void* module = nullptr;
    decltype(&QuaskoSearch) search = nullptr;
    decltype(&QuaskoAttach) attach = nullptr;
    decltype(&QuaskoAttachDevice) attachDevice = nullptr;
    decltype(&QuaskoDetach) detach = nullptr;
    decltype(&QuaskoReadDeviceStatus) readDeviceStatus = nullptr;
    decltype(&QuaskoGetConfigSize) getConfigSize = nullptr;
    decltype(&QuaskoGetConfig) getConfig = nullptr;
    decltype(&QuaskoDownloadFirmware) downloadFirmware = nullptr;
    decltype(&QuaskoResetDevice) resetDevice = nullptr;
    decltype(&QuaskoGetDriverVersion) getDriverVersion = nullptr;
    decltype(&QuaskoRead) read = nullptr;
    decltype(&QuaskoWrite) write = nullptr;
    decltype(&QuaskoGetDeviceDescriptor) getDeviceDescriptor = nullptr;
    decltype(&QuaskoInterfaceIsUSB2) interfaceIsUSB2 = nullptr;
    decltype(&QuaskoInterfaceIsFX2Chip) interfaceIsFX2Chip = nullptr;
    decltype(&QuaskoFx2ChipXilinxProgram) fx2ChipXilinxProgram = nullptr;
    decltype(&QuaskoFx2ChipXilinxVersion) fx2ChipXilinxVersion = nullptr;
    decltype(&QuaskoDownloadFx2ChipFirmware) downloadFx2ChipFirmware = nullptr;
    decltype(&QuaskoGetUSBDeviceFileName) getUSBDeviceFileName = nullptr;
    decltype(&QuaskoGetBusyDeviceData) getBusyDeviceData = nullptr;
    decltype(&QuaskoSetBusyDeviceData) setBusyDeviceData = nullptr;
    // Not bound from a library too old to tell why an attach failed.
    decltype(&QuaskoGetLastError) getLastError = nullptr;
};

QuaskoBinding g_quasko;
std::string g_libraryName = "libquasko.so";

// Binds every entry point in order; false when one is missing.
bool BindAll(void* module, QuaskoBinding& b)
{
    using vantrel::BindEntry;
    return BindEntry(module, "QuaskoSearch", b.search) && BindEntry(module, "QuaskoAttach", b.attach) &&
           BindEntry(module, "QuaskoAttachDevice", b.attachDevice) && BindEntry(module, "QuaskoDetach", b.detach) &&
           BindEntry(module, "QuaskoReadDeviceStatus", b.readDeviceStatus) &&
           BindEntry(module, "QuaskoGetConfigSize", b.getConfigSize) &&
           BindEntry(module, "QuaskoGetConfig", b.getConfig) &&
           BindEntry(module, "QuaskoDownloadFirmware", b.downloadFirmware) &&
           BindEntry(module, "QuaskoResetDevice", b.resetDevice) &&
           BindEntry(module, "QuaskoGetDriverVersion", b.getDriverVersion) &&
           BindEntry(module, "QuaskoRead", b.read) && BindEntry(module, "QuaskoWrite", b.write) &&
           BindEntry(module, "QuaskoGetDeviceDescriptor", b.getDeviceDescriptor) &&
           BindEntry(module, "QuaskoInterfaceIsUSB2", b.interfaceIsUSB2) &&
           BindEntry(module, "QuaskoInterfaceIsFX2Chip", b.interfaceIsFX2Chip) &&
           BindEntry(module, "QuaskoFx2ChipXilinxProgram", b.fx2ChipXilinxProgram) &&
           BindEntry(module, "QuaskoFx2ChipXilinxVersion", b.fx2ChipXilinxVersion) &&
           BindEntry(module, "QuaskoDownloadFx2ChipFirmware", b.downloadFx2ChipFirmware) &&
           BindEntry(module, "QuaskoGetUSBDeviceFileName", b.getUSBDeviceFileName) &&
           BindEntry(module, "QuaskoGetBusyDeviceData", b.getBusyDeviceData) &&
           BindEntry(module, "QuaskoSetBusyDeviceData", b.setBusyDeviceData);
}

constexpr int kCommandDataPipe = 2;
constexpr int kControllerCommandPipe = 0;
constexpr int kControllerReplyPipe = 1;
constexpr int kFurtherReads = 5;
constexpr DWORD kSpartanPacket = 64;
constexpr BYTE kOpResetDCM = 0x1F;
constexpr BYTE kOpProductId = 0x5B;
constexpr BYTE kOpBootRead = 0xF2;
constexpr BYTE kOpBootWrite = 0xF1;
constexpr DWORD kBootBlock = 60;
constexpr DWORD kBootBlocks = 136;

struct SizeColumn
{
    DWORD packet, packetData, buffer, data;
};
constexpr SizeColumn kFullSpeed{64, 62, 0x100000, 0xF8000};
constexpr SizeColumn kHighSpeed{512, 510, 0x800000, 0x7F8000};

} // namespace

CZEMUsbDevice::CZEMUsbDevice() = default;

CZEMUsbDevice::~CZEMUsbDevice()
{
    // A board still held is given back, not left claimed for the process.
    if (m_device)
        DetachPort();
}

void CZEMUsbDevice::SetDriverLibraryName(const char* name)
{
    g_libraryName = name ? name : "";
}

DWORD CZEMUsbDevice::Initialize(void* notifyTarget, CString, LONG, int, CString)
{
    if (m_opened)
        return 0;
    void* module = vantrel::LoadDriverLibrary(g_libraryName.c_str());
    QuaskoBinding binding;
    binding.module = module;
    if (!module || !BindAll(module, binding))
        return ZEM_USB_E_LIBRARY;
    vantrel::BindEntry(module, "QuaskoGetLastError", binding.getLastError);
    g_quasko = binding;
    m_notifyTarget = notifyTarget;
    m_opened = 1;
    return 0;
}

DWORD CZEMUsbDevice::ShutDown()
{
    if (!m_opened)
        return 0;
    if (m_device)
        DetachPort();
    const DWORD result = vantrel::FreeDriverLibrary(g_quasko.module) ? 0 : ZEM_USB_E_FREE;
    m_notifyTarget = nullptr;
    m_opened = 0;
    return result;
}

DWORD CZEMUsbDevice::Reset()
{
    if (!m_device || !g_quasko.resetDevice(m_device))
        return ZEM_USB_E_RESET;
    return 0;
}

int CZEMUsbDevice::ReadDeviceDescriptor()
{
    BYTE descriptor[18] = {};
    if (!g_quasko.getDeviceDescriptor(m_device, descriptor, sizeof descriptor))
        return 0;
    if ((descriptor[8] | descriptor[9] << 8) != ZEM_USB_VENDOR_ID)
        return 0;
    m_productId = static_cast<WORD>(descriptor[10] | descriptor[11] << 8);
    m_productVersion = static_cast<WORD>(descriptor[12] | descriptor[13] << 8);
    return 1;
}

void CZEMUsbDevice::SetBufferSizes(int highSpeed)
{
    const SizeColumn& c = highSpeed ? kHighSpeed : kFullSpeed;
    m_sendPacketSize = m_recvPacketSize = m_sendPacketBufferSize = m_recvPacketBufferSize = c.packet;
    m_sendPacketDataSize = m_recvPacketDataSize = c.packetData;
    m_sendBufferSize = m_recvBufferSize = c.buffer;
    m_sendDataSize = m_recvDataSize = c.data;
}

DWORD CZEMUsbDevice::AttachPort()
{
    if (!m_opened)
        return ZEM_USB_E_ATTACH;
    if (!g_quasko.attachDevice(&m_device, m_deviceFileName, static_cast<QuaskoNotifyTarget*>(m_notifyTarget))) {
        ReportAttachFailure();
        return ZEM_USB_E_ATTACH;
    }
    m_ownBoard = ReadDeviceDescriptor();
    const int highSpeed = g_quasko.interfaceIsUSB2(m_device) ? 1 : 0;
    SetBufferSizes(highSpeed);
    m_usb2 = highSpeed;
    m_attached = 1;
    g_quasko.setBusyDeviceData(m_deviceFileName, m_offlineMac, m_productId);
    return 0;
}

// The library's reason for a failed attach becomes the device manager's
// last error message, which whoever attached the board shows.
void CZEMUsbDevice::ReportAttachFailure()
{
    if (!g_quasko.getLastError)
        return;
    char reason[512] = {};
    if (g_quasko.getLastError(reason, sizeof reason) == QUASKO_ERROR_NONE || !reason[0])
        return;
    CZEMDeviceManager::GetInstance()->SetLastError(FormatString("The USB board could not be opened: %s.", reason));
}

DWORD CZEMUsbDevice::DetachPort()
{
    m_identityValid = 0;
    if (!m_device || !m_opened)
        return ZEM_USB_E_DETACH;
    const int detached = g_quasko.detach(&m_device);
    // The library frees the record even when it reports a failure.
    if (!m_device)
        m_attached = 0;
    return detached ? 0 : ZEM_USB_E_DETACH;
}

DWORD CZEMUsbDevice::Read(BYTE* buffer, DWORD length, DWORD* done)
{
    DWORD got = 0;
    if (!m_device || !buffer || !g_quasko.read(m_device, kCommandDataPipe, buffer, length, &got)) {
        if (done)
            *done = got;
        return ZEM_USB_E_READ;
    }
    DWORD filled = got;
    // The rest may come in further pieces: up to five more reads.
    for (int attempt = 0; filled < length && attempt < kFurtherReads; ++attempt) {
        const DWORD missing = length - filled;
        got = 0;
        if (!g_quasko.read(m_device, kCommandDataPipe, buffer + filled, missing, &got)) {
            if (done)
                *done = filled;
            return ZEM_USB_E_READ;
        }
        if (got > missing)
            break;
        filled += got;
    }
    if (done)
        *done = filled;
    return filled == length ? 0 : ZEM_USB_E_READ;
}

DWORD CZEMUsbDevice::Write(BYTE* buffer, DWORD length, DWORD* done)
{
    DWORD sent = 0;
    const int ok = m_device && buffer && g_quasko.write(m_device, kCommandDataPipe, buffer, length, &sent);
    if (done)
        *done = sent;
    return ok ? 0 : ZEM_USB_E_WRITE;
}

void CZEMUsbDevice::GetIdentityRequest(BYTE request[2])
{
    request[0] = 0x01;
    request[1] = m_usb2 ? 0x02 : 0x01;
}

int CZEMUsbDevice::InterfaceIsFX2Chip()
{
    return m_device && g_quasko.interfaceIsFX2Chip(m_device) ? 1 : 0;
}

DWORD CZEMUsbDevice::ResetDCM()
{
    if (!InterfaceIsFX2Chip())
        return 0;
    BYTE request[2] = {kOpResetDCM, 0x01};
    DWORD done = 0;
    if (Write(request, 2, &done) != 0 || done < 2)
        return ZEM_E_REQUEST_SHORT;
    return 0;
}

DWORD CZEMUsbDevice::GetSpartanVerFX2Chip(DWORD* version)
{
    return m_device && g_quasko.fx2ChipXilinxVersion(m_device, version) ? 0 : ZEM_USB_E_FPGA_VERSION;
}

DWORD CZEMUsbDevice::GetDeviceHandle() const
{
    DWORD held = 0;
    if (m_device)
        std::memcpy(&held, m_device, sizeof held);
    return held;
}

int CZEMUsbDevice::LoadUSBFirmware(char* file, ZemProgressFunction progress)
{
    if (!m_device)
        return 0;
    if (InterfaceIsFX2Chip())
        return g_quasko.downloadFx2ChipFirmware(m_device, file, progress) ? 1 : 0;
    return g_quasko.downloadFirmware(m_device, file) ? 1 : 0;
}

int CZEMUsbDevice::LoadSpartan(char* file, ZemProgressFunction progress)
{
    if (!m_device)
        return 0;
    if (InterfaceIsFX2Chip())
        return g_quasko.fx2ChipXilinxProgram(m_device, file, progress) ? 1 : 0;
    std::FILE* f = file ? std::fopen(file, "rb") : nullptr;
    if (!f)
        return 0;
    std::vector<BYTE> image;
    BYTE chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        image.insert(image.end(), chunk, chunk + got);
    std::fclose(f);

    const size_t packets = (image.size() + kSpartanPacket - 1) / kSpartanPacket;
    for (size_t i = 0; i < packets; ++i) {
        const DWORD size = static_cast<DWORD>(std::min<size_t>(kSpartanPacket, image.size() - i * kSpartanPacket));
        DWORD done = 0;
        if (Write(&image[i * kSpartanPacket], size, &done) != 0 || done != size)
            return 0;
        BYTE ack[2] = {0xFF, 0xFF};
        done = 0;
        if (Read(ack, 2, &done) != 0 || done != 2 || (ack[0] | ack[1]) != 0)
            return 0;
        if (progress)
            progress(static_cast<int>(i * 100 / packets));
    }
    return 1;
}

bool CZEMUsbDevice::PipeWrite(int pipe, const BYTE* data, DWORD length)
{
    DWORD done = 0;
    return g_quasko.write(m_device, pipe, data, length, &done) && done == length;
}

bool CZEMUsbDevice::PipeRead(int pipe, BYTE* data, DWORD length, DWORD* done)
{
    *done = 0;
    return g_quasko.read(m_device, pipe, data, length, done) != 0;
}

int CZEMUsbDevice::UpdateProductId(WORD productId, int programBoard)
{
    if (m_portType != ZEM_PORT_USB || !m_attached || !m_device)
        return 0;
    if (!m_identityValid) {
        if (ReadIdentity() != 0)
            return 0;
        m_identityValid = 1;
    }
    if (programBoard) {
        const int programmed = (m_productVersion & 0xFFF) > 0x110 ? WriteProductIdToBoard(productId)
                                                                   : PatchBootImageProductId(productId);
        if (!programmed)
            return 0;
    }
    // The EEPROM copy follows; its failure does not undo the programming.
    if (ReadSEEPROMImage() == 0) {
        m_seeprom[118] = static_cast<BYTE>(productId >> 8);
        m_seeprom[119] = static_cast<BYTE>(productId);
        WriteSEEPROMImage();
    }
    return 1;
}

int CZEMUsbDevice::WriteProductIdToBoard(WORD productId)
{
    const bool fx2 = InterfaceIsFX2Chip() != 0;
    const WORD value = static_cast<WORD>((productId & 0xFFF) | (fx2 ? 0x3000 : 0x2000));
    const BYTE low = static_cast<BYTE>(value);
    const BYTE high = static_cast<BYTE>(value >> 8);
    if (fx2) {
        const BYTE request[4] = {kOpProductId, 0x02, low, high};
        return PipeWrite(kControllerCommandPipe, request, sizeof request) ? 1 : 0;
    }
    return WriteProductIdCommands(low, high);
}

int CZEMUsbDevice::WriteProductIdCommands(BYTE low, BYTE high)
{
    const BYTE begin[2] = {kOpProductId, 0x01};
    const BYTE set[4] = {kOpProductId, 0x02, low, high};
    const BYTE end[2] = {kOpProductId, 0x03};
    return PipeWrite(kCommandDataPipe, begin, 2) && PipeWrite(kCommandDataPipe, set, 4) &&
                   PipeWrite(kCommandDataPipe, end, 2)
               ? 1
               : 0;
}

int CZEMUsbDevice::PatchBootImageProductId(WORD productId)
{
    const BYTE low = static_cast<BYTE>(productId);
    const BYTE high = static_cast<BYTE>(productId >> 8);
    if (!InterfaceIsFX2Chip())
        return WriteProductIdCommands(low, high);
    // The controller's boot EEPROM holds the USB descriptors: read it whole.
    std::vector<BYTE> image(kBootBlock * kBootBlocks, 0xFF);
    for (DWORD block = 0; block < kBootBlocks; ++block) {
        const DWORD address = block * kBootBlock;
        const BYTE request[4] = {kOpBootRead, static_cast<BYTE>(kBootBlock), static_cast<BYTE>(address >> 8),
                                 static_cast<BYTE>(address)};
        BYTE reply[64] = {};
        DWORD done = 0;
        if (!PipeWrite(kControllerCommandPipe, request, sizeof request) ||
            !PipeRead(kControllerReplyPipe, reply, sizeof reply, &done) || done != sizeof reply)
            return 0;
        std::memcpy(&image[address], reply + 4, kBootBlock);
    }
    // Every place that holds the vendor and the current product id, as the
    // descriptor stores them, gets the new product id.
    const BYTE pattern[4] = {static_cast<BYTE>(ZEM_USB_VENDOR_ID), static_cast<BYTE>(ZEM_USB_VENDOR_ID >> 8),
                             static_cast<BYTE>(m_productId), static_cast<BYTE>(m_productId >> 8)};
    for (size_t m = 0; m + sizeof pattern <= image.size();) {
        if (std::memcmp(&image[m], pattern, sizeof pattern) != 0) {
            ++m;
            continue;
        }
        const size_t at = m + 2;
        const BYTE patch[6] = {kOpBootWrite, 0x02, static_cast<BYTE>(at >> 8), static_cast<BYTE>(at), low, high};
        BYTE ack[2] = {};
        DWORD done = 0;
        if (!PipeWrite(kControllerCommandPipe, patch, sizeof patch) ||
            !PipeRead(kControllerReplyPipe, ack, sizeof ack, &done) || done != sizeof ack || ack[0] != kOpBootWrite)
            return 0;
        m += sizeof pattern;
    }
    return 1;
}

int CZEMUsbDevice::LibrarySearch()
{
    return g_quasko.search ? g_quasko.search() : 0;
}

int CZEMUsbDevice::LibraryGetDeviceFileName(int index, char* name)
{
    return g_quasko.getUSBDeviceFileName ? g_quasko.getUSBDeviceFileName(index, name) : 0;
}

int CZEMUsbDevice::LibraryGetBusyDeviceData(const char* name, BYTE mac[6], WORD* productId)
{
    return g_quasko.getBusyDeviceData ? g_quasko.getBusyDeviceData(name, mac, productId) : 0;
}

int CZEMUsbDevice::LibrarySetBusyDeviceData(const char* name, const BYTE mac[6], WORD productId)
{
    return g_quasko.setBusyDeviceData ? g_quasko.setBusyDeviceData(name, mac, productId) : 0;
}

CString CZEMUsbDevice::DriverLibraryPath()
{
    // Loaded by its name, so that the file is the one the name gives now
    // (an already loaded library is only counted once more).
    void* module = vantrel::LoadDriverLibrary(g_libraryName.c_str());
    if (!module)
        return CString();
    const std::string path = vantrel::DriverFileOf(vantrel::DriverEntry(module, "QuaskoSearch"));
    vantrel::FreeDriverLibrary(module);
    return path;
}
