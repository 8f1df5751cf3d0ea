/*
 * Fills a payload report document with USB captions, value names and summary pages, then answers
 * requests for data blocks. Static tables built on first use hold the descriptions; Describe
 * copies them into a document by row position, so the order of their rows matters. The constructor
 * applies Describe, the folders and the block names, and registers the document as its own host.
 * The block collection is borrowed through a plain pointer and has to outlive the document's use
 * of it. One close listener is shared by the documents of this class.
 */
#include "app/reports/QELTTallyraDoc.h"

#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"

wxIMPLEMENT_DYNAMIC_CLASS(CQELTTallyraDoc, CTallyraDoc);

namespace usbpayload {

namespace {

// Returning a reference lets SetClosedListener assign the one static pointer; null means that
// nobody is told.
CQELTTallyraDoc::ClosedListener& closedListener()
{
    static CQELTTallyraDoc::ClosedListener listener = nullptr;
    return listener;
}

} // namespace

const std::vector<int>& TransactionTypeOrder()
{
    // Lists the codes 0 to 31 once each: 0-4, 21-23, 5-19, then 24-31 with 29 ahead of 28, and 20
    // last.
    static const std::vector<int> order = [] {
        std::vector<int> codes = {0, 1, 2, 3, 4, 21, 22, 23};
        for (int c = 5; c <= 19; ++c)
            codes.push_back(c);
        for (int c : {24, 25, 26, 27, 29, 28, 30, 31, 20})
            codes.push_back(c);
        return codes;
    }();
    return order;
}

const char* TransactionTypeWord(int code)
{
    switch (code) {
    case 0:
    case 2:
    case 21:
        return "In";
    case 1:
    case 3:
    case 22:
        return "Out";
    case 4:
    case 23:
        return "Setup";
    default:
        return "Unknown";
    }
}

const std::vector<SDescription>& Parameters()
{
    static const std::vector<SDescription> rows = {
        {"Device Address", {}},
        {"Endpoint", {}},
        {"Direction", {{1, "In"}, {2, "Out"}, {3, "Control"}}},
    };
    return rows;
}

const std::vector<SDescription>& SubParameters()
{
    static const std::vector<SDescription> rows = [] {
        std::vector<SDescription> r = {
            {"Transfer", {}},
            {"Transaction", {}},
            {"Handshake",
             {{2, "Acknowledged"}, {10, "Not Acknowledged"}, {14, "Stalled"}, {6, "NYet"}, {12, "Error"},
              {0, "No Handshake"}}},
            {"Transaction Type", {}},
        };
        // r[3] is the Transaction Type row; a row inserted ahead of it shifts this index and the
        // sub-parameter numbers used in Describe.
        for (int code : TransactionTypeOrder())
            r[3].values.push_back({code, TransactionTypeWord(code)});
        return r;
    }();
    return rows;
}

void Describe(CTallyraDoc& doc)
{
    doc.SetMaxParams(static_cast<int>(Parameters().size()));
    doc.SetMaxSubParams(static_cast<int>(SubParameters().size()));
    for (size_t i = 0; i < Parameters().size(); ++i) {
        doc.SetParamCaption(static_cast<int>(i), Parameters()[i].caption);
        for (const SNamedValue& v : Parameters()[i].values)
            doc.AddParamIDTypeName(static_cast<int>(i), v.name, v.id);
    }
    for (size_t i = 0; i < SubParameters().size(); ++i) {
        doc.SetSubParamCaption(static_cast<int>(i), SubParameters()[i].caption);
        for (const SNamedValue& v : SubParameters()[i].values)
            doc.AddSubParamIDTypeName(static_cast<int>(i), v.name, v.id);
    }
    doc.SetSubParamShowInside(CQELTTallyraDoc::kShownInside);
    doc.SetSTRPageNumbers(2);
    doc.SetPageInfo(0, "Transactions", 923);
    doc.SetPageColInfo(0, 0, ptSubParam, 3);
    doc.SetPageColInfo(0, 1, ptParam, 0);
    doc.SetPageColInfo(0, 2, ptParam, 1);
    doc.SetPageColInfo(0, 3, ptSubParam, 2);
    doc.SetPageCountBase(0, ptPayloadSize, -1);
    doc.SetPageInfo(1, "Transfers", 925);
    doc.SetPageColInfo(1, 1, ptParam, 0);
    doc.SetPageColInfo(1, 2, ptParam, 1);
    doc.SetPageCountBase(1, ptSubParam, 0);
    doc.HasSearchDataBlock(TRUE);
}

} // namespace usbpayload

CQELTTallyraDoc::CQELTTallyraDoc() : CQELTTallyraDoc(nullptr, usbpayload::SFolders{}) {}

CQELTTallyraDoc::CQELTTallyraDoc(const CDataBlockList* blocks, const usbpayload::SFolders& folders)
    : m_pBlocks(blocks)
{
    usbpayload::Describe(*this);
    SetCurPrjPath(folders.userData);
    CString search = folders.search;
    // Adds a slash where it is missing: "/data/avi" gives "/data/avi/SEARCH.AVI", and an empty
    // folder leaves the bare file name.
    if (!search.IsEmpty() && search.Right(1) != "/")
        search += "/";
    SetAVIPathName(search + "SEARCH.AVI");
    SetCfgPath(folders.config);
    SetTempDir(folders.temp);
    SetHost(this);
    // Names go in collection order into an emptied list, so a name's position matches the index
    // GetDataBlockText takes.
    RemoveAllDataBloackNames();
    if (m_pBlocks)
        for (int i = 0; i < m_pBlocks->GetSize(); ++i)
            AddDataBloackName(m_pBlocks->GetBlockName(i));
}

bool CQELTTallyraDoc::GetDataBlockText(int index, CString& text)
{
    // A missing collection, a negative index or a null block gives false and leaves text as it
    // was.
    const CDataBlock* block = m_pBlocks && index >= 0 ? m_pBlocks->GetAt(index) : nullptr;
    if (!block)
        return false;
    text = block->GetDataString();
    return true;
}

void CQELTTallyraDoc::GetDataBlockNames(CStringArray& names)
{
    if (m_pBlocks)
        for (int i = 0; i < m_pBlocks->GetSize(); ++i)
            names.Add(m_pBlocks->GetBlockName(i));
}

void CQELTTallyraDoc::SetClosedListener(ClosedListener listener)
{
    usbpayload::closedListener() = listener;
}

bool CQELTTallyraDoc::OnCloseDocument()
{
    // The base class closes first, and a refusal there returns false without calling the listener.
    const bool closed = CTallyraDoc::OnCloseDocument();
    if (closed && usbpayload::closedListener())
        usbpayload::closedListener()(this);
    return closed;
}
