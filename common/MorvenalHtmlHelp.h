// Context help: a table from control or context ids to help ids and popup
// texts, and the requests that open the suite's help book on a topic, its
// contents, its index, a search, a text popup or a window of its own.
//
// The table and the choice of request are plain logic. What shows the help
// is a viewer (IHtmlHelpViewer): by default one over wxHtmlHelpController
// and the help book shipped in the installed data folder; tests install one
// that records the requests.
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

class wxWindow;

// Help commands, numbered as the callers pass them.
constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_DISPLAY_TOC = 0x0001;
constexpr UINT HH_DISPLAY_INDEX = 0x0002;
constexpr UINT HH_DISPLAY_SEARCH = 0x0003;
constexpr UINT HH_SET_WIN_TYPE = 0x0004;
constexpr UINT HH_DISPLAY_TEXT_POPUP = 0x000E;
constexpr UINT HH_HELP_CONTEXT = 0x000F;
constexpr UINT HH_TP_HELP_CONTEXTMENU = 0x0010;
constexpr UINT HH_TP_HELP_WM_HELP = 0x0011;

// Notification codes of a help window.
constexpr int HHN_NAVCOMPLETE = -860;
constexpr int HHN_TRACK = -861;

// The notification id a help window defined by OnMorvenalHtmlHelpCreate uses.
constexpr UINT MORVENAL_HTMLHELP_NOTIFY_ID = 100;

// A help window type, as OnMorvenalHtmlHelpCreate defines it.
struct HtmlHelpWindowType
{
    CString typeName;
    DWORD validMembers = 0;   // which members below are set
    DWORD properties = 0;     // window properties (tri-pane, tracking, ...)
    CString caption;
    wxWindow* caller = nullptr;
    int helpWindow = 0;
    int toolbarWindow = 0;
    int navigationWindow = 0;
    int htmlWindow = 0;
    CString contentsFile;
    CString indexFile;
    CString defaultFile;
    CString homeFile;
    DWORD toolbarFlags = 0;
    int notificationId = 0;
    CString jump1;
    CString jump2;
    CString urlJump1;
    CString urlJump2;
};

// One request to the help viewer.
struct HtmlHelpRequest
{
    wxWindow* owner = nullptr;     // none: the application's main window
    UINT command = HH_DISPLAY_TOPIC;
    CString file;                  // help path with its suffixes; empty: none
    DWORD data = 0;                // HH_HELP_CONTEXT: the help id
    std::vector<DWORD> ids;        // HH_TP_HELP_*: control id, help id, 0
    CString text;                  // index keyword, search query, popup text
    HtmlHelpWindowType windowType; // HH_SET_WIN_TYPE
};

// What a help notification reports.
struct HtmlHelpNotification
{
    int code = 0;
    CString url;         // the page navigated to
    int action = 0;      // HHN_TRACK: the action (button) id
    CString currentUrl;  // HHN_TRACK: the page shown
};

// Shows what a request asks for. Returns false when it cannot.
class IHtmlHelpViewer
{
public:
    virtual ~IHtmlHelpViewer() = default;
    virtual bool Perform(const HtmlHelpRequest& request) = 0;
};

// The viewer over wxHtmlHelpController (common/WxHtmlHelpViewer.cpp): the
// help path names a help book's project file (.hhp); context ids are the
// "ID" values of its contents entries; without a display it shows nothing.
std::unique_ptr<IHtmlHelpViewer> MakeWxHtmlHelpViewer();

// A help path split into the book, the page or popup file after "::", and
// the window name after ">" (the two suffixes may come in either order).
struct HtmlHelpPathParts
{
    std::string book;
    std::string page;    // without its leading '/'
    std::string window;
};
HtmlHelpPathParts SplitHtmlHelpPath(const std::string& path);

// The suite's help book in the installed data folder.
std::string DefaultHtmlHelpBookPath();

class CHtmlHelpItem : public CObject
{
public:
    CHtmlHelpItem(DWORD controlId, DWORD helpId, const char* text);
    ~CHtmlHelpItem() override;

    DWORD m_dwControlID;
    DWORD m_dwHelpID;
    CString m_strText;
};

