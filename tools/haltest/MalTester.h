// The MAL tester's work on a board's command layer: one call per button
// with the values of the dialog's fields, the result code shown in the
// status line; the FPGA images of both board families and the firmware
// loads. The fields are the dialog's texts, copied in before a command and
// out after it; boxes go through the platform's seam. Plain logic: the
// window asks for the files and the waits.
#pragma once

#include "platform/Types.h"

#include <optional>
#include <string>
#include <vector>

class CZEMMAL;

namespace brenlow {

struct SMalFields
{
    std::string status;        // 1005
    std::string boardId;       // 1021
    std::string mac;           // 1022
    std::string running;       // 1027
    std::string triggered;     // 1028
    std::string configWord;    // 1030, value reading
    std::string configBytes;   // 1031, byte reading in pairs
    std::string bankNumbers;   // 1034
    std::string bufferSize;    // 1036, decimal
    std::string postTrigSize;  // 1037, decimal
    std::string startAddress = "0";  // 1039
    std::string endAddress = "0";    // 1040
    bool compressed = false;         // 1064
    std::string virtexBus;           // 1052
    std::string kwtIndex = "1";      // 1066
    bool bypassHeader = false;       // 1088
    std::string fpgaIndex = "1";     // 1067
    std::string fpgaId = "0";        // 1059, decimal
    std::string address;             // 1062, byte reading
    std::string data;                // 1063, byte reading
    std::string productId;           // 1070, value reading
};

// The code of an FPGA load whose file cannot be used.
constexpr DWORD kFpgaFileError = 0x1000000;
// The header of a KWT style image, skipped unless bypassed.
constexpr size_t kKwtHeaderSize = 128;

// The bytes a KWT style image loads: without its header, or whole; nothing
// when the file is shorter than the header it should skip.
std::optional<std::vector<BYTE>> KwtImage(const std::vector<BYTE>& file, bool bypassHeader);
// A QNV style image: every byte's bits in reverse order.
BYTE ReverseBits(BYTE value);
std::vector<BYTE> QnvImage(const std::vector<BYTE>& file);
// The whole of a regular file of at most 4 GB; nothing when it cannot be
// opened or read whole.
std::optional<std::vector<BYTE>> ReadImageFile(const std::string& path);

enum class Firmware
{
    EzUsb,    // 1047 "Load Hex, EZUSB"
    Spartan,  // 1048 "Load Spartan"
};

class CMalTester
{
public:
    // dumpFile: where Dump Memory writes.
    CMalTester(CZEMMAL& mal, std::string dumpFile);

    SMalFields fields;

    void StartupRequest();
    void GetDeviceStatus();
    void GetDeviceConfig();
    void SetDeviceConfig();
    void GetMemoryConfig();
    void SetMemorySetting();
    void DumpMemory();
    void EnableVirtex(int bus);
    void DisableVirtexBus();
    // The KWT load's index check (a box when it is neither 1 nor 2); the
    // window asks for the file only when it holds.
    bool KwtIndexValid() const;
    void LoadKwt(const std::string& path);
    void LoadQnv(const std::string& path);
    void GetFpgaId();
    void SetFpgaId();
    void ReadSingleData();
    void WriteSingleData();
    void UpdateProductId();
    // The firmware loads' port check (a box when the board is not on USB);
    // the window asks for the file only when it holds.
    bool FirmwareAllowed() const;
    // After the file dialog: the load when a path was chosen, the status,
    // and the box that asks for a power cycle.
    void LoadFirmware(Firmware which, const std::string& path);

    CZEMMAL& Mal() { return m_mal; }

private:
    // The checks of hexadecimal and decimal fields: a box naming the first
    // character that is no digit of the field's reading.
    bool HexFieldValid(const std::string& text, const char* name) const;
    bool IndexValid(const std::string& text) const;

    CZEMMAL& m_mal;
    std::string m_dumpFile;
};

} // namespace brenlow
