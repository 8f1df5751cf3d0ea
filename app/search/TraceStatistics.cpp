#include "app/search/TraceStatistics.h"

#include "platform/Archive.h"

namespace {

// The fewest bytes a stored page collection takes: its fixed fields and six
// empty record lists.
constexpr ULONGLONG kMinCollectionSize = 2 + 4 + 4 + 6 * 4 + 2 + 2 + 8 + 8 + 4 * 4;

} // namespace

CTraceStatistics::CTraceStatistics()
{
    RemoveAll();
    m_bOutdated = TRUE;
}

CTraceStatistics::~CTraceStatistics()
{
    RemoveAll();
}

void CTraceStatistics::RemoveAll()
{
    for (INT_PTR i = m_pages.GetSize() - 1; i >= 0; --i)
        delete m_pages[i];
    m_pages.RemoveAll();
    m_total.ClearAll();
    m_dwPagesCounted = 0;
}

void CTraceStatistics::Reset(int pageCount)
{
    if (m_pages.GetSize() != 0)
        return;
    RemoveAll();
    for (int i = 0; i < pageCount; ++i)
        m_pages.Add(new CStatisticsCollection);
}

CStatisticsCollection* CTraceStatistics::GetPage(int page) const
{
    if (page < 0 || page >= GetPageCount())
        return nullptr;
    return m_pages[page];
}

BOOL CTraceStatistics::IsPageCollected(int page) const
{
    const CStatisticsCollection* collection = GetPage(page);
    return collection ? collection->IsCollected() : FALSE;
}

BOOL CTraceStatistics::IsComplete() const
{
    return m_dwPagesCounted != 0 && m_dwPagesCounted == static_cast<DWORD>(GetPageCount()) ? TRUE : FALSE;
}

void CTraceStatistics::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_wVersion << static_cast<DWORD>(m_pages.GetSize());
        for (CStatisticsCollection* page : m_pages)
            page->Serialize(ar);
        m_total.Serialize(ar);
        ar << m_dwPagesCounted;
        m_bOutdated = FALSE;
        return;
    }
    RemoveAll();
    WORD version = 0;
    DWORD count = 0;
    ar >> version >> count;
    ar.RequireRemaining(count, kMinCollectionSize);
    for (DWORD i = 0; i < count; ++i) {
        auto* page = new CStatisticsCollection;
        m_pages.Add(page);
        page->Serialize(ar);
    }
    m_total.Serialize(ar);
    ar >> m_dwPagesCounted;
    m_bOutdated = (version != kCurrentVersion || m_total.IsOutdated()) ? TRUE : FALSE;
}
