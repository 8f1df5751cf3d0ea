// The small dialogs of the trace viewer: Bookmark Comment (asks for a
// bookmark's comment), Go To Bookmark (lists the bookmarks the shown levels
// can show and returns the chosen one's position), Go To (an object kind and
// number) and Mnemonics List (which of the eight mnemonics a packet
// matches, read-only).
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <vector>
#include <wx/dialog.h>

class CBookmarkList;
class CDisplaySettings;
class CMnemonicSet;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxListBox;
class wxTextCtrl;

namespace bookmarkdlgs {

// A bookmark the Go To Bookmark dialog lists.
struct SListedBookmark
{
    CString comment;
    CTracePosition position;
};

// The bookmarks, in list order, that are not hidden and whose item the
// level mask can show (a transfer needs 15, a split 7, a transaction 3, a
// packet 1); a bookmark that names no item is never listed.
std::vector<SListedBookmark> ListedBookmarks(const CBookmarkList& bookmarks, int levelMask);

// The visible-level mask of display settings (1, 3, 7 or 15).
int LevelMaskOf(const CDisplaySettings& settings);

// The kinds the Go To dialog offers: kind 0 event, 1 packet, 2
// transaction, 3 split, 4 transfer, each with a count other than 0.
std::vector<int> OfferedKinds(const std::array<UINT, 5>& counts);

} // namespace bookmarkdlgs

class CBookmarkCommentDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 511;
    static constexpr int kCommentId = 1032;

    explicit CBookmarkCommentDlg(wxWindow* parent);
    void SetComment(const CString& comment);
    // OK: an empty comment is refused with a message and the dialog stays.
    bool OnOK();

    CString m_strComment;

private:
    wxTextCtrl* m_edit = nullptr;
};

class CGoToBookmarkDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 561;
    static constexpr int kListId = 1001;

    CGoToBookmarkDlg(wxWindow* parent, CBookmarkList* bookmarks);
    int ShowModal() override;
    // Fills the list (what the dialog does when it opens).
    void OnInitDialog();
    // OK or a double click: the chosen bookmark's position, or a null one.
    void OnOK();
    wxListBox& GetList() { return *m_list; }

    CDisplaySettings* m_pDisplaySettings = nullptr;
    // The level mask that decides what is listed; -1: the display
    // settings' (15 without them).
    int m_nLevelMask = -1;
    CTracePosition m_posSelected;

private:
    wxListBox* m_list = nullptr;
    std::vector<CTracePosition> m_arrPositions;
    CBookmarkList* m_pBookmarks = nullptr;
};

class CGoToDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 839;
    static constexpr int kKindId = 2985;
    static constexpr int kNumberId = 1000;
    static constexpr int kMoveXId = 2986;

    explicit CGoToDlg(wxWindow* parent);
    // The count of a kind (0 to 4; others ignored), before the dialog opens.
    void SetObjectCount(int kind, UINT count);
    int ShowModal() override;
    void OnInitDialog();
    void OnKindChanged();
    // OK: the number must lie between 0 and the kind's count minus 1; a
    // number outside is refused with a message and the dialog stays.
    bool OnOK();
    wxChoice& GetKinds() { return *m_kinds; }
    wxTextCtrl& GetNumber() { return *m_number; }

    UINT m_nNumber = 0;
    BOOL m_bMoveXCursor = FALSE;
    int m_nKind = 0;
    UINT m_nMaxNumber = 0;

private:
    std::array<UINT, 5> m_anCount = {};
    wxChoice* m_kinds = nullptr;
    wxTextCtrl* m_number = nullptr;
    wxCheckBox* m_moveX = nullptr;
};

class CMnemonicsListDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 646;
    static constexpr int kListId = 1004;

    CMnemonicsListDlg(wxWindow* parent, const CMnemonicSet* mnemonics);
    void SetMnemonics(const WORD* ids, WORD count);
    int ShowModal() override;
    void OnInitDialog();
    wxCheckListBox& GetList() { return *m_list; }

private:
    const CMnemonicSet* m_pMnemonics = nullptr;
    const WORD* m_pMnemonicIds = nullptr;
    WORD m_nMnemonicIds = 0;
    wxCheckListBox* m_list = nullptr;
};
