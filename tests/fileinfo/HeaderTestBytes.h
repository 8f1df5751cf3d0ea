// Information headers as the stream lays them out, built by hand from
// chosen texts, for the stream and text-export tests.
#pragma once

#include "fileinfo/HdrHeaderFileInfo.h"
#include "support/ArchiveBytes.h"

#include <string>
#include <utility>
#include <vector>

namespace headertest {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;

// A text in the archive's form: a length byte below 255, else 0xFF and a
// 16-bit length; then the characters.
inline Bytes Text(const std::string& text)
{
    Bytes b;
    if (text.size() < 255) {
        b.push_back(static_cast<BYTE>(text.size()));
    } else {
        b.push_back(0xFF);
        Bytes length = Le16(static_cast<WORD>(text.size()));
        b.insert(b.end(), length.begin(), length.end());
    }
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

struct SDisplayTexts
{
    std::string depth = "(24 bit) color ";
    std::string resolution = "1280 x 1024";
};

// Every text of a header, in the records' field order.
struct SHeaderTexts
{
    std::string netId = "---", connectionType = "LPT2";
    std::string timeDate = "Monday, March 02, 2026, 10:15AM", fileName = "capture.smp";
    std::string pcb = "PCB 7", dateCode = "2519", firmware = "FW 3.1", modules = "2 Module  of 256M Bytes";
    std::string product = "Ostrelva", swVersion = "0.1.0", mode = "Advanced";
    std::string binRevision = "QELT 20, Base 3 ", binOrBpf = "usb.bin";
    std::string osInfo = std::string(300, 'o'), date = "Mar 02, 2026 at 10:15:00";
    SDisplayTexts display, secondDisplay;
    std::string osPartition = "/", curPartition = "/usr/bin/ostrelva";
    std::vector<std::string> partitions{" Name: / Type: ext4", " Name: /home Type: xfs"};
    std::string totalVirtual = "10240 MB", availVirtual = "4096 MB";
    std::string speed = "3000 MHz", types = "Type text", cpuName = "Name text";
    std::string totalPhysical = "8192 MB", availPhysical = "3072 MB";
    std::vector<std::pair<std::string, std::string>> projects{{"Project Mode", "Analyzer"}, {"PreTrig", "50%"}};
};

inline Bytes DisplayBytes(const SDisplayTexts& d)
{
    return Concat({Le32(0), Text(d.depth), Text(d.resolution)});
}

// The five records: host connection, file information, hardware, general
// (with its hardware-file revision), operating environment (OS, date,
// display, hard disk, virtual memory, processor, physical memory, display
// again).
inline Bytes RecordBytes(const SHeaderTexts& t)
{
    Bytes partitions = Le16(static_cast<WORD>(t.partitions.size()));
    for (const std::string& p : t.partitions)
        partitions = Concat({partitions, Text(p)});
    return Concat({
        Le32(0), Text(t.netId), Text(t.connectionType),
        Le32(0), Text(t.timeDate), Text(t.fileName),
        Le32(0), Text(t.pcb), Text(t.dateCode), Text(t.firmware), Text(t.modules),
        Le32(0), Text(t.product), Text(t.swVersion), Text(t.mode), Le32(0), Text(t.binRevision), Text(t.binOrBpf),
        Le32(0), Text(t.osInfo), Text(t.date),
        DisplayBytes(t.display),
        Le32(0), Text(t.osPartition), Text(t.curPartition), partitions,
        Le32(0), Text(t.totalVirtual), Text(t.availVirtual),
        Le32(0), Text(t.speed), Text(t.types), Text(t.cpuName),
        Le32(0), Text(t.totalPhysical), Text(t.availPhysical),
        DisplayBytes(t.secondDisplay),
    });
}

inline Bytes ProjectBytes(const SHeaderTexts& t)
{
    Bytes b = Concat({Le32(0), Le32(static_cast<DWORD>(t.projects.size()))});
    for (const auto& [title, value] : t.projects)
        b = Concat({b, Text(title), Text(value)});
    return b;
}

// A whole header of the current layout (container version 1).
inline Bytes HeaderBytes(const SHeaderTexts& t = SHeaderTexts())
{
    return Concat({Le32(1), RecordBytes(t), ProjectBytes(t)});
}

// A header loaded from those bytes.
inline void LoadHeader(CHdrHeaderFileInfo& header, const SHeaderTexts& t)
{
    testsupport::LoadBytes(HeaderBytes(t), [&](CArchive& ar) { header.Serialize(ar); });
}

} // namespace headertest
