// One input run through every reader of the descriptor records: the scanner
// stream under both file versions (a stream that loads stores and loads
// again to the same bytes), and every Parse over the same bytes with their
// field tables. Shared by the fuzz target and the replay of its kept
// inputs; a failed check throws std::logic_error.
#pragma once

#include "app/descriptors/USBDev.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <stdexcept>
#include <vector>

namespace descriptorchecks {

inline std::vector<BYTE> StoreScanner(CUSBDevScanner& scanner)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        scanner.Serialize(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// Loads a scanner from bytes; false when the archive refused them.
inline bool LoadScanner(const BYTE* data, size_t size, int fileVersion, CUSBDevScanner& scanner)
{
    try {
        CMemFile file;
        if (size)
            file.Write(data, static_cast<UINT>(size));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        scanner.SetFileVersion(fileVersion);
        scanner.Serialize(ar);
        return true;
    } catch (const CArchiveException&) {
        return false;
    }
}

template <class Record>
void ReadTable(const Record& record, int rows)
{
    for (int row = 0; row <= rows + 1; ++row)
        for (int column = 0; column < 6; ++column)
            (void)record.GetTableText(row, column);
}

inline void CheckInput(const BYTE* data, size_t size)
{
    for (int fileVersion : {6, 2}) {
        CUSBDevScanner scanner;
        if (!LoadScanner(data, size, fileVersion, scanner))
            continue;
        const std::vector<BYTE> stored = StoreScanner(scanner);
        CUSBDevScanner again;
        if (!LoadScanner(stored.data(), stored.size(), fileVersion, again))
            throw std::logic_error("a stored scanner does not load");
        if (StoreScanner(again) != stored)
            throw std::logic_error("a stored scanner loads to other bytes");
    }

    // The parsers take a buffer of exactly the bytes that arrived.
    const std::vector<BYTE> bytes(data, data + size);
    const WORD length = static_cast<WORD>(std::min<size_t>(size, 0xFFFF));
    const BYTE* p = bytes.empty() ? nullptr : bytes.data();
    if (!p)
        return;
    CUSBDesDev dev;
    dev.Parse(p, length);
    ReadTable(dev, CUSBDesDev::kRows);
    CUSBDesDevQualifier qualifier;
    qualifier.Parse(p, length);
    ReadTable(qualifier, CUSBDesDevQualifier::kRows);
    CUSBDesCls hub;
    hub.Parse(p, length);
    for (int n = 0; n <= 9; ++n)
        (void)hub.GetHexText(n);

    CUSBDesCfg cfg;
    WORD remaining = length;
    cfg.Parse(p, remaining);
    if (remaining > length)
        throw std::logic_error("a configuration walk consumed more than it was given");
    ReadTable(cfg, CUSBDesCfg::kRows);
    for (int i = 0; i < cfg.GetInterfaceCount(); ++i)
        for (int a = 0; a < cfg.GetInterface(i)->GetAlternateCount(); ++a) {
            const CUSBDesAlt* alt = cfg.GetInterface(i)->GetAlternate(a);
            ReadTable(*alt, CUSBDesAlt::kRows);
            for (int e = 0; e < alt->GetEndpointCount(); ++e)
                ReadTable(*alt->GetEndpoint(e), CUSBDesEP::kRows);
        }
    CUSBDesDev copy;
    dev.AddConfiguration()->CopyFrom(cfg);
    copy.CopyFrom(dev);

    CUSBDesString text;
    text.SetLanguageList(p[0] & 1);
    remaining = length;
    text.Parse(p, remaining);
    for (int row = 0; row < text.GetRowCount(); ++row)
        for (int column = 0; column < 5; ++column)
            (void)text.GetTableText(row, column, 60);

    CUSBDesStandard standard;
    remaining = length;
    standard.Parse(p, remaining);
    CUSBDesNonStandard other;
    other.SetData(p, length, 0x22);
}

} // namespace descriptorchecks
