#include "app/hardware/HwHalPort.h"

#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMMAL.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr DWORD kArgumentRefused = ZEM_MAL_STAGE_ARGUMENT;
constexpr DWORD kLargestAddress = 0xFFFFFF;
constexpr BYTE kCommandAddress = 0;
constexpr BYTE kStatusAddress = 2;
constexpr DWORD kRegisterWritten = 1;  // the parameter of a register write
constexpr DWORD kRegisterRead = 2;     // the parameter of a register read
constexpr DWORD kCaptureInfoParameter = 63;
constexpr DWORD kCaptureInfoSize = 64;
constexpr BYTE kBoardConfigured = 0x10;
constexpr BYTE kExpansionConfigured = 0x40;
constexpr BYTE kCommandLatchInfo = 180;
constexpr BYTE kIdGroup = 11;
constexpr DWORD kIdAddress = 2;
constexpr int kEepromImage = 64;
constexpr int kEepromSize = 128;
constexpr DWORD kRegisterPause = 10;
constexpr DWORD kStatusPause = 10;

constexpr const char* kProgrammingText = "Please wait while programming Hardware ...";
constexpr const char* kNoFileText = "FPGA Load Error, No BPF File Found.";

void PutLe(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// The whole of a bitstream file: 0 with its bytes; 1 when there is no
// regular file with bytes to read; 8 when it is larger than one request of
// the command layer can carry.
int ReadBitstreamFile(const CString& path, std::vector<BYTE>& bytes)
{
    std::error_code error;
    const std::filesystem::path file(path.c_str());
    if (path.IsEmpty() || !std::filesystem::is_regular_file(file, error))
        return kLoadFileNotFound;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size == 0)
        return kLoadFileNotFound;
    if (size > CZEMMAL::kScratchSize)
        return kLoadTransferFailed;
    std::ifstream in(file, std::ios::binary);
    bytes.resize(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return kLoadFileNotFound;
    return kLoadOk;
}

} // namespace

CHwHalPort::CHwHalPort(IHwHost* host, IHwClock* clock) : CHwPort(-1, host, clock)
{
}

CHwHalPort::~CHwHalPort()
{
    LetGoOfLayer();
}

void CHwHalPort::LetGoOfLayer()
{
    if (!m_pLayer)
        return;
    // Detached through the command layer, so that the device manager gives
    // the board's address lease back; not when the manager is gone already.
    if (m_pLayer->IsInitialized() && CZEMDeviceManager::ms_pDeviceManager)
        m_pLayer->DetachDevice();
    m_pLayer->ShutDown();
    m_pLayer.reset();
    m_pHal = nullptr;
}

void CHwHalPort::SetCommandLayer(CZEMMAL* layer)
{
    if (layer != m_pLayer.get()) {
        LetGoOfLayer();
        m_pLayer.reset(layer);
    }
    m_pHal = layer ? layer->GetHAL() : nullptr;
}

BOOL CHwHalPort::MakeRequest(BYTE group, DWORD address, DWORD parameter, BYTE header[kHeaderSize])
{
    if (address > kLargestAddress)
        return FALSE;
    header[0] = 0;
    header[1] = 0;
    PutLe(header + 2, (address << 8) + group);
    PutLe(header + 6, parameter);
    PutLe(header + 10, 0);
    return TRUE;
}

BOOL CHwHalPort::Result(DWORD result)
{
    m_dwLastError = result;
    return result == 0 ? TRUE : FALSE;
}

BOOL CHwHalPort::Write(BYTE group, DWORD address, DWORD parameter, const BYTE* data, DWORD size)
{
    if (!m_pLayer)
        return Result(kNoCommandLayer);
    BYTE header[kHeaderSize];
    if (!MakeRequest(group, address, parameter, header) || (size != 0 && !data))
        return Result(kArgumentRefused);
    return Result(m_pLayer->GeneralWrite(header, data, size));
}

BOOL CHwHalPort::Read(BYTE group, DWORD address, DWORD parameter, BYTE* out, DWORD size)
{
    if (!m_pLayer)
        return Result(kNoCommandLayer);
    BYTE header[kHeaderSize];
    if (!MakeRequest(group, address, parameter, header) || !out)
        return Result(kArgumentRefused);
    return Result(m_pLayer->GeneralRead(header, out, size));
}

// --- registers, commands and status ------------------------------------------------------

BOOL CHwHalPort::WriteRegister(BYTE group, DWORD address, BYTE value)
{
    return Write(group, address, kRegisterWritten, &value, 1);
}

BOOL CHwHalPort::WriteRegisters(BYTE group, DWORD first, const BYTE* data, int count)
{
    if (!m_pLayer)
        return Result(kNoCommandLayer);
    if (count < 0)
        return Result(kArgumentRefused);
    Clock().Wait(kRegisterPause);
    return Write(group, first, static_cast<DWORD>(count), data, static_cast<DWORD>(count));
}

BOOL CHwHalPort::ReadRegister(BYTE group, DWORD address, BYTE& value)
{
    if (!m_pLayer)
        return Result(kNoCommandLayer);
    Clock().Wait(kRegisterPause);
    return Read(group, address, kRegisterRead, &value, 1);
}

BOOL CHwHalPort::ReadRegisterSlow(BYTE, DWORD address, BYTE& value)
{
    if (!m_pLayer)
        return Result(kNoCommandLayer);
    if (address >= static_cast<DWORD>(kEepromImage))
        return Result(kArgumentRefused);
    BYTE image[kEepromImage] = {};
    if (!Result(m_pLayer->GetSeepromData(image, kEepromImage)))
        return FALSE;
    value = image[address];
    return TRUE;
}

