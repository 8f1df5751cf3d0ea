// The painters of everything in the payload view that is not payload bytes:
// the header lines of a group (each shown parameter as its caption, a colon
// and the name of the group's value, several to a line), the one-line
// header of a run, and the narrow "Trans. No" column at the left of the
// separate layout. They also fix the number of header lines per group.
//
// Positions are logical units of the DC they draw into; a painter adds its
// origin to the offsets it is given. Pens, brushes and fonts are made for
// one drawing call and the DC's own are put back after it.
#pragma once

#include "payloadreport/TallyraSetting.h"

#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CPayLoadDrawItem;
class CTallyraDoc;
class wxDC;
class wxFont;

// One caption of a header.
struct SPayLoadHeaderColumn
{
    CString caption;
    int width = 0;  // characters of room for the value
    int x = 0;      // from the painter's left edge
    int y = 0;      // line x line height, from the painter's top
    BYTE shown = 1;
};

class CPayLoadHeaderPainter
{
public:
    // The colour of a header's value texts.
    static constexpr COLORREF kValueColour = RGB(100, 0, 0);

    CPayLoadHeaderPainter(COLORREF background, int originX, int originY, int indent);
    virtual ~CPayLoadHeaderPainter();
    CPayLoadHeaderPainter(const CPayLoadHeaderPainter&) = delete;
    CPayLoadHeaderPainter& operator=(const CPayLoadHeaderPainter&) = delete;

    // Appends a shown column; FALSE when refused.
    virtual BOOL AddColumn(const CString& caption, int width);
    // Makes the painter's font from the description and measures "W" with
    // it in dc: its width and height become the character width and the
    // line height.
    virtual void SetHeaderFont(const STallyraLogFont& font, wxDC& dc);

    void SetDocument(const CTallyraDoc* doc) { m_pDoc = doc; }
    void SetOrigin(int x, int y) { m_nOriginX = x, m_nOriginY = y; }
    int GetOriginX() const { return m_nOriginX; }
    int GetOriginY() const { return m_nOriginY; }
    // The character size SetHeaderFont measures (set directly where the
    // font is measured elsewhere, as for a printer).
    void SetCharSize(int width, int height) { m_nCharWidth = width, m_nCharHeight = height; }
    int GetCharWidth() const { return m_nCharWidth; }
    int GetCharHeight() const { return m_nCharHeight; }

    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    const SPayLoadHeaderColumn& GetColumn(int index) const { return m_columns[static_cast<size_t>(index)]; }
    void SetColumnShown(int index, BOOL shown) { m_columns[static_cast<size_t>(index)].shown = shown ? 1 : 0; }

    int GetContentWidth() const { return m_nContentWidth; }
    void SetContentWidth(int width) { m_nContentWidth = width; }
    int GetTotalHeight() const { return m_nTotalHeight; }
    int GetLineCount() const { return m_nLineCount; }
    int GetIndent() const { return m_nIndent; }
    COLORREF GetBackground() const { return m_crBackground; }
    COLORREF GetTextColour() const { return m_crText; }

protected:
    // The painter's font (the DC's when none was set).
    const wxFont* Font() const { return m_pFont.get(); }

    const CTallyraDoc* m_pDoc = nullptr;
    std::vector<SPayLoadHeaderColumn> m_columns;
    std::unique_ptr<wxFont> m_pFont;
    int m_nOriginX = 0;
    int m_nOriginY = 0;
    int m_nCharWidth = 8;
    int m_nCharHeight = 16;
    COLORREF m_crBackground;
    COLORREF m_crText = 0;
    int m_nContentWidth = 0;
    int m_nTotalHeight = 0;
    int m_nLineCount = 1;
    int m_nIndent;
};

// The header lines of a group.
class CPayLoadParamHeaderPainter : public CPayLoadHeaderPainter
{
public:
    CPayLoadParamHeaderPainter();

    // Places the columns, a new line whenever the next shown caption would
    // reach past screenWidth (the width of a full-screen window; the first
    // column never moves); the line count becomes H of the row layout.
    void ArrangeColumns(int contentWidth, int screenWidth);
    // Draws lines firstLine to lastLine of a kind 1 item at (x, y).
    virtual void DrawItem(int x, int y, const CPayLoadDrawItem& item, int firstLine, int lastLine, wxDC& dc);
};

// The header row of a run of payloads: one caption.
class CPayLoadSubHeaderPainter : public CPayLoadHeaderPainter
{
public:
    // The message when a second caption is given.
    static constexpr const char* kOneCaptionText = "Sub header should not has more than one caption";

    CPayLoadSubHeaderPainter();

    BOOL AddColumn(const CString& caption, int width) override;
    // Centres the caption and its room in contentWidth.
    void ArrangeColumns(int contentWidth) { ArrangeColumnsCentredIn(contentWidth, contentWidth); }
    // The strip contentWidth wide, the caption centred in its first
    // centreWidth units (a printed page's share of a wider strip).
    void ArrangeColumnsCentredIn(int contentWidth, int centreWidth);
    // Draws a kind 2 item at (x, y); unused is not read.
    virtual void DrawItem(int x, int y, const CPayLoadDrawItem& item, int unused, wxDC& dc);
};

// The "Trans. No" column at the left of the separate layout.
class CPayLoadLeftColumnPainter : public CPayLoadHeaderPainter
{
public:
    CPayLoadLeftColumnPainter();

    BOOL AddColumn(const CString& caption, int width) override;
    // The column's background over height, with a black border.
    void DrawColumnFrame(int x, int y, int height, wxDC& dc);
    // The caption's cell beside a group's header.
    void DrawHeaderCell(int x, int y, wxDC& dc);
    // The transfer number (sub-parameter 1) of a data row.
    void DrawTransferNumber(int x, int y, const CPayLoadDrawItem& item, wxDC& dc);

private:
    // Text centred in the column at y (left of the column when wider).
    void DrawCentred(const CString& text, int y, wxDC& dc);
};
