// The viewer's trace search: where a search starts, the walk from page to
// page in the chosen direction (never wrapping around), the hits the view
// hides skipped, cancellation between and inside pages, and the flags that
// enable Next Search and Previous Search.
//
// Only one page is loaded for the search at a time; the trace engine skips
// pages whose summary rules a match out without building them. The search
// reads the viewer through ISearchView, so that it runs without a window.
#pragma once

#include "app/model/TracePosition.h"
#include "app/search/TraceSearcher.h"

class CTraceEngine;
class CTransferList;

namespace viewersearch {

// Results of a search step.
enum EResult : int
{
    kCancelled = 0,
    kFoundForward = 1,
    kFoundBackward = 2,
    kNothingForward = 3,
    kNothingBackward = 4
};

// Where a search from the Search dialog starts.
enum EStartPoint : int
{
    kFromEnd = 0,  // the beginning going forward, the end going backward
    kFromTrigger = 1,
    kFromX = 2,
    kFromY = 3
};

// What the search reads of and does to the viewer.
class ISearchView
{
public:
    virtual ~ISearchView() = default;

    // The display settings' visible-level mask (1, 3, 7 or 15).
    virtual DWORD GetLevelMask() const = 0;
    virtual int GetPageCount() = 0;
    // The transfer list to search for the position's page, loaded for the
    // search; it may move the position on, in the searcher's direction, to
    // the first page that can hold a match. nullptr when no page can.
    virtual CTransferList* GetSearchSource(CTraceSearcher& searcher, CTracePosition& position) = 0;
    // Whether the engine can use the page at all.
    virtual bool IsPageUsable(int /*page*/) { return true; }
    // Whether the view hides the item at a full position.
    virtual bool IsPositionHidden(const CTracePosition& /*position*/) { return false; }
    // The filtered view: whether it is active and the conversions between
    // its positions and the whole trace's.
    virtual bool IsFilterActive() { return false; }
    virtual void ToWholeTrace(CTracePosition& /*position*/) {}
    virtual void ToFilteredView(CTracePosition& /*position*/) {}
    // Shows a hit (opening its data field at the hit level when not -1).
    virtual void ShowHit(const CTracePosition& /*position*/, int /*hitLevel*/) {}
    // Between pages: lets the user interface run (the progress dialog's
    // Cancel among it).
    virtual void BetweenPages() {}
    // Whether the user cancelled the search.
    virtual bool IsCancelled() { return false; }
    // "No match found".
    virtual void ReportNoMatch() {}
    // The progress dialog (shown after a delay) and the wait cursor.
    virtual void BeginProgress() {}
    virtual void EndProgress() {}
    // Ends in-place editing before the search moves anything.
    virtual void EndEditing() {}
    // Rebuilds the rows after a search step.
    virtual void RefillRows() {}
};

// The search over a trace engine's pages, without a window.
class CEngineSearchView : public ISearchView
{
public:
    CEngineSearchView(CTraceEngine& engine, DWORD levelMask) : m_engine(engine), m_nLevelMask(levelMask) {}
    DWORD GetLevelMask() const override { return m_nLevelMask; }
    void SetLevelMask(DWORD mask) { m_nLevelMask = mask; }
    int GetPageCount() override;
    CTransferList* GetSearchSource(CTraceSearcher& searcher, CTracePosition& position) override;
    CTraceEngine& GetEngine() { return m_engine; }

private:
    CTraceEngine& m_engine;
    DWORD m_nLevelMask;
};

class CViewerSearch
{
public:
    explicit CViewerSearch(ISearchView& view) : m_view(view) {}

    CTraceSearcher& GetSearcher() { return m_searcher; }
    // The Search dialog's criterion, kept across searches.
    CSearchPattern& GetDialogCriterion() { return m_dialogCriterion; }
    // The Search For Data Pattern criterion.
    CSearchPattern& GetDataCriterion() { return m_dataCriterion; }
    // The search position (the row window's): where the next step starts.
    CTracePosition& GetSearchPosition() { return m_position; }

    // A search after the Search dialog's OK: from the start point in the
    // searcher's direction, with the dialog's criterion; the cursors that
    // exist (nullptr for one that does not).
    int Start(int startPoint, const CTracePosition* trigger, const CTracePosition* x, const CTracePosition* y);
    // A data-pattern search from the beginning of the trace (forward) or
    // its start page (backward), with the pattern as hexadecimal digits.
    int StartDataPattern(const CString& hexPattern, BYTE option);
    // Next Match and Previous Match.
    int Next();
    int Previous();

    bool IsNextEnabled() const { return m_bNextEnabled; }
    bool IsPreviousEnabled() const { return m_bPreviousEnabled; }
    // The Next Match and Previous Match buttons: disabled until a hit.
    bool AreMatchButtonsEnabled() const { return m_bButtonsEnabled; }
    bool BeganFiltered() const { return m_bBeganFiltered; }
    // F3 and F4: a step only while its button is enabled; -1 otherwise.
    int OnNextKey() { return m_bButtonsEnabled ? Next() : -1; }
    int OnPreviousKey() { return m_bButtonsEnabled ? Previous() : -1; }
    void ClearFlags()
    {
        m_bNextEnabled = false;
        m_bPreviousEnabled = false;
    }

    // Pages searched by the last step (loaded for it).
    int GetPagesSearched() const { return m_nPagesSearched; }

private:
    int step(bool forward);
    // The full position just past the last item of the page's list.
    static void pastLastItem(const CTransferList* list, CTracePosition& position);
    static void beforeFirstItem(CTracePosition& position);
    void applyFlags(int result, bool startIsNull);

    ISearchView& m_view;
    CTraceSearcher m_searcher;
    CSearchPattern m_dialogCriterion;
    CSearchPattern m_dataCriterion;
    CTracePosition m_position;
    bool m_bNextEnabled = false;
    bool m_bPreviousEnabled = false;
    bool m_bButtonsEnabled = false;
    bool m_bBeganFiltered = false;
    int m_nPagesSearched = 0;
};

} // namespace viewersearch
