// The user's bookmarks of a trace or of an exerciser program: trace
// positions with a comment and a hidden flag, kept sorted by position so
// that the go-to dialog and the next/previous commands walk them in trace
// order.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"

class CBookmark : public CObject
{
public:
    CBookmark() = default;
    CBookmark(const CTracePosition& position, const CString& comment) : m_position(position), m_strComment(comment) {}

    // u32 version (1), u32 hidden flag, the comment, the position's record.
    // The version read is not used.
    void Serialize(CArchive& ar) override;

    DWORD m_dwVersion = 1;
    CTracePosition m_position;
    CString m_strComment;
    DWORD m_dwHidden = 0;
};

class CBookmarkList : public CObject
{
public:
    CBookmarkList() = default;
    ~CBookmarkList() override;

    // At a position already bookmarked, replaces its comment; otherwise
    // inserts a new bookmark in position order.
    void Add(const CTracePosition& position, const CString& comment);
    // Deletes the bookmark at an equal position, if there is one.
    void Remove(const CTracePosition& position);
    // TRUE when the bookmark at an equal position is hidden.
    BOOL IsHiddenAt(const CTracePosition& position) const;

    int GetCount() const { return static_cast<int>(m_items.GetSize()); }
    // The comment and position of bookmark i; outside the list an empty
    // text, and position is left as it was.
    CString GetAt(int i, CTracePosition& position) const;
    CString GetComment(int i) const;
    // The hidden flag of bookmark i (0 outside the list); setting it outside
    // the list is ignored.
    DWORD IsHidden(int i) const;
    void SetHidden(int i, DWORD hidden);

    void RemoveAll();

    // u32 version (1), u32 count, then the bookmarks in list order. Loading
    // replaces the whole list and keeps the order as read; a count that
    // cannot be in the rest of the archive throws CArchiveException
    // (endOfFile) before anything is allocated for it.
    void Serialize(CArchive& ar) override;

private:
    CBookmark* itemAt(int i) const
    {
        return i >= 0 && i < GetCount() ? m_items.GetAt(i) : nullptr;
    }
    // The index of the first bookmark whose position is not less than the
    // given one (the count when there is none).
    int lowerBound(const CTracePosition& position) const;
    // The bookmark at an equal position, or -1.
    int find(const CTracePosition& position) const;

    DWORD m_dwVersion = 1;
    CTypedPtrArray<CObArray, CBookmark*> m_items;
};
