#include "app/render/BitViewState.h"

#include "app/model/USBPacket.h"

#include <algorithm>

namespace {

CString withNumber(const char* prefix, int n, const char* suffix = "")
{
    CString text;
    text.Format("%s%d%s", prefix, n, suffix);
    return text;
}

} // namespace

CBitViewState::CBitViewState(CPacketBitStream* stream) : m_pStream(stream)
{
    if (m_pStream)
        m_nBitCount = m_pStream->GetFirstLine().GetCount();
}

void CBitViewState::Setup()
{
    if (!m_pStream)
        return;
    m_nBitCount = m_pStream->GetFirstLine().GetCount();
    m_nPosition = 0;
    m_nX = 0;
    m_nY = 0;
    m_pStream->m_nBitWidth = std::clamp(m_pStream->m_nBitWidth, kNarrowest, kWidest);
}

void CBitViewState::SetAreaWidth(int width)
{
    m_nAreaWidth = std::max(width, 0);
}

int CBitViewState::GetVisibleCount() const
{
    return m_nAreaWidth / std::max(GetBitWidth(), 1);
}

int CBitViewState::GetRangeEnd() const
{
    return std::max(m_nBitCount - GetVisibleCount() + 1, 0);
}

bool CBitViewState::ZoomOut()
{
    if (!m_pStream || !CanZoomOut())
        return false;
    --m_pStream->m_nBitWidth;
    moveTo(m_nPosition);
    return true;
}

bool CBitViewState::ZoomIn()
{
    if (!m_pStream || !CanZoomIn())
        return false;
    ++m_pStream->m_nBitWidth;
    moveTo(m_nPosition);
    return true;
}

bool CBitViewState::moveTo(int position)
{
    // A position past the last full page is pulled back to it.
    const int last = std::max(m_nBitCount - GetVisibleCount(), 0);
    position = std::clamp(position, 0, last);
    if (position == m_nPosition)
        return false;
    m_nPosition = position;
    return true;
}

bool CBitViewState::Scroll(ScrollRequest request, int thumb)
{
    const int end = GetRangeEnd();
    int position = m_nPosition;
    switch (request) {
    case LineLeft:
        position -= 1;
        break;
    case LineRight:
        position += 1;
        break;
    case PageLeft:
        position -= 10;
        break;
    case PageRight:
        position += 10;
        break;
    case Thumb:
        position = thumb;
        break;
    case Top:
        position = 0;
        break;
    case Bottom:
        position = end;
        break;
    }
    position = std::clamp(position, 0, end);
    if (position == m_nPosition)
        return false;
    m_nPosition = position;
    return true;
}

int CBitViewState::bitAt(int x) const
{
    const int bit = (x - 1) / std::max(GetBitWidth(), 1) + m_nPosition;
    return std::clamp(bit, 0, std::max(m_nBitCount - 1, 0));
}

void CBitViewState::SetXPointerAt(int x)
{
    m_nX = bitAt(x);
}

void CBitViewState::SetYPointerAt(int x)
{
    m_nY = bitAt(x);
}

void CBitViewState::SetPointers(int x, int y)
{
    m_nX = x;
    m_nY = y;
}

bool CBitViewState::centreOn(int pointer)
{
    const int position = std::max(pointer - GetVisibleCount() / 2, 0);
    if (position == m_nPosition)
        return false;
    m_nPosition = position;
    return true;
}

bool CBitViewState::IsShown(int pointer) const
{
    return pointer >= m_nPosition && pointer <= m_nPosition + GetVisibleCount();
}

void CBitViewState::ConfigurePainters(CBitFieldRuler& ruler, CSignalTrace& first, CSignalTrace& second) const
{
    const int last = m_nPosition + GetVisibleCount();
    ruler.m_nX = 1;
    ruler.m_nY = 1;
    first.m_nX = 1;
    first.m_nY = 55;
    second.m_nX = 1;
    second.m_nY = 100;
    for (int* f : {&ruler.m_nFirst, &first.m_nFirst, &second.m_nFirst})
        *f = m_nPosition;
    for (int* l : {&ruler.m_nLast, &first.m_nLast, &second.m_nLast})
        *l = last;
}

CString CBitViewState::GetDistanceText() const
{
    return withNumber("T1-T2: ", m_nX - m_nY, " Bits");
}

CString CBitViewState::GetBitText() const
{
    return withNumber("Bit#: ", m_nX % 8);
}

CString CBitViewState::GetByteText() const
{
    return withNumber("Byte#: ", m_nX / 8);
}

CString CBitViewState::GetFieldText() const
{
    if (!m_pStream)
        return "Field: ";
    return CString("Field: ") + CBitFieldRuler(*m_pStream).GetFieldNameAt(m_nX);
}

CString CBitViewState::GetValueText() const
{
    const int value = m_pStream ? CBitFieldRuler(*m_pStream).GetBitAt(m_nX) : 0;
    return withNumber("Value: ", value);
}

CString CBitViewState::GetSampleText() const
{
    if (!m_pStream || !m_pStream->GetPacket())
        return CString();
    return CString("Sample# :") + m_pStream->GetPacket()->GetName();
}
