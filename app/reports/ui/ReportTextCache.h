// The texts of a table report, laid out once by the toolkit's text engine
// and kept from redraw to redraw: a text seen before is measured and drawn
// without being laid out again (the toolkit lays a text out anew for each
// measure and each drawing, three times for an opaque text). The picture is
// the toolkit's own: the same engine, font and colours, and an opaque
// text's background filled over the text's extent as the toolkit fills it.
//
// It draws on device contexts that draw through cairo (the view's
// off-screen picture); on others Begin says no and the caller draws with
// the toolkit.
#pragma once

#include "platform/Types.h"

#include <wx/colour.h>
#include <wx/font.h>

#include <string>
#include <unordered_map>

class wxDC;
typedef struct _cairo cairo_t;
typedef struct _cairo_font_options cairo_font_options_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

class CReportTextCache
{
public:
    // Texts kept at most; past them the cache starts afresh.
    static constexpr size_t kMostTexts = 8192;

    CReportTextCache() = default;
    ~CReportTextCache();
    CReportTextCache(const CReportTextCache&) = delete;
    CReportTextCache& operator=(const CReportTextCache&) = delete;

    // Readies measuring and drawing on a device context in its font (the
    // texts kept in another font are dropped); false when the context does
    // not draw through cairo.
    bool Begin(wxDC& dc);
    // Leaves the device context of Begin.
    void End();

    // The size in pixels of a text, as the toolkit measures it.
    SIZE Extent(const std::string& text);
    // A text with its top left corner at (x, y) in the text colour, on its
    // background colour over its extent; cut to clip when given.
    void Draw(const std::string& text, int x, int y, const wxColour& foreground, const wxColour& background,
              const RECT* clip);

    size_t GetTextCount() const { return m_texts.size(); }

private:
    struct SText
    {
        PangoLayout* layout = nullptr;
        SIZE size{0, 0};
    };
    const SText& textOf(const std::string& text);
    void clear();

    cairo_t* m_cairo = nullptr;
    PangoContext* m_context = nullptr;
    // What the context was made for: the drawing's matrix and font options.
    // The text engine lays every text out again when told of a new target,
    // so it is told only when these differ.
    double m_matrix[6] = {};
    cairo_font_options_t* m_options = nullptr;
    wxFont m_font;
    std::unordered_map<std::string, SText> m_texts;
};
