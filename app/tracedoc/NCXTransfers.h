// The non-control transfer view of a trace.
//
// In a captured trace every bulk, interrupt or isochronous transaction
// stands as a transfer of its own. The non-control view gathers the
// consecutive data transactions of one endpoint (device address, endpoint,
// direction) into one transfer: it goes on while full-length packets follow
// and ends at a short packet, a stall or, on a non-interrupt endpoint, at
// traffic on another endpoint of the same device. Control transfers and
// everything else keep their captured form.
//
// CNCXTransfers divides the trace into pages of the view (CNCXTransfer) of
// about 300 rows, never cutting an open transfer, and assembles a page's
// transfers when the viewer shows it. An assembled transfer holds the very
// splits of the store's transfers: it borrows them, and its list frees only
// the transfers it made itself.
#pragma once

#include "app/capture/TracePage.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <vector>

class CArchive;
class CEndpointConfig;
class CTraceEngine;
class CTransferList;
class CUSBTransaction;
class CUSBTransfer;

// One page of the non-control view. The counters of its base page keep the
// numbers before the page (m_n...Before, m_nTransfersBefore counting
// control transfers) and up to its end (m_nEnd...); its rows are
// m_nFirstItemIndex to m_nLastItemIndex, like a store page's.
class CNCXTransfer : public CTracePage
{
public:
    static constexpr WORD kVersion = 0;

    CNCXTransfer() = default;
    // Deletes the assembled list.
    ~CNCXTransfer() override;

    // The page record of the view's page table.
    void Serialize(CArchive& ar) override;

    // Deletes the assembled list and clears every holder bit.
    void ReleaseTransfers();
    // Drops the assembled list when no holder bit is left; TRUE when it did.
    BOOL DropIfFree();
    BOOL HasTransfers() const { return m_pAssembled != nullptr; }
    CTransferList* GetTransfers() const { return m_pAssembled; }
    // Takes ownership of an assembled list, deleting the one held before.
    void SetTransfers(CTransferList* list);
    // The number of entry i of the assembled list; -1 when it carries none.
    int GetEntryNumber(int i) const;
    std::vector<int>& GetEntryNumbers() { return m_numbers; }

    // Rows of the page (its first and last row number).
    int GetFirstRow() const { return m_nFirstItemIndex; }
    int GetLastRow() const { return m_nLastItemIndex; }
    // The view's transfer numbers of the page run from GetFirstNumber up to
    // GetEndNumber (exclusive).
    int GetFirstNumber() const { return m_nZuvStart + m_nTransfersBefore; }
    int GetEndNumber() const { return m_nZuvEnd + m_nEndTransfer; }

    int m_nFirstTransfer = -1;
    int m_nFirstStorePage = -1;
    int m_nLastTransfer = -1;
    int m_nLastStorePage = -1;
    int m_nZuvStart = -1;
    int m_nZuvEnd = -1;

private:
    CTransferList* m_pAssembled = nullptr;
    std::vector<int> m_numbers;
};

class CNCXTransfers : public CObject
{
public:
    // Rows after which a page closes (at a transfer boundary with nothing
    // pending).
    static constexpr int kPageRows = 300;
    static constexpr const char* kTextLoading = "Loading Non Control Transfers...";

    CNCXTransfers() = default;
    ~CNCXTransfers() override;
    CNCXTransfers(const CNCXTransfers&) = delete;
    CNCXTransfers& operator=(const CNCXTransfers&) = delete;

    void SetEngine(CTraceEngine* engine) { m_pEngine = engine; }
    void SetEndpointConfig(const CEndpointConfig* config) { m_pConfig = config; }
    const CEndpointConfig* GetEndpointConfig() const { return m_pConfig; }

    // Rebuilds the pages of the view over the engine's store pages (each
    // read with holder bit 16 and let go again); no pages when no device of
    // the configuration is complete.
    void Build();
    // A new list of the page's entries over the store lists (first to last
    // store page), from transfer first of the first list to transfer last
    // of the last one; entries that are not single items numbered from
    // number on. nullptr for no lists.
    CTransferList* LoadPage(const std::vector<CTransferList*>& lists, int first, int last, int number,
                            std::vector<int>* numbers);

private:
    struct SKey
    {
        BYTE address;
        BYTE endpoint;
        BYTE direction;
    };
    // What a store transfer is to the view: another device's or another
    // kind of transfer (closing the device's non-interrupt transfers where
    // the rules say so), a real split transaction, or a plain transaction x
    // with a key.
    enum Kind
    {
        KindOther,
        KindRealSplit,
        KindKeyed
    };
    Kind classify(const CUSBTransfer* t, const CUSBTransaction*& x);
    BOOL isComplete(int address) const;
    // The key, handshake and configuration type of a transaction.
    void keyOf(const CUSBTransaction* x, SKey& key, int& handshake, int& configType) const;
    BOOL isFull(const CUSBTransaction* x, const SKey& key) const;
    int findPending(const SKey& key) const;
    void dropNonInterrupt(int address);
    // The open transfer that t continues, or nullptr; isNew and complete
    // as the assembly needs them.
    CUSBTransfer* findOwner(CUSBTransfer* t, BOOL& isNew, BOOL& complete);
    CUSBTransfer* makeTransfer(CUSBTransfer* t, BOOL create) const;
    // The build's transfer rules for one store transfer; TRUE when it
    // counts as an item of the view.
    BOOL applyRules(const CUSBTransfer* t);

    CTraceEngine* m_pEngine = nullptr;
    const CEndpointConfig* m_pConfig = nullptr;
    std::vector<SKey> m_pending;
    std::vector<CUSBTransfer*> m_open;
};
