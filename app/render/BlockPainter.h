// The decoded-field blocks drawn into a window's device context.
#pragma once

#include "app/model/HLDFieldBlockList.h"

class CDisplaySettings;
class wxDC;

class CWxBlockPainter : public IHLDBlockPainter
{
public:
    // Draws with the context's current font.
    explicit CWxBlockPainter(wxDC& dc);

    CSize TextExtent(const CString& text) override;
    void SetColours(COLORREF fill, COLORREF text) override;
    void Rectangle(const CRect& rect) override;
    void DrawText(const CString& text, const CRect& rect, bool centred, bool singleLine) override;
    void DrawClippedText(const CString& text, const CRect& rect) override;
    // A light line on the left and top and a dark one on the right and
    // bottom (raised), or dark on the left and top (sunken).
    void DrawEdge(const CRect& rect, bool raised) override;
    // 130: a box with "+", 900: a box with "-", 718: a red disc with "!",
    // each 16 by 16.
    void DrawIcon(int icon, int x, int y) override;

private:
    wxDC& m_dc;
};

// Decoded blocks placed with their top left corner at (x, top), measured
// with the settings' character size; their rectangle.
CRect PlaceBlocks(CHLDFieldBlockList& blocks, const CDisplaySettings* settings, int x, int top);
// Decoded blocks placed under a row's line at x, the row giving them
// `lines` lines of `lineHeight` and growing to hold them (never less than
// the tables draw: a remainder the line count drops would put them under
// the next row). Their rectangle; empty without blocks or lines.
CRect PlaceBlocksUnderRow(CHLDFieldBlockList* blocks, const CDisplaySettings* settings, int x, int lines, int lineHeight,
                          CRect& row);
// Decoded blocks printed whole under a row, 5 pixels below it at x, when
// the row has decoding rows (`lines`); the row grows to hold them. Their
// rectangle; empty without blocks or lines.
CRect PlacePrintedBlocks(CHLDFieldBlockList* blocks, const CDisplaySettings* settings, int x, int lines, CRect& row);
// Draws the blocks in their rectangle (nothing without blocks or with an
// empty rectangle).
void PaintBlocks(wxDC& dc, CHLDFieldBlockList* blocks, const CRect& rect);
