/*
 * Carries out the low-level dialog's commands on one connection object, with `fields` serving as
 * both input and output. Read and Write parse the size and data texts, call the connection, then
 * set a status text, clear the inputs they used and, when the return code is zero, append to the
 * history. RunHistoryLine feeds an entry of that history back through the same two methods. The
 * identity and SEEPROM commands turn values from the connection into hexadecimal text, or the
 * SEEPROM text back into bytes. Input that fails a check ends in a box and an early return, before
 * any data is transferred.
 */
#include "tools/haltest/LowLevel.h"

#include "tools/haltest/HexText.h"

#include "hal/Vantrel.h"
#include "platform/MessageBox.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>

namespace brenlow {

namespace {

// Limits the text shown, and with it the data a read leaves in the history; the dump file gets the
// whole read.
constexpr size_t kShownBytes = 256;
constexpr size_t kDumpLine = 16;

void Box(const std::string& text, UINT type = MB_OK)
{
    AfxMessageBox(text.c_str(), type);
}

// The whole of a regular file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<BYTE>& out)
{
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

std::string ShownReadData(const std::vector<BYTE>& bytes)
{
    // For 300 bytes the offset is 44, so bytes 44 to 299 are shown; with 256 or fewer it is zero
    // and nothing is cut.
    const size_t from = bytes.size() > kShownBytes ? bytes.size() - kShownBytes : 0;
    return BytesAsHex(bytes.data() + from, bytes.size() - from, " ");
}

std::string DumpText(const std::vector<BYTE>& bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        text += Format("%02X ", bytes[i]);
        // Counts from one, so the break follows indexes 15, 31 and so on: 17 bytes give one full
        // line and a single byte with no break after it.
        if ((i + 1) % kDumpLine == 0)
            text += '\n';
    }
    return text;
}

std::string SizeOfData(const std::string& data)
{
    // An odd digit at the end is not counted: "1A 2B 3" has five digits and gives 2.
    return Format("%zu", WithoutBlanks(data).size() / 2);
}

void CLowLevel::AppendToDumpFile(const std::vector<BYTE>& bytes) const
{
    if (fields.dumpPath.empty())
        return;
    std::ofstream file(fields.dumpPath, std::ios::app);
    if (file)
        file << DumpText(bytes);
}

void CLowLevel::Read()
{
    const DWORD size = ReadDecimal(fields.size);
    if (size == 0) {
        Box("Size is zero!");
        return;
    }
    std::vector<BYTE> buffer;
    try {
        buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
        Box(Format("Not enough memory to read %u bytes!", size));
        return;
    }
    // Starts at zero so that a call that reports no count leaves an empty buffer. The resize below
    // cuts off the unread zeros, and its clamp keeps a count above `size` from growing the buffer
    // with bytes that were not read.
    DWORD done = 0;
    const DWORD code = m_hal.Read(buffer.data(), size, &done);
    buffer.resize(std::min<DWORD>(done, size));
    fields.data = ShownReadData(buffer);
    if (fields.dump)
        AppendToDumpFile(buffer);
    // Must come before the size is cleared, since the entry keeps the requested size as typed, not
    // the count that arrived.
    if (code == 0)
        m_history.push_back({SHistoryEntry::Read, fields.size, WithoutBlanks(fields.data)});
    fields.size.clear();
    fields.status = Format("Vantrel Read Error Code = %X         %d bytes read.", code, static_cast<int>(done));
}

void CLowLevel::Write()
{
    std::vector<BYTE> block;
    std::string historyData;
    if (fields.writeFromFile) {
        if (!ReadWholeFile(fields.writePath, block)) {
            Box("Error in Open Send File");
            return;
        }
        // ReadWholeFile succeeds on a file of no bytes, so emptiness needs its own test.
        if (block.empty()) {
            Box("File Empty!");
            return;
        }
    } else {
        const DWORD size = ReadDecimal(fields.size);
        const std::string digits = WithoutBlanks(fields.data);
        if (size == 0 || digits.empty()) {
            Box("Buffer is empty or Size is zero!");
            return;
        }
        if (const auto bad = FirstNonHexDigit(fields.data, true)) {
            Box(NotHexMessage(*bad, "the data"));
            return;
        }
        try {
            block.assign(size, 0);
        } catch (const std::bad_alloc&) {
            Box(Format("Not enough memory to write %u bytes!", size));
            return;
        }
        // The block is already zero-filled to the full size, so with size 4 and data "0102" the
        // last two bytes go out as zero. The copy relies on HexPairs giving no more than `size`
        // bytes.
        const std::vector<BYTE> given = HexPairs(digits, size);
        std::copy(given.begin(), given.end(), block.begin());
        historyData = digits;
    }
    DWORD done = 0;
    const DWORD code = m_hal.Write(block.data(), static_cast<DWORD>(block.size()), &done);
    if (code == 0)
        m_history.push_back({SHistoryEntry::Write, fields.size, historyData});
    fields.data.clear();
    fields.size.clear();
    fields.status = Format("Vantrel Write Error Code = %X         %d bytes written.", code, static_cast<int>(done));
}

std::vector<std::string> CLowLevel::HistoryLines() const
{
    std::vector<std::string> lines;
    for (auto entry = m_history.rbegin(); entry != m_history.rend(); ++entry)
        lines.push_back(std::string(entry->kind == SHistoryEntry::Read ? "Read " : "Write ") + "  " + entry->size +
                        "  " + entry->data);
    return lines;
}

void CLowLevel::RunHistoryLine(int line)
{
    if (line < 0 || static_cast<size_t>(line) >= m_history.size())
        return;
    const SHistoryEntry entry = m_history[m_history.size() - 1 - static_cast<size_t>(line)];
    if (!fields.autoRun) {
        fields.data = entry.data;
        return;
    }
    switch (entry.kind) {
    case SHistoryEntry::Read:
        fields.size = entry.size;
        Read();
        break;
    case SHistoryEntry::Write:
        fields.size = entry.size;
        fields.data = entry.data;
        Write();
        break;
    default:
        Box("Error in Command recognization!");
    }
}

void CLowLevel::GetMacAddress()
{
    CString mac;
    m_hal.GetMacAddress(mac);
    fields.mac = mac.c_str();
    fields.status.clear();
}

void CLowLevel::GetBoardId()
{
    fields.boardId = Format("%02X", m_hal.GetBoardId());
    fields.status.clear();
}

void CLowLevel::GetProductId()
{
    fields.productId = Format("%04X", m_hal.GetProductId());
    fields.status.clear();
}

void CLowLevel::ReadSeeprom()
{
    const WORD size = m_hal.GetSEEPROMSize();
    if (size == 0) {
        Box("Error in read EEPROM size from startup buffer!");
        return;
    }
    std::vector<BYTE> image(size, 0);
    m_hal.GetSEEPROM(image.data(), size);
    fields.seeprom = BytesAsHex(image.data(), image.size());
}

void CLowLevel::WriteSeeprom()
{
    if (m_hal.GetPortType() == ZEM_PORT_ETHERNET) {
        Box("On Ethernet connection, write to SEEPROM is illegal!\nPlease Use from another connection port.",
            MB_ICONERROR);
        return;
    }
    const WORD size = m_hal.GetSEEPROMSize();
    if (size == 0) {
        Box("Error in read EEPROM size from startup buffer!");
        return;
    }
    if (const auto bad = FirstNonHexDigit(fields.seeprom)) {
        Box(NotHexMessage(*bad, "the SEEPROM text"));
        return;
    }
    // The shorter of chip and text decides: a size of 256 with ten digits sends 5 bytes, and text
    // beyond the chip's size is ignored. Halving drops an odd last digit.
    const size_t count = std::min<size_t>(size, fields.seeprom.size() / 2);
    const std::vector<BYTE> bytes = HexPairs(fields.seeprom, count);
    m_hal.SetSEEPROM(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace brenlow
