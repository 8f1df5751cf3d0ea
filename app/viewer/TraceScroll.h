// Vertical scrolling of the trace viewer.
//
// The scroll position is an item number of the trace engine (the number of
// the first packet record an item covers), not a row count: an item can
// take many display rows, and a trace can hold millions of items. Scrolling
// keeps two values, the item number at the scroll position and the
// first-row offset (display rows of the first item hidden above the
// window), and measures items only around the window, so that a jump to
// any place of a long trace costs the same.
//
// Scroll bars take int positions; CScrollBarScale maps item numbers of any
// size onto a bar range that cannot overflow, so that the end of a trace
// with more rows than a bar can count is still reached.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/Types.h"

class CDisplaySettings;
class CTraceEngine;

namespace tracescroll {

// Scroll request codes (the SB_ codes of a scroll bar).
enum ScrollCode
{
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kTop = 6,
    kBottom = 7
};

// A page up leaves up to this many pixels of the old window in view.
constexpr int kPageUpMargin = 20;

} // namespace tracescroll

// Item numbers 0 to a last number on a scroll bar: one to one while they
// fit in kBarLimit units, else proportionally, the last item always at the
// bar's maximum.
class CScrollBarScale
{
public:
    // The largest bar maximum used: a bar's range plus its page must stay
    // within an int.
    static constexpr int kBarLimit = 1 << 30;

    void SetLastItem(LONGLONG last);
    LONGLONG GetLastItem() const { return m_last; }
    int GetBarMaximum() const;
    BOOL IsScaled() const { return m_last > kBarLimit ? TRUE : FALSE; }
    // Bar value of an item number and back: one to one while not scaled,
    // else clamped to the range.
    int ToBar(LONGLONG item) const;
    LONGLONG ToItem(int bar) const;

private:
    LONGLONG m_last = 0;
};

// What scrolling measures of the items. A walk that finds nothing answers
// the position it started from.
class CTraceScrollItems
{
public:
    virtual ~CTraceScrollItems() = default;
    // The shown item that covers item number n (the nearest shown one when
    // that item is filtered out); a null position for an empty trace.
    virtual CTracePosition ItemAtNumber(LONGLONG n) = 0;
    virtual LONGLONG NumberOf(const CTracePosition& pos) = 0;
    virtual CTracePosition NextVisible(const CTracePosition& pos) = 0;
    virtual CTracePosition PrevVisible(const CTracePosition& pos) = 0;
    virtual CTracePosition LastVisible() = 0;
    // The largest item number (the last packet record of the last shown
    // item); -1 for an empty trace.
    virtual LONGLONG LastNumber() = 0;
    // Display rows of the item.
    virtual int RowCount(const CTracePosition& pos) = 0;
    // Pixel height of all its rows, of its first rows rows, and the number
    // of its rows that pixels cover.
    virtual int Height(const CTracePosition& pos, BOOL hideRepeated) = 0;
    virtual int TopRowsHeight(const CTracePosition& pos, int rows, BOOL hideRepeated) = 0;
    virtual int RowsInHeight(const CTracePosition& pos, int pixels, BOOL hideRepeated) = 0;
};

// The scroll state of a viewer and the scroll requests on it.
class CTraceScroller
{
public:
    // What a request asks of the viewer: whether anything moved, whether
    // the rows must be built again (else the window repaints from the new
    // offset), and whether the rebuild keeps the offset set here.
    struct SResult
    {
        BOOL moved = FALSE;
        BOOL reload = FALSE;
        BOOL keepOffset = FALSE;
    };

    explicit CTraceScroller(CTraceScrollItems& items) : m_items(items) {}

    // Takes the trace's range again (after loading, filtering or a level
    // change); the position stays within it.
    void UpdateRange();
    // The same with a last item number the caller already knows.
    void SetRange(LONGLONG last);
    const CScrollBarScale& GetScale() const { return m_scale; }

    LONGLONG GetPosition() const { return m_position; }
    void SetPosition(LONGLONG number);
    int GetFirstRowOffset() const { return m_firstRowOffset; }
    void SetFirstRowOffset(int offset) { m_firstRowOffset = offset < 0 ? 0 : offset; }
    // The item at the scroll position.
    CTracePosition GetFirstItem() { return m_items.ItemAtNumber(m_position); }
    int GetBarPosition() const { return m_scale.ToBar(m_position); }

    // Carries out a request. windowHeight: pixels of the rows area;
    // hideRepeated: header mode Hide Repeated Headers; barTrack: the
    // thumb's bar value for the thumb codes; dragUnsaved: the left button
    // is held over a trace not yet saved (no live tracking then).
    SResult Scroll(int code, int windowHeight, BOOL hideRepeated, int barTrack = 0, BOOL dragUnsaved = FALSE);
    // Shows the item numbered number with rowOffset rows of it above the
    // window; FALSE, and nothing changes, outside the range.
    BOOL ShowNumber(LONGLONG number, int rowOffset);

private:
    SResult lineUp();
    SResult lineDown();
    SResult pageUp(int height, BOOL hide);
    SResult pageDown(int height);
    SResult bottom();
    SResult thumb(int barTrack);
    BOOL sameItem(const CTracePosition& a, const CTracePosition& b) const;

    CTraceScrollItems& m_items;
    CScrollBarScale m_scale;
    // No range taken yet, or a trace without items.
    BOOL m_bEmpty = TRUE;
    LONGLONG m_position = 0;
    int m_firstRowOffset = 0;
};

// The items of a trace document as scrolling sees them, under the viewer's
// display settings (visible levels, row geometry); in the non-control
// transfer view while the engine shows it.
class CEngineScrollItems : public CTraceScrollItems
{
public:
    CEngineScrollItems(CTraceEngine& engine, const CDisplaySettings& settings);

    CTracePosition ItemAtNumber(LONGLONG n) override;
    LONGLONG NumberOf(const CTracePosition& pos) override;
    CTracePosition NextVisible(const CTracePosition& pos) override;
    CTracePosition PrevVisible(const CTracePosition& pos) override;
    CTracePosition LastVisible() override;
    LONGLONG LastNumber() override;
    int RowCount(const CTracePosition& pos) override;
    int Height(const CTracePosition& pos, BOOL hideRepeated) override;
    int TopRowsHeight(const CTracePosition& pos, int rows, BOOL hideRepeated) override;
    int RowsInHeight(const CTracePosition& pos, int pixels, BOOL hideRepeated) override;

private:
    DWORD mask() const;
    BOOL filtered() const;
    void* itemAt(const CTracePosition& pos);
    BOOL isHidden(const CTracePosition& pos);
    int packetRecords(const CTracePosition& pos);

    CTraceEngine& m_engine;
    const CDisplaySettings& m_settings;
};