class CMorvenalHtmlHelp
{
public:
    CMorvenalHtmlHelp(CString helpPath, CString windowName);
    virtual ~CMorvenalHtmlHelp();
    CMorvenalHtmlHelp(const CMorvenalHtmlHelp&) = delete;
    CMorvenalHtmlHelp& operator=(const CMorvenalHtmlHelp&) = delete;

    // --- the table ---
    // FALSE, and nothing changes, when an item with controlId exists.
    BOOL AddNewMorvenalHtmlHelp(DWORD controlId, DWORD helpId, const char* text);
    int GetNumberOfMorvenalHtmlHelps() const;
    // -1 when i is not an item index.
    int GetMorvenalHtmlHelpControlID(int i) const;
    int GetMorvenalHtmlHelpHelpID(int i) const;
    // For an i that is not an item index: a text of the one byte 0xFF.
    CString GetMorvenalHtmlHelpString(int i);
    // Copies the item pointers (still owned by the table); returns their number.
    int GetMorvenalHtmlHelp(CObArray& out) const;
    // Deletes every item.
    void ClearMorvenalHtmlHelp();
    // Rebuilds the (control id, help id) pairs, ended by (0, 0).
    void SetMenuHelpIDs();
    const std::vector<DWORD>& GetMenuHelpIDs() const { return m_idPairs; }

    // --- help requests; ids are compared on their low 16 bits ---
    // Opens the contents, then the topic of the item with control id id
    // with the given command, or the default topic when no item has it.
    void MorvenalHtmlHelpContext(wxWindow* owner, DWORD id, UINT command);
    // Popup help of the item from popupFile; an empty popupFile shows the
    // item's own text (DisplayTextPopup).
    void MorvenalHtmlHelpPopupText(wxWindow* owner, DWORD id, CString popupFile, UINT command);
    // The item's popup text at the mouse, or "Help not found !...".
    void DisplayTextPopup(wxWindow* owner, DWORD id);
    void MorvenalHtmlHelpContents(wxWindow* owner);
    void MorvenalHtmlHelpIndex(wxWindow* owner, const char* keyword);
    void MorvenalHtmlHelpSearch(wxWindow* owner, const char* query);

    // The control id of the registered control of dialog under the point
    // (relative to the dialog's top-left corner); 0 when none. The LPARAM
    // form packs the point as x in the low and y in the high word.
    DWORD OnMorvenalHtmlHelpHitTest(wxWindow* dialog, UINT message, LPARAM point);
    DWORD OnMorvenalHtmlHelpHitTest(wxWindow* dialog, CPoint point);

    // Defines a help window type and opens defaultFile in it.
    void OnMorvenalHtmlHelpCreate(wxWindow* caller, const char* defaultFile, const char* contentsFile,
                                  const char* indexFile, const char* homeFile, const char* jump1,
                                  const char* jump2, const char* urlJump1, const char* urlJump2,
                                  const char* typeName, const char* caption, int helpWindow, int toolbarWindow,
                                  int navigationWindow, int htmlWindow);

    // Handler of a help window's notifications; always TRUE.
    BOOL OnMorvenalHtmlHelpNotify(wxWindow* owner, UINT id, const HtmlHelpNotification* notification,
                                  LRESULT* result);

    // The help path with the suffixes added so far.
    const CString& GetHelpPath() const { return m_strHelpPath; }

    // The viewer requests go to. nullptr (the default) means the wx viewer,
    // made on first use and owned by this object; a given one is not owned.
    void SetHelpViewer(IHtmlHelpViewer* viewer) { m_pViewer = viewer; }

private:
    CHtmlHelpItem* Item(int i) const;
    // The first item whose control id is the low 16 bits of id.
    CHtmlHelpItem* FindItem(DWORD id) const;
    bool Perform(const HtmlHelpRequest& request);
    // A request of the command on the help path, for the owner.
    HtmlHelpRequest HelpFileRequest(wxWindow* owner, UINT command) const;

    BOOL m_bWindowAdded = FALSE;
    CString m_strWindowName;
    BOOL m_bPopupAdded = FALSE;
    CString m_strHelpPath;
    CHtmlHelpItem* m_pLastItem = nullptr;
    CObArray m_items;
    std::vector<DWORD> m_idPairs;

    IHtmlHelpViewer* m_pViewer = nullptr;
    std::unique_ptr<IHtmlHelpViewer> m_ownViewer;
};
