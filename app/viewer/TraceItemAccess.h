// How the trace viewer reaches the items of a trace: the rows of one
// window, items by page and index in a load mode, counts, the view number
// of a position, the next page a search may match on, and the page index
// check.
//
// Every item belongs to its trace page; nothing here deletes one. A load
// mode goes with every request: 2 loads the page for viewing, 4 for the
// search (HoldBitsOfLoadMode).
#pragma once

#include "app/model/TracePosition.h"
#include "platform/Types.h"

class CTraceEngine;
class CTraceSearchDefinition;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

// What the page index check reports while it runs (a progress dialog).
class CIndexCheckProgress
{
public:
    virtual ~CIndexCheckProgress() = default;
    virtual void Start(int maximum, const char* text) = 0;
    // One page done; FALSE when the user cancelled.
    virtual BOOL Step() = 0;
    virtual void End() = 0;
};

class CTraceItemAccess
{
public:
    // Traces of more pages than this show progress while their indexes are
    // checked.
    static constexpr int kQuietIndexCheckPages = 10;

    explicit CTraceItemAccess(CTraceEngine& engine);

    // Prepares the items of a window of rows that starts at item number
    // first; the number of items, and in work the packets they cover (how
    // much loading them costs). With headersHidden an item takes one line,
    // else two.
    int FindItems(int first, int rows, int& work, DWORD mask, BOOL headersHidden);
    // Item i of the prepared window: i = 0 the first, every other call the
    // next visible item after the previous answer (in the filtered view,
    // entry i of the window); nullptr past the end.
    CUSBTransfer* FindTransferAt(int i, int& page, int& index);
    CUSBSplit* FindSplitAt(int i, int& page, int& index);
    CUSBTransaction* FindTransactionAt(int i, int& page, int& index);
    CUSBPacket* FindPacketAt(int i, int& page, int& index);

    // The item number of a position in the view (the filtered view's when
    // it is shown).
    int ConvertPositionToView(const CTracePosition& pos);

    // Items by page and index; nullptr when the page or the index does not
    // exist.
    CUSBTransfer* GetTransfer(int page, int index, int loadMode);
    CUSBSplit* GetSplit(int page, int index, int loadMode);
    CUSBTransaction* GetTransaction(int page, int index, int loadMode);
    CUSBPacket* GetPacket(int page, int index, int loadMode);

    int GetPageCount() const;
    int GetTransferCount(int page);
    int GetSplitCount(int page);
    int GetTransactionCount(int page);
    int GetPacketCount(int page);
    // The number of the page's first item; -1 for a page that does not
    // exist.
    int GetPageFirstNumber(int page) const;

    // From the position's page in the definition's direction, the first
    // page that may hold a match, loaded for the search: its transfers go to
    // list and the position's page moves to it. FALSE when none.
    BOOL GetSearchSource(const CTraceSearchDefinition& definition, CTransferList*& list, CTracePosition& pos);

    // Checks every page: a built page whose transfer count differs from the
    // top-level count of its index is built again from its memory. Shows
    // progress ("Analyzing Indexes ...") only for traces of more than
    // kQuietIndexCheckPages pages; cancelling stops after the current page.
    // The number of pages rebuilt.
    int AnalyzeIndexes(CIndexCheckProgress* progress);

private:
    CTraceEngine& m_engine;
};
