// The decoded-field blocks drawn into a window's device context.
#pragma once

#include "app/model/HLDFieldBlockList.h"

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

private:
    wxDC& m_dc;
};
