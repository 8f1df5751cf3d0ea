#include "app/model/BookmarkList.h"

#include "platform/Archive.h"

#include <memory>

namespace {

// Fewest bytes a stored bookmark takes: version, hidden flag, an empty
// comment's one-byte length, and a position of version 1 (24 bytes).
constexpr ULONGLONG kMinBookmarkRecord = 4 + 4 + 1 + 24;

} // namespace

// ---------------------------------------------------------------------------
// CBookmark

void CBookmark::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwVersion << m_dwHidden << m_strComment;
    } else {
        DWORD version;
        ar >> version >> m_dwHidden >> m_strComment;
    }
    m_position.Serialize(ar);
}

// ---------------------------------------------------------------------------
// CBookmarkList

CBookmarkList::~CBookmarkList()
{
    RemoveAll();
}

int CBookmarkList::lowerBound(const CTracePosition& position) const
{
    int i = 0;
    while (i < GetCount() && m_items.GetAt(i)->m_position < position)
        ++i;
    return i;
}

int CBookmarkList::find(const CTracePosition& position) const
{
    const int i = lowerBound(position);
    if (i < GetCount() && !(m_items.GetAt(i)->m_position != position))
        return i;
    return -1;
}

void CBookmarkList::Add(const CTracePosition& position, const CString& comment)
{
    const int i = lowerBound(position);
    if (i < GetCount() && !(m_items.GetAt(i)->m_position != position)) {
        m_items.GetAt(i)->m_strComment = comment;
        return;
    }
    auto bookmark = std::make_unique<CBookmark>(position, comment);
    m_items.InsertAt(i, bookmark.get());
    bookmark.release();
}

void CBookmarkList::Remove(const CTracePosition& position)
{
    const int i = find(position);
    if (i < 0)
        return;
    delete m_items.GetAt(i);
    m_items.RemoveAt(i);
}

BOOL CBookmarkList::IsHiddenAt(const CTracePosition& position) const
{
    const int i = find(position);
    return i >= 0 && m_items.GetAt(i)->m_dwHidden != 0;
}

CString CBookmarkList::GetAt(int i, CTracePosition& position) const
{
    const CBookmark* bookmark = itemAt(i);
    if (!bookmark)
        return CString();
    position = bookmark->m_position;
    return bookmark->m_strComment;
}

CString CBookmarkList::GetComment(int i) const
{
    const CBookmark* bookmark = itemAt(i);
    return bookmark ? bookmark->m_strComment : CString();
}

DWORD CBookmarkList::IsHidden(int i) const
{
    const CBookmark* bookmark = itemAt(i);
    return bookmark ? bookmark->m_dwHidden : 0;
}

void CBookmarkList::SetHidden(int i, DWORD hidden)
{
    if (CBookmark* bookmark = itemAt(i))
        bookmark->m_dwHidden = hidden;
}

void CBookmarkList::RemoveAll()
{
    for (CBookmark* bookmark : m_items)
        delete bookmark;
    m_items.RemoveAll();
}

void CBookmarkList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwVersion << static_cast<DWORD>(GetCount());
        for (CBookmark* bookmark : m_items)
            bookmark->Serialize(ar);
        return;
    }

    RemoveAll();
    DWORD version;
    DWORD count;
    ar >> version >> count;
    ar.RequireRemaining(count, kMinBookmarkRecord);
    m_items.SetSize(count);
    for (DWORD i = 0; i < count; ++i) {
        auto bookmark = std::make_unique<CBookmark>();
        try {
            bookmark->Serialize(ar);
        } catch (...) {
            // Keep only the bookmarks read whole.
            m_items.SetSize(i);
            throw;
        }
        m_items.SetAt(i, bookmark.release());
    }
}
