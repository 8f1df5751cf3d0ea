// CBitViewState: what the bit view dialog shows of a packet's bit stream,
// without any window: the bit width (zoom), the first bit shown (scroll),
// the two pointers, and the texts of the distance and status labels. The
// dialog draws the stream through the painters this state configures.
#pragma once

#include "app/render/PacketBitStream.h"

class CBitViewState
{
public:
    static constexpr int kNarrowest = 3;
    static constexpr int kWidest = 25;

    // Scroll requests of the horizontal scroll bar.
    enum ScrollRequest
    {
        LineLeft,
        LineRight,
        PageLeft,
        PageRight,
        Thumb,
        Top,
        Bottom
    };

    explicit CBitViewState(CPacketBitStream* stream);

    // A new packet in the stream: the range starts at bit 0, both pointers
    // at 0, the bit width within its bounds.
    void Setup();
    CPacketBitStream* GetStream() const { return m_pStream; }

    // Width of the drawing area in pixels; the visible bit count follows.
    void SetAreaWidth(int width);
    int GetBitWidth() const { return m_pStream ? m_pStream->m_nBitWidth : 15; }
    int GetBitCount() const { return m_nBitCount; }
    int GetVisibleCount() const;
    int GetPosition() const { return m_nPosition; }
    // The scroll bar's range ends here.
    int GetRangeEnd() const;

    // "Z+" narrows every bit by one unit, "Z-" widens it; false when the
    // width is at its bound. Either keeps the shown range inside the bits.
    bool ZoomOut();
    bool ZoomIn();
    bool CanZoomOut() const { return GetBitWidth() > kNarrowest; }
    bool CanZoomIn() const { return GetBitWidth() < kWidest; }

    // Moves the first bit shown; true when it changed.
    bool Scroll(ScrollRequest request, int thumb = 0);
    // The pointers: x from the left edge of the drawing area.
    void SetXPointerAt(int x);
    void SetYPointerAt(int x);
    int GetXPointer() const { return m_nX; }
    int GetYPointer() const { return m_nY; }
    void SetPointers(int x, int y);
    // Scrolls a pointer to the middle of the shown bits; true when it moved.
    bool CentreOnX() { return centreOn(m_nX); }
    bool CentreOnY() { return centreOn(m_nY); }
    // Whether a pointer lies within the shown bits (both ends included).
    bool IsShown(int pointer) const;

    // Configures the painters for the shown range.
    void ConfigurePainters(CBitFieldRuler& ruler, CSignalTrace& first, CSignalTrace& second) const;

    // "T1-T2: 7 Bits".
    CString GetDistanceText() const;
    // The status of the X pointer: "Bit#: ", "Byte#: ", "Field: ",
    // "Value: " and "Sample# :" with the packet's name.
    CString GetBitText() const;
    CString GetByteText() const;
    CString GetFieldText() const;
    CString GetValueText() const;
    CString GetSampleText() const;

private:
    int bitAt(int x) const;
    bool moveTo(int position);
    bool centreOn(int pointer);

    CPacketBitStream* m_pStream;
    int m_nAreaWidth = 0;
    int m_nBitCount = 0;
    int m_nPosition = 0;
    int m_nX = 0;
    int m_nY = 0;
};
