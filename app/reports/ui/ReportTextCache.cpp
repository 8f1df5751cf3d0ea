#include "app/reports/ui/ReportTextCache.h"

#include <wx/dc.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <iterator>

CReportTextCache::~CReportTextCache()
{
    clear();
    if (m_context)
        g_object_unref(m_context);
    if (m_options)
        cairo_font_options_destroy(m_options);
}

void CReportTextCache::clear()
{
    for (auto& [text, kept] : m_texts)
        g_object_unref(kept.layout);
    m_texts.clear();
}

bool CReportTextCache::Begin(wxDC& dc)
{
    m_cairo = nullptr;
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    auto* cairo = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    const wxFont font = dc.GetFont();
    if (!cairo || !font.IsOk() || !font.GetNativeFontInfo() || !font.GetNativeFontInfo()->description)
        return false;
    if (!m_font.IsOk() || font != m_font) {
        clear();
        m_font = font;
    }
    // One context for every text, made for the target's matrix and font
    // options and made again for others (the texts are then laid out
    // again); telling it of a target like the last would lay them all out
    // again as well.
    cairo_matrix_t matrix;
    cairo_get_matrix(cairo, &matrix);
    const double now[6] = {matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0};
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cairo), options);
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_get_font_options(cairo, own);
    cairo_font_options_merge(options, own);
    cairo_font_options_destroy(own);
    const bool same = m_context && m_options && cairo_font_options_equal(options, m_options) &&
                      std::equal(std::begin(now), std::end(now), std::begin(m_matrix));
    if (same) {
        cairo_font_options_destroy(options);
    } else {
        if (!m_context)
            m_context = pango_cairo_create_context(cairo);
        else
            pango_cairo_update_context(cairo, m_context);
        if (m_options)
            cairo_font_options_destroy(m_options);
        m_options = options;
        std::copy(std::begin(now), std::end(now), std::begin(m_matrix));
    }
    m_cairo = cairo;
    return true;
}

void CReportTextCache::End()
{
    m_cairo = nullptr;
}

const CReportTextCache::SText& CReportTextCache::textOf(const std::string& text)
{
    if (auto it = m_texts.find(text); it != m_texts.end())
        return it->second;
    if (m_texts.size() >= kMostTexts)
        clear();
    // Laid out as the toolkit lays out a text it draws: the font's
    // description and its underline and strike-through.
    PangoLayout* layout = pango_layout_new(m_context);
    pango_layout_set_font_description(layout, m_font.GetNativeFontInfo()->description);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    m_font.GTKSetPangoAttrs(layout);
    SText kept;
    kept.layout = layout;
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    kept.size = SIZE{static_cast<LONG>(width), static_cast<LONG>(height)};
    return m_texts.emplace(text, kept).first->second;
}

SIZE CReportTextCache::Extent(const std::string& text)
{
    if (!m_cairo)
        return SIZE{0, 0};
    return textOf(text).size;
}

void CReportTextCache::Draw(const std::string& text, int x, int y, const wxColour& foreground,
                            const wxColour& background, const RECT* clip)
{
    if (!m_cairo || text.empty())
        return;
    const SText& kept = textOf(text);
    cairo_save(m_cairo);
    if (clip) {
        cairo_rectangle(m_cairo, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
        cairo_clip(m_cairo);
    }
    cairo_set_source_rgba(m_cairo, background.Red() / 255.0, background.Green() / 255.0, background.Blue() / 255.0,
                          background.Alpha() / 255.0);
    cairo_rectangle(m_cairo, x, y, kept.size.cx, kept.size.cy);
    cairo_fill(m_cairo);
    cairo_set_source_rgba(m_cairo, foreground.Red() / 255.0, foreground.Green() / 255.0, foreground.Blue() / 255.0,
                          foreground.Alpha() / 255.0);
    cairo_move_to(m_cairo, x, y);
    pango_cairo_show_layout(m_cairo, kept.layout);
    cairo_restore(m_cairo);
}
