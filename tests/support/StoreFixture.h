// A trace document over a scripted fresh capture, for the tests of the
// trace store: the program around the document (a host without a board, in
// simulation), a run engine whose board memory holds the capture, the
// board's pages of it, and a sample file in memory whose first bytes stand
// for what the document writes before the page data.
#pragma once

#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransferList.h"
#include "app/model/TracePosition.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/BoardMemory.h"
#include "support/CaptureSessions.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace capture_test {

// What the document writes before the page data (signature header and
// navigator record in a real file).
constexpr DWORD kHeadBytes = 0x40;

// A position under a level mask with its indices.
inline CTracePosition MakePosition(int page, DWORD mask, int transfer, int split, int transaction, int packet)
{
    CTracePosition pos;
    pos.SetPage(page);
    pos.SetLevelMask(mask);
    pos.SetTransferIndex(transfer);
    pos.SetSplitIndex(split);
    pos.SetTransactionIndex(transaction);
    pos.SetPacketIndex(packet);
    return pos;
}

// Every row of a page in trace order: each transfer, then its splits, each
// split then its transactions, each transaction then its packets (indices
// below an item's level are -1).
inline std::vector<CTracePosition> PageRows(int page, const CTransferList& list)
{
    std::vector<CTracePosition> rows;
    for (int t = 0; t < list.GetCount(); ++t) {
        const CUSBTransfer* transfer = list.GetAt(t);
        rows.push_back(MakePosition(page, 15, t, -1, -1, -1));
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            rows.push_back(MakePosition(page, 15, t, s, -1, -1));
            for (int x = 0; x < split->GetTransactionCount(); ++x) {
                rows.push_back(MakePosition(page, 15, t, s, x, -1));
                for (int p = 0; p < split->GetTransactionAt(x)->GetPacketCount(); ++p)
                    rows.push_back(MakePosition(page, 15, t, s, x, p));
            }
        }
    }
    return rows;
}

// The bytes an object's stored form writes.
template <class T>
std::vector<BYTE> StoredBytes(T& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// A text naming every item of a page's transfer list with its type and
// number, in tree order: two lists that give the same text hold the same
// trace.
inline std::string Digest(const CTransferList* list)
{
    std::ostringstream out;
    if (!list)
        return "none";
    for (int t = 0; t < list->GetCount(); ++t) {
        CUSBTransfer* transfer = list->GetAt(t);
        out << "T" << transfer->GetType() << ":" << transfer->GetNumber() << "{";
        for (int s = 0; s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            out << "S" << split->GetType() << ":" << split->GetCaptionNumber() << "{";
            for (int r = 0; r < split->GetTransactionCount(); ++r) {
                const CUSBTransaction* transaction = split->GetTransactionAt(r);
                out << "R" << transaction->GetType() << ":" << transaction->GetCaptionNumber() << "{";
                for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                    const CUSBPacket* packet = transaction->GetPacketAt(p);
                    out << (packet->IsPacket() ? "P" : "E") << packet->GetName() << "/" << packet->GetErrors() << ",";
                }
                out << "}";
            }
            out << "}";
        }
        out << "}\n";
    }
    return out.str();
}

// Digest without the items' numbers: the same items, types and errors in
// another place of a trace (a saved range numbers its items anew).
inline std::string DigestWithoutNumbers(const CTransferList* list)
{
    static const std::regex numbers(":-?[0-9]+|([PE])[^/{},]*/");
    return std::regex_replace(Digest(list), numbers, "$1/");
}

class CStoreFixture
{
public:
    CStoreFixture()
    {
        m_host.hardware.SetSimulationMode(TRUE);
        m_file.SetFilePath("trace.smp");
    }

    // Scripts mixed traffic of about records records (seeded) and cuts it
    // into pages of about perPage records, placed from address base on in
    // a ring of ringLength records.
    void Capture(size_t records, unsigned seed, size_t perPage, DWORD base = 0x100, DWORD ringLength = 0x1000000)
    {
        ScriptTraffic(m_script, records, seed);
        Place(perPage, base, ringLength);
    }
    // Places the capture already scripted in m_script.
    void Place(size_t perPage, DWORD base = 0x100, DWORD ringLength = 0x1000000)
    {
        m_engine.SetCapture(m_script, base, ringLength);
        m_boardPages = MakeBoardPages(m_script, m_engine, perPage);
    }

    // A document whose store holds the board's pages (state 1), with the
    // run engine and the sample file (kHeadBytes of it written).
    std::unique_ptr<CTransfersDoc> FreshDocument()
    {
        auto doc = std::make_unique<CTransfersDoc>(&m_host);
        for (const auto& board : m_boardPages) {
            auto page = std::make_unique<CTracePage>();
            CopyBoardValues(*board, *page);
            doc->GetStore().AddPage(page.release());
        }
        doc->GetStore().SetRunEngine(&m_engine);
        if (m_file.GetLength() == 0) {
            const std::vector<BYTE> head(kHeadBytes, 0xEE);
            m_file.Write(head.data(), kHeadBytes);
        }
        doc->SetSampleFile(&m_file);
        doc->GetNavigator().SetPageTableOffset(static_cast<LONG>(kHeadBytes));
        return doc;
    }

    // A document that reads the page table at offset from the sample file.
    std::unique_ptr<CTransfersDoc> ReadDocument(DWORD offset)
    {
        auto doc = std::make_unique<CTransfersDoc>(&m_host);
        doc->SetSampleFile(&m_file);
        doc->GetStore().ReadPageTable(offset, nullptr);
        return doc;
    }

    // Builds pages of a fresh document's store with no sample file, so that
    // they stay built and unwritten; the store is left without a file. The
    // digest of each page as it was built, when asked for.
    void BuildUnwritten(CTraceStore& store, std::initializer_list<int> pages,
                        std::vector<std::string>* digests = nullptr)
    {
        store.SetSampleFile(nullptr);
        for (int p : pages) {
            ASSERT_TRUE(store.LoadPage(p, 2)) << "page " << p;
            if (digests)
                digests->push_back(Digest(store.GetPageTransfers(p)));
        }
    }

    // Reads the page table at offset into another document and builds its
    // first pages from the file: each as digests says.
    void ExpectReadBack(DWORD offset, const std::vector<std::string>& digests)
    {
        auto reread = ReadDocument(offset);
        for (size_t p = 0; p < digests.size(); ++p) {
            ASSERT_TRUE(reread->GetStore().LoadPage(static_cast<int>(p), 2)) << "page " << p;
            EXPECT_EQ(Digest(reread->GetStore().GetPageTransfers(static_cast<int>(p))), digests[p]) << "page " << p;
        }
    }

    static void CopyBoardValues(const CTracePage& from, CTracePage& to) { CopyBoardPage(from, to); }

    std::vector<BYTE> FileBytes() const { return std::vector<BYTE>(m_file.GetData(), m_file.GetData() + m_file.GetLength()); }

    testsupport::CTraceHost m_host;
    CCaptureBuilder m_script;
    CBoardRunEngine m_engine;
    std::vector<std::unique_ptr<CTracePage>> m_boardPages;
    CMemFile m_file;
};

} // namespace capture_test
