/*
 * Draws repeated cells by copying a kept picture out of one bitmap instead of laying out their
 * text again. A caller opens a CScope, gets the cache from Current() and calls Draw; on a miss
 * Draw reserves a slot with allocate, lets the callback paint into it and records it in m_cells.
 * The slots, the shelves and the bitmap's pixels must agree with each other. The screen number
 * raised by each scope decides which pictures survive a full bitmap.
 */
#include "app/render/CellImageCache.h"

#include <algorithm>
#include <wx/dc.h>

namespace {

// The cache the cells draw through; drawing happens on the user-interface
// thread only.
CCellImageCache* g_current = nullptr;

size_t mix(size_t seed, size_t value)
{
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

} // namespace

size_t CCellImageCache::SKeyHash::operator()(const SKey& k) const
{
    size_t h = std::hash<std::string>()(k.value);
    h = mix(h, std::hash<std::string>()(k.header));
    // Packs the small fields into separate bit ranges: a width of 100 and a header height of 16
    // give 100 + 16 * 65536 = 1048676 before the rest joins. Overlapping ranges would only weaken
    // the hash, since equality compares the fields themselves.
    h = mix(h, static_cast<size_t>(k.width) | static_cast<size_t>(k.headerHeight) << 16 |
                   static_cast<size_t>(k.valueHeight) << 32 | static_cast<size_t>(k.kind) << 48 |
                   static_cast<size_t>(k.hasHeader ? 1 : 0) << 56);
    h = mix(h, static_cast<size_t>(k.icon) | static_cast<size_t>(k.secondIcon) << 32);
    h = mix(h, static_cast<size_t>(k.text) | static_cast<size_t>(k.background) << 32);
    return mix(h, k.valueFill);
}

CCellImageCache::CCellImageCache() = default;

CCellImageCache::~CCellImageCache()
{
    if (g_current == this)
        g_current = nullptr;
    m_atlasDC.SelectObject(wxNullBitmap);
}

CCellImageCache::CScope::CScope(CCellImageCache& cache, const wxFont& font) : m_pPrevious(g_current)
{
    cache.setFont(font);
    ++cache.m_nScreen;
    g_current = &cache;
}

CCellImageCache::CScope::~CScope()
{
    // Restoring the previous cache lets scopes nest, provided they end in reverse order.
    g_current = m_pPrevious;
}

CCellImageCache* CCellImageCache::Current()
{
    return g_current;
}

void CCellImageCache::setFont(const wxFont& font)
{
    if (m_font.IsOk() && m_font == font)
        return;
    Clear();
    m_font = font;
}

void CCellImageCache::Clear()
{
    m_cells.clear();
    m_extents.clear();
    m_shelves.clear();
    m_nShelvesBottom = 0;
}

wxSize CCellImageCache::TextExtent(wxDC& dc, const CString& text)
{
    const std::string key(text.c_str());
    const auto it = m_extents.find(key);
    if (it != m_extents.end())
        return it->second;
    if (dc.GetFont() != m_font)
        dc.SetFont(m_font);
    const wxSize extent = dc.GetTextExtent(wxString(text.c_str()));
    m_extents.emplace(key, extent);
    return extent;
}

BOOL CCellImageCache::keepScreenCells()
{
    if (!m_atlas.IsOk())
        return FALSE;
    // Tallest first: the shelves then pack as tightly as before.
    std::vector<std::unordered_map<SKey, SSlot, SKeyHash>::iterator> kept;
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it)
        if (it->second.screen == m_nScreen)
            kept.push_back(it);
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a->second.h > b->second.h; });
    m_shelves.clear();
    m_nShelvesBottom = 0;
    std::vector<std::pair<SSlot, SSlot>> moves;  // from, to
    for (auto& it : kept) {
        const SSlot from = it->second;
        SSlot to;
        // The slots rewritten so far no longer match the old bitmap if this fails, so a FALSE must
        // be followed by Clear, as Draw does.
        if (!allocate(from.w, from.h, to))
            return FALSE;
        to.w = from.w;
        to.h = from.h;
        to.screen = from.screen;
        moves.emplace_back(from, to);
        it->second = to;
    }
    {
        wxBitmap fresh(kAtlasSize, kAtlasSize, 24);
        {
            // The inner block ends freshDC before the bitmap goes into m_atlasDC, because a bitmap
            // may be selected into only one memory DC at a time.
            wxMemoryDC freshDC(fresh);
            for (const auto& [from, to] : moves)
                freshDC.Blit(to.x, to.y, from.w, from.h, &m_atlasDC, from.x, from.y);
        }
        m_atlasDC.SelectObject(wxNullBitmap);
        m_atlas = fresh;
    }
    // The only reference now: selecting it copies nothing.
    m_atlasDC.SelectObject(m_atlas);
    for (auto it = m_cells.begin(); it != m_cells.end();)
        it = it->second.screen == m_nScreen ? std::next(it) : m_cells.erase(it);
    return TRUE;
}

