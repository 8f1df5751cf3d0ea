/*
 * Carries out each tester command as a call on the CZEMMAL object or its HAL and turns the result
 * into a status text. A command takes its arguments as text from `fields`, converts them, makes
 * the call and writes the results back into `fields`, so the caller fills the fields before a
 * command and shows them after it. Several commands check their text first; a failed check shows a
 * box and returns with the fields as they were. The image loads read a file whole into memory, cut
 * or convert it there and pass on the bytes.
 */
#include "tools/haltest/MalTester.h"

#include "tools/haltest/HexText.h"

#include "hal/Vantrel.h"
#include "hal/ZEMEEPROM.h"
#include "hal/ZEMMAL.h"
#include "platform/MessageBox.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <limits>

namespace brenlow {

namespace {

void Box(const std::string& text)
{
    AfxMessageBox(text.c_str());
}

const char* YesNo(int value)
{
    return value ? "Yes" : "No";
}

} // namespace

// A file of 1128 bytes gives an image of 1000. One of exactly 128 gives an empty image, and one of
// 127 gives nothing, since the start of the copy would lie past the end.
std::optional<std::vector<BYTE>> KwtImage(const std::vector<BYTE>& file, bool bypassHeader)
{
    if (bypassHeader)
        return file;
    if (file.size() < kKwtHeaderSize)
        return std::nullopt;
    return std::vector<BYTE>(file.begin() + kKwtHeaderSize, file.end());
}

// Bit n moves to bit 7 - n: 0x01 becomes 0x80, and 0x13 (0001 0011) becomes 0xC8 (1100 1000).
// Applying it twice gives the first value back.
BYTE ReverseBits(BYTE value)
{
    BYTE reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (value & (1u << bit))
            reversed |= static_cast<BYTE>(0x80u >> bit);
    return reversed;
}

std::vector<BYTE> QnvImage(const std::vector<BYTE>& file)
{
    std::vector<BYTE> image(file.size());
    for (size_t i = 0; i < file.size(); ++i)
        image[i] = ReverseBits(file[i]);
    return image;
}

std::optional<std::vector<BYTE>> ReadImageFile(const std::string& path)
{
    struct stat st{};
    // The limit is that of a DWORD because the loads pass the image size to LoadFpga as one; a
    // larger size would be cut by that cast.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > std::numeric_limits<DWORD>::max())
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::vector<BYTE> bytes(static_cast<size_t>(st.st_size));
    // An empty file skips the read and gives an empty vector, which is not a failure. A file that
    // shrank after the stat call ends the read early and gives nothing.
    if (!bytes.empty() && !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}

// Keeps a reference to the command layer, which must outlive this object. Its HAL must already
// exist, since the product id field is filled here, padded to four digits: 0x2A shows as "002A".
CMalTester::CMalTester(CZEMMAL& mal, std::string dumpFile) : m_mal(mal), m_dumpFile(std::move(dumpFile))
{
    fields.productId = Format("%04X", m_mal.GetHAL()->GetProductId());
}

// Shows the box itself, so a caller that gets false has only to return.
bool CMalTester::HexFieldValid(const std::string& text, const char* name) const
{
    if (const auto bad = FirstNonHexDigit(text)) {
        Box(NotHexMessage(*bad, name));
        return false;
    }
    return true;
}

bool CMalTester::IndexValid(const std::string& text) const
{
    const int index = ReadInt(text);
    if (index < 1 || index > 2) {
        Box("Virtex index is 1 or 2");
        return false;
    }
    return true;
}

void CMalTester::StartupRequest()
{
    // With no board attached the earlier texts stay, the status line included.
    if (!m_mal.IsAttached())
        return;
    // Zeroed first because the fields are written whatever the code is: a call that fails without
    // setting them shows 0, not a stray value.
    BYTE boardId = 0;
    CString mac;
    const DWORD code = m_mal.StartupRequest(&boardId, &mac);
    fields.boardId = Format("%X", boardId);
    fields.mac = mac.c_str();
    fields.status = Format("ZEMMAL StartupReq Error Code = %X", code);
}

void CMalTester::GetDeviceStatus()
{
    int running = 0;
    int triggered = 0;
    const DWORD code = m_mal.GetDeviceStatus(&running, &triggered);
    fields.running = YesNo(running);
    fields.triggered = YesNo(triggered);
    fields.status = Format("ZEMMAL Get Device Status Error Code = %X", code);
}

void CMalTester::GetDeviceConfig()
{
    WORD word = 0;
    BYTE bytes[8] = {};
    const DWORD code = m_mal.GetDeviceConfig(&word, bytes);
    fields.configWord = Format("%04X", word);
    fields.configBytes = BytesAsHex(bytes, 8);
    fields.status = Format("ZEMMAL Get Device Config Error Code = %X", code);
}

void CMalTester::SetDeviceConfig()
{
    // The second field is checked only when the first passes, so the user gets one box at a time.
    if (!HexFieldValid(fields.configWord, "Link Width") || !HexFieldValid(fields.configBytes, "Link Status"))
        return;
    const WORD word = static_cast<WORD>(ValueReading(fields.configWord));
    const std::vector<BYTE> bytes = ConfigurationBytes(fields.configBytes);
    const DWORD code = m_mal.SetDeviceConfig(word, bytes.data());
    fields.status = Format("ZEMMAL Set Device Config Error Code = %X", code);
}

void CMalTester::GetMemoryConfig()
{
    CZEMEEPROM* record = m_mal.GetHAL()->GetEEPROM();
    // A missing record and a failed load give the same status text. The bank number is still taken
    // from a record whose load failed, and is 0 only for want of a record or when the record says
    // so.
    const bool loaded = record && record->LoadEEPROM(0) != 0;
    fields.status = loaded ? "" : "Error in load SEEPROM";
    fields.bankNumbers = Format("%d", record ? record->GetMemoryBankNumbers() : 0);
}

void CMalTester::SetMemorySetting()
{
    const DWORD code = m_mal.SetMemorySetting(ReadDecimal(fields.bufferSize), ReadDecimal(fields.postTrigSize));
    fields.status = Format("ZEMMAL Set Memory Setting Error Code = %X", code);
}

void CMalTester::DumpMemory()
{
    // Truncating creates the file when it is missing and empties it otherwise, so a dump replaces
    // the one before, even if the command then fails.
    std::fstream stream(m_dumpFile, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    const DWORD code = m_mal.DumpMemory(static_cast<std::ostream*>(&stream), ReadDecimal(fields.startAddress),
                                        ReadDecimal(fields.endAddress), fields.compressed ? 1 : 0, 0);
    // Closed before the status is set, so the buffered output is written out by the time the
    // caller shows the result.
    stream.close();
    fields.status = Format("ZEMMAL Dump Memory Error Code = %X", code);
}

void CMalTester::EnableVirtex(int bus)
{
    const DWORD code = m_mal.EnableVirtexBus(static_cast<BYTE>(bus));
    fields.virtexBus = Format("Virtex #%d was Enabled.", bus);
    fields.status = Format("ZEMMAL Enable Virtex #%d Error Code = %X", bus, code);
}

void CMalTester::DisableVirtexBus()
{
    const DWORD code = m_mal.DisableVirtexBus();
    fields.virtexBus = "Virtex Bus was Disabled.";
    fields.status = Format("ZEMMAL Disable Virtex Error Code = %X", code);
}

bool CMalTester::KwtIndexValid() const
{
    return IndexValid(fields.kwtIndex);
}

void CMalTester::LoadKwt(const std::string& path)
{
    // Stays in place unless an image reaches LoadFpga: a cancelled dialog (empty path), an
    // unreadable file and one shorter than its header all show 1000000. The index is not checked
    // here; KwtIndexValid has to be asked first.
    DWORD code = kFpgaFileError;
    if (const auto file = ReadImageFile(path))
        if (const auto image = KwtImage(*file, fields.bypassHeader))
            code = m_mal.LoadFpga(image->data(), static_cast<DWORD>(image->size()), ReadInt(fields.kwtIndex));
    fields.status = Format("ZEMMAL Load KWT style Fpga Error Code = %X", code);
}

void CMalTester::LoadQnv(const std::string& path)
{
    DWORD code = kFpgaFileError;
    if (const auto file = ReadImageFile(path)) {
        const std::vector<BYTE> image = QnvImage(*file);
        // This style has no index field; it goes to index 1.
        code = m_mal.LoadFpga(image.data(), static_cast<DWORD>(image.size()), 1);
    }
    fields.status = Format("ZEMMAL Load QNV style Fpga Error Code = %X", code);
}

void CMalTester::GetFpgaId()
{
    if (!IndexValid(fields.fpgaIndex))
        return;
    WORD id = 0;
    const DWORD code = m_mal.GetFpgaId(&id, ReadInt(fields.fpgaIndex));
    // The id changes only on success, so a failed read leaves the text that was there.
    if (code == 0)
        fields.fpgaId = Format("%u", id);
    fields.status = Format("ZEMMAL Get Fpga Id Error Code = %X", code);
}

void CMalTester::SetFpgaId()
{
    if (!IndexValid(fields.fpgaIndex))
        return;
    // Unlike the address and data fields this one is decimal. GetFpgaId writes it in decimal too,
    // so an id just read can be sent back as it stands.
    if (const auto bad = FirstNonDecimalDigit(fields.fpgaId)) {
        Box(NotDecimalMessage(*bad, "the FPGA id"));
        return;
    }
    const DWORD code = m_mal.SetFpgaId(static_cast<WORD>(ReadDecimal(fields.fpgaId)), ReadInt(fields.fpgaIndex));
    fields.status = Format("ZEMMAL Set Fpga Id Error Code = %X", code);
}

void CMalTester::ReadSingleData()
{
    if (!HexFieldValid(fields.address, "Address"))
        return;
    BYTE value = 0;
    const DWORD code = m_mal.ExReadSingleData(ByteReading(fields.address), &value);
    fields.data = Format("%X", value);
    fields.status = Format("ZEMMAL Read Single Data Error Code = %X", code);
}

void CMalTester::WriteSingleData()
{
    if (!HexFieldValid(fields.address, "Address") || !HexFieldValid(fields.data, "Data"))
        return;
    const DWORD code = m_mal.ExWriteSingleData(ByteReading(fields.address), ByteReading(fields.data));
    fields.status = Format("ZEMMAL Write Single Data Error Code = %X", code);
}

void CMalTester::UpdateProductId()
{
    if (!HexFieldValid(fields.productId, "Product ID"))
        return;
    const WORD productId = static_cast<WORD>(ValueReading(fields.productId));
    // Here a nonzero return means success, the reverse of the command codes, where GetFpgaId takes
    // 0 as success.
    fields.status = m_mal.GetHAL()->UpdateProductId(productId, 1) ? "Vantrel Update Product ID Done."
                                                                   : "Vantrel Update Product ID Failed!";
}

bool CMalTester::FirmwareAllowed() const
{
    if (m_mal.GetHAL()->GetPortType() != ZEM_PORT_USB) {
        Box("This function works with USB port only.");
        return false;
    }
    return true;
}

void CMalTester::LoadFirmware(Firmware which, const std::string& path)
{
    std::string result;
    // An empty path loads nothing and leaves the result empty, so the status ends after the equals
    // sign.
    if (!path.empty()) {
        // The loaders are given a writable, zero-terminated copy, as the path itself is const.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        CVantrel* hal = m_mal.GetHAL();
        const int ok = which == Firmware::EzUsb ? hal->LoadUSBFirmware(name.data()) : hal->LoadSpartan(name.data());
        result = ok ? "OK" : "FAIL";
    }
    fields.status = Format(which == Firmware::EzUsb ? "Vantrel load EZUSB result = %s" : "Vantrel load Spartan result = %s",
                           result.c_str());
    Box("This function needs to power cycle.\nPlease exit from software and restart board.");
}

} // namespace brenlow