BOOL CHwHalPort::ReadSerialEeprom(BYTE* buffer, int count)
{
    if (!m_pLayer)
        return Result(kNoCommandLayer);
    if (count < 0 || (count > 0 && !buffer))
        return Result(kArgumentRefused);
    if (count > 0)
        std::memset(buffer, 0, static_cast<size_t>(count));
    const BYTE length = static_cast<BYTE>(count < kEepromSize ? count : kEepromSize);
    return Result(m_pLayer->GetSeepromData(buffer, length));
}

BOOL CHwHalPort::WriteCommand(BYTE command)
{
    return Write(kControlGroup, kCommandAddress, kRegisterWritten, &command, 1);
}

BOOL CHwHalPort::ReadStatus(BYTE& status)
{
    if (!Read(kControlGroup, kStatusAddress, kRegisterRead, &status, 1))
        return FALSE;
    return WriteCommand(0);
}

BOOL CHwHalPort::ReadBoardId(BYTE& id)
{
    if (!m_pLayer || !CZEMDeviceManager::GetInstance()->IsConnectable(m_pLayer->GetDeviceId()))
        return FALSE;
    id = hw::BoardIdentityCode(Host().GetBoardType(), Host().GetBoardVariant());
    return TRUE;
}

BOOL CHwHalPort::CheckBoardId()
{
    BYTE value = 0;
    return ReadRegister(kIdGroup, kIdAddress, value);
}

BOOL CHwHalPort::LatchCaptureInfo()
{
    return WriteCommand(kCommandLatchInfo);
}

BOOL CHwHalPort::ReadCaptureInfo(BYTE* record)
{
    return Read(kCaptureInfoGroup, 0, kCaptureInfoParameter, record, kCaptureInfoSize);
}

BOOL CHwHalPort::Attach(int)
{
    if (!m_pHal)
        return Result(kNoCommandLayer);
    return Result(m_pHal->AttachPort());
}

BOOL CHwHalPort::Detach()
{
    if (!m_pHal)
        return Result(kNoCommandLayer);
    return Result(m_pHal->DetachPort());
}

// --- memories -------------------------------------------------------------------------------

BOOL CHwHalPort::WriteRam(BYTE select, DWORD start, DWORD count, const BYTE* data, const CString&, BOOL,
                          const CString&)
{
    IHwHost& host = Host();
    host.ShowProgress(kProgrammingText);
    host.BeginWaitCursor();
    const BOOL written = count == 0 ? TRUE : Write(select, start, count, data, count);
    host.HideProgress();
    host.EndWaitCursor();
    return written;
}

BOOL CHwHalPort::ReadRam(BYTE select, DWORD start, DWORD count, BYTE* data, const CString&, BOOL, const CString&)
{
    if (count != 0 && !data)
        return Result(kArgumentRefused);
    IHwHost& host = Host();
    host.BeginWaitCursor();
    DWORD done = 0;
    BOOL read = TRUE;
    while (read && count - done >= kReadPiece) {
        read = Read(select, start + done, kReadPiece, data + done, kReadPiece);
        done += kReadPiece;
    }
    const DWORD rest = count - done;
    if (read && rest != 0) {
        if (rest % 2 == 0) {
            read = Read(select, start + done, rest, data + done, rest);
        } else {
            // The board sends whole words: the extra byte stays out of the
            // caller's buffer.
            std::vector<BYTE> words(rest + 1);
            read = Read(select, start + done, rest, words.data(), rest + 1);
            if (read)
                std::memcpy(data + done, words.data(), rest);
        }
    }
    host.EndWaitCursor();
    return read;
}

// --- bitstreams ----------------------------------------------------------------------------

int CHwHalPort::LoadBitstream(const CString& path, BYTE group, BYTE configuredBit)
{
    IHwHost& host = Host();
    std::vector<BYTE> bytes;
    const int file = ReadBitstreamFile(path, bytes);
    if (file == kLoadFileNotFound) {
        if (!host.IsAutomationMode())
            AfxMessageBox(kNoFileText, MB_OK);
        return kLoadFileNotFound;
    }
    if (file != kLoadOk) {
        // Larger than the command layer can send: nothing goes to the board.
        Result(kArgumentRefused);
        return file;
    }
    host.ShowProgress(kProgrammingText);
    host.BeginWaitCursor();
    const DWORD size = static_cast<DWORD>(bytes.size());
    if (!Write(group, 0, size, bytes.data(), size)) {
        host.HideProgress();
        host.EndWaitCursor();
        return kLoadTransferFailed;
    }
    bytes.clear();
    Clock().Wait(kStatusPause);
    BYTE status = 0;
    const BOOL read = ReadStatus(status);
    host.HideProgress();
    if (!read || (status & configuredBit) == 0) {
        host.EndWaitCursor();
        return kLoadStatusError;
    }
    host.ClearBoardDetachedMark();
    if (group == kBoardBitstream)
        host.SetLastBitstreamName(path);
    host.EndWaitCursor();
    return kLoadOk;
}

int CHwHalPort::LoadFpga(const CString& path, int speed)
{
    Host().CloseSampleFileBeforeProgramming(CString());
    m_nPreviousSpeed = speed;
    return LoadBitstream(path, kBoardBitstream, kBoardConfigured);
}

int CHwHalPort::LoadExpansionFpga(const CString& path)
{
    return LoadBitstream(path, kExpansionBitstream, kExpansionConfigured);
}