BOOL CCellImageCache::allocate(int w, int h, SSlot& slot)
{
    if (w > kAtlasSize || h > kAtlasSize || w <= 0 || h <= 0)
        return FALSE;
    for (SShelf& shelf : m_shelves) {
        // A shelf takes only cells of exactly its height. In an empty picture a 100 x 20 cell gets
        // (0, 0), a 50 x 20 cell then (100, 0), and a 50 x 30 cell opens a shelf at (0, 20).
        if (shelf.height == h && shelf.next + w <= kAtlasSize) {
            slot = {shelf.next, shelf.top};
            shelf.next += w;
            return TRUE;
        }
    }
    if (m_nShelvesBottom + h > kAtlasSize)
        return FALSE;
    m_shelves.push_back({m_nShelvesBottom, h, w});
    slot = {0, m_nShelvesBottom};
    m_nShelvesBottom += h;
    return TRUE;
}

void CCellImageCache::Draw(wxDC& dc, const SKey& key, const CRect& cell, const std::function<bool(wxDC&)>& draw)
{
    const int w = cell.Width();
    const int h = cell.Height();
    const auto it = m_cells.find(key);
    if (it != m_cells.end()) {
        ++m_nHits;
        it->second.screen = m_nScreen;
        // The copy takes its size from cell, not from the slot, so equal keys must come with equal
        // cell sizes.
        dc.Blit(cell.left, cell.top, w, h, &m_atlasDC, it->second.x, it->second.y);
        return;
    }
    ++m_nMisses;
    SSlot slot;
    if (!allocate(w, h, slot)) {
        // A full picture starts again; a cell larger than it is drawn
        // where it goes.
        if (w > kAtlasSize || h > kAtlasSize || w <= 0 || h <= 0) {
            draw(dc);
            return;
        }
        if (!keepScreenCells())
            Clear();
        if (!allocate(w, h, slot)) {
            draw(dc);
            return;
        }
    }
    if (!m_atlas.IsOk()) {
        m_atlas = wxBitmap(kAtlasSize, kAtlasSize, 24);
        m_atlasDC.SelectObject(m_atlas);
    }
    // The cell is drawn at its own coordinates into its slot.
    m_atlasDC.SetDeviceOrigin(slot.x - cell.left, slot.y - cell.top);
    // With the cell at (300, 40) and the slot at (100, 0) the origin is (-200, -40), so logical x
    // 300 lands on 100. The clip uses the same logical coordinates and protects the neighbouring
    // pictures.
    m_atlasDC.SetClippingRegion(cell.left, cell.top, w, h);
    const bool inside = draw(m_atlasDC);
    m_atlasDC.DestroyClippingRegion();
    // The copies below and in keepScreenCells address the bitmap by plain slot coordinates, which
    // needs a zero origin.
    m_atlasDC.SetDeviceOrigin(0, 0);
    if (!inside) {
        // Its picture would miss what it drew beyond itself.
        draw(dc);
        return;
    }
    slot.w = w;
    slot.h = h;
    slot.screen = m_nScreen;
    m_cells.emplace(key, slot);
    dc.Blit(cell.left, cell.top, w, h, &m_atlasDC, slot.x, slot.y);
}
