// The viewer's trace search: where a search starts, the walk from page to
// page in the chosen direction (never wrapping around), the hits the view
// hides skipped, cancellation between and inside pages, and the flags that
// enable Next Search and Previous Search.
//
// Only one page is loaded for the search at a time; the trace engine skips
// pages whose summary rules a match out without building them. The search
// reads the viewer through ISearchView, so that it runs without a window.
//
// Before a search from the dialogs, the user is warned when the view filter
// hides part of the trace (hits on hidden items are passed over) and may
// switch filtering off; a data pattern the analyzer's own search cannot
// take is refused while the trace still lives in the analyzer's memory.
//
// Positions: the walk runs in whole-trace positions with all four indices.
// A position of the view (a cursor, the last hit shown) is converted to one
// before the walk, from the filtered view when it is active, and a hit is
// shown at its place in the filtered view. A position the search made
// itself (the start or end of the trace, the place where nothing more was
// found) is a whole-trace one already and is not converted again.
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
    // The filtered view: whether it is active. The conversion of a view
    // position (of any level mask; from the filtered view when it is
    // active) to a full whole-trace position, and of a whole-trace hit to
    // its place in the filtered view.
    virtual bool IsFilterActive() { return false; }
    virtual void ToWholeTrace(CTracePosition& /*position*/) {}
    virtual void ToFilteredView(CTracePosition& /*position*/) {}
    // What the warnings read: whether a trace engine stands behind the
    // view, whether every page of its trace is in the sample file, whether
    // the view filter hides anything the trace holds and whether filtering
    // is switched on.
    virtual bool HasEngine() { return false; }
    virtual bool IsTraceSaved() { return true; }
    // Whether the analyzer still holds the trace and searches it itself.
    virtual bool IsHeldByBoard() { return HasEngine() && !IsTraceSaved(); }
    virtual bool IsFilterEffective() { return false; }
    virtual bool IsFilteringOn() { return false; }
    // Switches filtering off, as the pane's filtering on/off command does.
    virtual void SwitchFilteringOff() {}
    // The data bytes a hit matched (first and last byte of the packet's
    // payload; both -1 when the hit is not a payload match), told before
    // the hit is shown so that its packet row paints them highlighted.
    virtual void MarkMatchedBytes(int /*firstByte*/, int /*lastByte*/) {}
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
    // The criterion of the searcher changed: what the board was programmed
    // with no longer holds.
    virtual void CriterionChanged() {}
};

// The warning before a search when filtering hides part of the trace.
constexpr const char* kFilteredSamplesText =
    "Some Samples are filtered. Searching may take long time. Do you want to disable filtering?";
constexpr const char* kFilteredSamplesCaption = "Warning";
// The refusal of a data pattern the analyzer's search cannot take.
constexpr const char* kHardwareSearchText = "Required packet count for checked search items\n is more than 8 packet.";

// The pane's filtering on/off command, which switches filtering off when
// the user answers Yes to the warning.
constexpr int kFilteringToggleCommand = 2567;

// Whether a search warns about filtered samples: with a trace engine, while
// filtering is on and the filter hides something the trace holds.
bool ShouldWarnFilteredSamples(bool hasEngine, bool filterEffective, bool filteringOn);

// What the engine tells the search (the pane and the display-free view
// share them).
namespace engineview {
bool IsFilterActive(CTraceEngine& engine);
// Whether the engine's view filter hides anything its trace holds.
bool IsFilterEffective(CTraceEngine& engine);
void ToWholeTrace(CTraceEngine& engine, CTracePosition& position);
void ToFilteredView(CTraceEngine& engine, CTracePosition& position);
} // namespace engineview

// The search over a trace engine's pages, without a window.
class CEngineSearchView : public ISearchView
{
public:
    CEngineSearchView(CTraceEngine& engine, DWORD levelMask) : m_engine(engine), m_nLevelMask(levelMask) {}
    DWORD GetLevelMask() const override { return m_nLevelMask; }
    void SetLevelMask(DWORD mask) { m_nLevelMask = mask; }
    int GetPageCount() override;
    CTransferList* GetSearchSource(CTraceSearcher& searcher, CTracePosition& position) override;
    bool IsFilterActive() override;
    void ToWholeTrace(CTracePosition& position) override;
    void ToFilteredView(CTracePosition& position) override;
    bool HasEngine() override { return true; }
    bool IsTraceSaved() override;
    bool IsHeldByBoard() override;
    bool IsFilterEffective() override;
    bool IsFilteringOn() override;
    void CriterionChanged() override;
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
    // exist (nullptr for one that does not). The filtered-samples warning
    // first: Cancel ends with kCancelled and searches nothing.
    int Start(int startPoint, const CTracePosition* trigger, const CTracePosition* x, const CTracePosition* y);
    // A data-pattern search from the beginning of the trace (forward) or
    // its start page (backward), with the pattern as hexadecimal digits.
    // The filtered-samples warning first, then, for a trace still in the
    // analyzer's memory, the check that its search can take the pattern;
    // kCancelled when either ends the command.
    int StartDataPattern(const CString& hexPattern, BYTE option);
    // The filtered-samples warning, when it applies: false when the user
    // cancelled; Yes switches filtering off.
    bool ConfirmFilteredSamples();
    // Next Match and Previous Match.
    int Next();
    int Previous();

    bool IsNextEnabled() const { return m_bNextEnabled; }
    bool IsPreviousEnabled() const { return m_bPreviousEnabled; }
    // The Next Match and Previous Match buttons: disabled until a hit.
    bool AreMatchButtonsEnabled() const { return m_bButtonsEnabled; }
    bool BeganFiltered() const { return m_bBeganFiltered; }
    // Whether the search position is a position of the view (converted to
    // the whole trace before the next step) rather than one the search made.
    bool IsViewPosition() const { return m_bViewPosition; }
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
    bool m_bViewPosition = false;
    int m_nPagesSearched = 0;
};

} // namespace viewersearch
