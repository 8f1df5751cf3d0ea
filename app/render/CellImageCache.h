// CCellImageCache: the cells of the trace rows as drawn before, kept and
// copied to the screen instead of drawn again.
//
// Laying out and drawing text is what drawing rows costs most on the
// toolkit (tens of microseconds a text); copying a small picture costs
// about one. While a row window draws its rows it opens a scope with its
// cache, and each cell is then copied from the cache's picture when a cell
// of the same texts, sizes, colours, kind and icons was drawn in the same
// font before; otherwise it is drawn into the cache's picture once and
// copied from there. What a cell draws depends on nothing else (it fills its
// whole rectangle), so a copy is the cell. The texts' extents are kept too.
//
// The pictures go into one large bitmap, cut in shelves of the cells'
// heights. When it is full, the cells the screen being drawn has used are
// moved into a fresh bitmap and the others dropped, so that the screen's
// next repaint copies every cell; when the font changes everything is
// dropped.
#pragma once

#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

class wxDC;

class CCellImageCache
{
public:
    // What makes a cell's picture.
    struct SKey
    {
        std::string header;
        std::string value;
        int width = 0;
        int headerHeight = 0;
        int valueHeight = 0;
        BYTE kind = 0;
        BOOL hasHeader = FALSE;
        UINT icon = 0;
        UINT secondIcon = 0;
        COLORREF text = 0;
        COLORREF background = 0;
        COLORREF valueFill = 0;
        bool operator==(const SKey& o) const = default;
    };

    // The picture's size: 2048 pixels square.
    static constexpr int kAtlasSize = 2048;

    CCellImageCache();
    ~CCellImageCache();
    CCellImageCache(const CCellImageCache&) = delete;
    CCellImageCache& operator=(const CCellImageCache&) = delete;

    // While a scope lives its cache is the one cells draw through (nullptr
    // outside every scope); it is valid for the font given, and drops what
    // it kept when the font changes.
    class CScope
    {
    public:
        CScope(CCellImageCache& cache, const wxFont& font);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CCellImageCache* m_pPrevious;
    };
    static CCellImageCache* Current();

    // The extent of a text in the cache's font, measured once.
    wxSize TextExtent(wxDC& dc, const CString& text);
    // Copies the cell's picture at cell into dc, drawing it with draw first
    // when the cache does not hold it yet (draw gets a DC whose logical
    // coordinates are those of dc, and tells whether it kept inside the
    // cell). A cell too large for the picture, or one that drew outside
    // itself, is drawn into dc directly.
    void Draw(wxDC& dc, const SKey& key, const CRect& cell, const std::function<bool(wxDC&)>& draw);

    // Cells kept, and how the last draws went (for the benchmarks).
    size_t GetCellCount() const { return m_cells.size(); }
    size_t GetHits() const { return m_nHits; }
    size_t GetMisses() const { return m_nMisses; }
    // Drops every picture and extent.
    void Clear();

private:
    struct SKeyHash
    {
        size_t operator()(const SKey& k) const;
    };
    struct SSlot
    {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        // The screen that last used the picture (m_nScreen).
        unsigned screen = 0;
    };
    // A shelf of the picture: its top, height and the next free x.
    struct SShelf
    {
        int top = 0;
        int height = 0;
        int next = 0;
    };
    // Room for a picture of w x h; FALSE when the picture is full.
    BOOL allocate(int w, int h, SSlot& slot);
    void setFont(const wxFont& font);
    // Keeps only the pictures the present screen used, packed into a fresh
    // bitmap; FALSE (nothing kept) when even they do not fit.
    BOOL keepScreenCells();

    wxFont m_font;
    wxBitmap m_atlas;
    wxMemoryDC m_atlasDC;
    std::vector<SShelf> m_shelves;
    int m_nShelvesBottom = 0;
    std::unordered_map<SKey, SSlot, SKeyHash> m_cells;
    std::unordered_map<std::string, wxSize> m_extents;
    size_t m_nHits = 0;
    size_t m_nMisses = 0;
    // Counts the screens drawn (each scope starts one).
    unsigned m_nScreen = 0;
};
