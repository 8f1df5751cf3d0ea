// CGfxOutBarCtrl: a folder bar. Each folder is a header button; the open
// folder shows its entries between the headers above it and those below.
// Entries of a tick folder show a tick box (ticked, not ticked, greyed);
// entries of a tool folder show their image and name. The control only
// shows states: a click on an entry, or a change of the open folder, is sent
// to the parent as an EVT_OUTBAR_NOTIFY command event whose int is the code
// (NOTIFY_ITEM_CLICK with the entry index as extra long, NOTIFY_FOLDER_CHANGE
// with the folder index) and the owner decides what the click does.
#pragma once

#include "platform/Types.h"

#include <wx/event.h>
#include <wx/panel.h>

#include <string>
#include <vector>

class wxButton;
class wxImageList;

wxDECLARE_EVENT(EVT_OUTBAR_NOTIFY, wxCommandEvent);

class CGfxOutBarCtrl : public wxPanel
{
public:
    enum
    {
        NOTIFY_ITEM_CLICK = 1,
        NOTIFY_FOLDER_CHANGE = 5
    };
    // Item states, as a template record keeps them.
    enum : BYTE
    {
        ITEM_DISABLED = 0,
        ITEM_CHECKED = 1,
        ITEM_UNCHECKED = 2
    };
    static constexpr int kRowHeight = 26;
    // Where an entry's text starts when a tick box or an image comes first.
    static constexpr int kTextIndent = 28;

    CGfxOutBarCtrl(wxWindow* parent, int id);

    // Images of tool entries (not owned; may be null).
    void SetImageList(wxImageList* images) { m_pImages = images; }
    // Returns the folder's index.
    int AddFolder(const std::string& title, bool tickItems);
    void AddItem(int folder, const std::string& text, int image = -1);

    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    int GetItemCount(int folder) const;
    std::string GetItemText(int folder, int item) const;
    // States of a tick folder's entries; missing states count as unchecked.
    std::vector<BYTE> GetItemStates(int folder) const;
    void SetItemStates(int folder, const std::vector<BYTE>& states);

    int GetSelFolder() const { return m_nOpen; }
    // Opens a folder without notifying.
    void SetSelFolder(int folder);

    // Where an entry of the open folder and a folder header lie, in this
    // control's coordinates (empty when there is none).
    wxRect GetItemRect(int item) const;
    wxRect GetFolderRect(int folder) const;

private:
    struct SItem
    {
        std::string text;
        int image = -1;
        BYTE state = ITEM_UNCHECKED;
    };
    struct SFolder
    {
        std::string title;
        bool tick = false;
        std::vector<SItem> items;
        wxButton* header = nullptr;
    };

    void Relayout();
    // Makes the entries' area wide enough for the longest entry text.
    void FitLongestEntry();
    void OnPaintItems(wxPaintEvent& event);
    void OnItemsClick(wxMouseEvent& event);
    void Notify(int code, int index);

    std::vector<SFolder> m_folders;
    wxPanel* m_pItems = nullptr;
    wxImageList* m_pImages = nullptr;
    int m_nOpen = 0;
};
