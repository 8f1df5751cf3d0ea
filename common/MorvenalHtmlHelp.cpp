/*
 * Keeps a table of control ids, help ids and popup texts, and turns calls for help into
 * HtmlHelpRequest objects that Perform hands to a viewer. Items are registered first; FindItem,
 * the id pairs or the hit test then look a control up, and the result decides the command and data
 * sent. The help path is shared state: a context call or a popup call can append a suffix once,
 * and later requests on the help path carry it too. SplitHtmlHelpPath takes such a path apart
 * again.
 */
#include "common/MorvenalHtmlHelp.h"

#include "platform/Paths.h"

#include <wx/log.h>
#include <wx/window.h>

// --- help paths -------------------------------------------------------------------

HtmlHelpPathParts SplitHtmlHelpPath(const std::string& path)
{
    // Both "book.hhp::/a.htm>main" and "book.hhp>main::/a.htm" give book "book.hhp", page "a.htm"
    // and window "main". A missing mark leaves npos, the largest size_t, so min picks the mark
    // that exists, or the whole path when there is neither.
    HtmlHelpPathParts parts;
    const size_t window = path.find('>');
    const size_t page = path.find("::");
    parts.book = path.substr(0, std::min(window, page));
    if (window != std::string::npos) {
        // The window name stops at "::" only if that mark comes later; otherwise it runs to the
        // end of the path. The page below is cut by the same rule with the marks swapped.
        const size_t end = (page != std::string::npos && page > window) ? page : std::string::npos;
        parts.window = path.substr(window + 1, end == std::string::npos ? std::string::npos : end - window - 1);
    }
    if (page != std::string::npos) {
        const size_t end = (window != std::string::npos && window > page) ? window : std::string::npos;
        parts.page = path.substr(page + 2, end == std::string::npos ? std::string::npos : end - page - 2);
        while (!parts.page.empty() && parts.page.front() == '/')
            parts.page.erase(0, 1);
    }
    return parts;
}

std::string DefaultHtmlHelpBookPath()
{
    return platform::PathJoin(platform::InstalledDataDir(), "help/ostrelva.hhp");
}

// --- the table ----------------------------------------------------------------------

CHtmlHelpItem::CHtmlHelpItem(DWORD controlId, DWORD helpId, const char* text)
    : m_dwControlID(controlId), m_dwHelpID(helpId), m_strText(text)
{
}

CHtmlHelpItem::~CHtmlHelpItem() = default;

CMorvenalHtmlHelp::CMorvenalHtmlHelp(CString helpPath, CString windowName)
    : m_strWindowName(std::move(windowName)), m_strHelpPath(std::move(helpPath))
{
}

CMorvenalHtmlHelp::~CMorvenalHtmlHelp()
{
    // The owner normally clears the table first; items left in it are
    // deleted here rather than lost.
    ClearMorvenalHtmlHelp();
}

// Bounds check shared by the index getters, which turn its nullptr into their own error values.
CHtmlHelpItem* CMorvenalHtmlHelp::Item(int i) const
{
    if (i < 0 || i >= m_items.GetSize())
        return nullptr;
    return static_cast<CHtmlHelpItem*>(m_items.GetAt(i));
}

CHtmlHelpItem* CMorvenalHtmlHelp::FindItem(DWORD id) const
{
    // Only the wanted id is cut to 16 bits; the stored id is compared whole. A request for
    // 0x00010064 finds the item registered as 0x64, while an item registered above 0xFFFF cannot
    // match here.
    const DWORD wanted = LOWORD(id);
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        auto* item = static_cast<CHtmlHelpItem*>(m_items.GetAt(i));
        if (item->m_dwControlID == wanted)
            return item;
    }
    return nullptr;
}

BOOL CMorvenalHtmlHelp::AddNewMorvenalHtmlHelp(DWORD controlId, DWORD helpId, const char* text)
{
    // The full 32-bit ids are compared, so control ids stay unique in the table and a lookup has
    // at most one match.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        if (static_cast<CHtmlHelpItem*>(m_items.GetAt(i))->m_dwControlID == controlId)
            return FALSE;
    m_pLastItem = new CHtmlHelpItem(controlId, helpId, text);
    m_items.Add(m_pLastItem);
    return TRUE;
}

int CMorvenalHtmlHelp::GetNumberOfMorvenalHtmlHelps() const
{
    return static_cast<int>(m_items.GetSize());
}

int CMorvenalHtmlHelp::GetMorvenalHtmlHelpControlID(int i) const
{
    const CHtmlHelpItem* item = Item(i);
    return item ? static_cast<int>(item->m_dwControlID) : -1;
}

int CMorvenalHtmlHelp::GetMorvenalHtmlHelpHelpID(int i) const
{
    const CHtmlHelpItem* item = Item(i);
    return item ? static_cast<int>(item->m_dwHelpID) : -1;
}

CString CMorvenalHtmlHelp::GetMorvenalHtmlHelpString(int i)
{
    const CHtmlHelpItem* item = Item(i);
    // The one-byte text marks a bad index, which leaves an empty string free to mean an item
    // registered without text.
    return item ? item->m_strText : CString('\xFF');
}

int CMorvenalHtmlHelp::GetMorvenalHtmlHelp(CObArray& out) const
{
    // Whatever the caller's array held is dropped first. The pointers copied in are valid only
    // until the table is cleared.
    out.RemoveAll();
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        out.Add(m_items.GetAt(i));
    return static_cast<int>(out.GetSize());
}

void CMorvenalHtmlHelp::ClearMorvenalHtmlHelp()
{
    // The array holds plain pointers, so each item must be deleted before RemoveAll forgets it.
    // The delete goes through the base pointer and reaches the item's virtual destructor. The id
    // pairs are left as they were until SetMenuHelpIDs runs again.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items.GetAt(i);
    m_items.RemoveAll();
    m_pLastItem = nullptr;
}

void CMorvenalHtmlHelp::SetMenuHelpIDs()
{
    m_idPairs.clear();
    // Two values per item plus the closing pair: two items need 2 * 2 + 2 = 6 entries.
    m_idPairs.reserve(static_cast<size_t>(m_items.GetSize()) * 2 + 2);
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        const auto* item = static_cast<CHtmlHelpItem*>(m_items.GetAt(i));
        m_idPairs.push_back(item->m_dwControlID);
        m_idPairs.push_back(item->m_dwHelpID);
    }
    m_idPairs.push_back(0);
    m_idPairs.push_back(0);
}

// --- help requests ------------------------------------------------------------------

bool CMorvenalHtmlHelp::Perform(const HtmlHelpRequest& request)
{
    // A viewer set from outside takes precedence. Without one, the default viewer is made at the
    // first request and kept, so later requests reach the same object.
    IHtmlHelpViewer* viewer = m_pViewer;
    if (!viewer) {
        if (!m_ownViewer)
            m_ownViewer = MakeWxHtmlHelpViewer();
        viewer = m_ownViewer.get();
    }
    return viewer->Perform(request);
}

HtmlHelpRequest CMorvenalHtmlHelp::HelpFileRequest(wxWindow* owner, UINT command) const
{
    HtmlHelpRequest request;
    request.owner = owner;
    request.command = command;
    request.file = m_strHelpPath;
    return request;
}

void CMorvenalHtmlHelp::MorvenalHtmlHelpContext(wxWindow* owner, DWORD id, UINT command)
{
    // The flag makes the suffix go on once; without it a second call would turn "book>main" into
    // "book>main>main". This has to happen before HelpFileRequest copies the path into the
    // request.
    if (!m_strWindowName.IsEmpty() && !m_bWindowAdded) {
        m_strHelpPath += ">" + m_strWindowName;
        m_bWindowAdded = TRUE;
    }
    // The search below reads the pairs, not the items, so they are rebuilt here to take in items
    // added or cleared since the last build.
    SetMenuHelpIDs();

    // The contents are requested first, then the same request is reused for the topic with only
    // its command and data changed.
    HtmlHelpRequest request = HelpFileRequest(owner, HH_DISPLAY_TOC);
    Perform(request);

    // The pairs without their (0, 0) end: an item may carry control id 0.
    const DWORD wanted = LOWORD(id);
    // With two items the vector has 6 entries and i takes 0 and 2; at 4 the test 4 + 2 < 6 fails,
    // so the closing pair is not taken for an item.
    for (size_t i = 0; i + 2 < m_idPairs.size(); i += 2) {
        if (m_idPairs[i] == wanted) {
            request.command = command;
            request.data = m_idPairs[i + 1];
            Perform(request);
            return;
        }
    }
    // No item matched, so data is still 0 and the request names only the help path.
    request.command = HH_DISPLAY_TOPIC;
    Perform(request);
}

void CMorvenalHtmlHelp::MorvenalHtmlHelpPopupText(wxWindow* owner, DWORD id, CString popupFile, UINT command)
{
    if (popupFile.IsEmpty()) {
        DisplayTextPopup(owner, id);
        return;
    }
    // As with the window name, the flag keeps the suffix from being appended twice. After a
    // context call with a window name the path reads "book>main::/popup", an order
    // SplitHtmlHelpPath accepts.
    if (!m_bPopupAdded) {
        m_strHelpPath += "::/" + popupFile;
        m_bPopupAdded = TRUE;
    }
    HtmlHelpRequest request = HelpFileRequest(owner, HH_DISPLAY_TOPIC);
    if (const CHtmlHelpItem* item = FindItem(id)) {
        request.command = command;
        // The list ends with a 0 after its single pair: control 100 with help id 7 gives {100, 7,
        // 0}.
        request.ids = {item->m_dwControlID, item->m_dwHelpID, 0};
    } else {
        request.command = HH_DISPLAY_TOPIC;
    }
    Perform(request);
}

void CMorvenalHtmlHelp::DisplayTextPopup(wxWindow* owner, DWORD id)
{
    // Built without HelpFileRequest because the text comes from the table; file stays empty and no
    // book is named.
    HtmlHelpRequest request;
    request.owner = owner;
    request.command = HH_DISPLAY_TEXT_POPUP;
    const CHtmlHelpItem* item = FindItem(id);
    request.text = item ? item->m_strText : CString("Help not found !...");
    Perform(request);
}

void CMorvenalHtmlHelp::MorvenalHtmlHelpContents(wxWindow* owner)
{
    Perform(HelpFileRequest(owner, HH_DISPLAY_TOC));
}

void CMorvenalHtmlHelp::MorvenalHtmlHelpIndex(wxWindow* owner, const char* keyword)
{
    HtmlHelpRequest request = HelpFileRequest(owner, HH_DISPLAY_INDEX);
    request.text = keyword;
    Perform(request);
}

void CMorvenalHtmlHelp::MorvenalHtmlHelpSearch(wxWindow* owner, const char* query)
{
    HtmlHelpRequest request = HelpFileRequest(owner, HH_DISPLAY_SEARCH);
    request.text = query;
    Perform(request);
}

DWORD CMorvenalHtmlHelp::OnMorvenalHtmlHelpHitTest(wxWindow* dialog, UINT, LPARAM point)
{
    // The cast keeps the low 32 bits, which hold both packed coordinates; the message argument
    // plays no part.
    return OnMorvenalHtmlHelpHitTest(dialog, CPoint(static_cast<DWORD>(point)));
}

DWORD CMorvenalHtmlHelp::OnMorvenalHtmlHelpHitTest(wxWindow* dialog, CPoint point)
{
    if (!dialog)
        return 0;
    // Child rectangles are compared in screen coordinates, so the point is moved by the dialog's
    // corner: (30, 40) in a dialog at (200, 100) becomes (230, 140).
    const wxPoint corner = dialog->GetScreenPosition();
    const wxPoint screen(point.x + corner.x, point.y + corner.y);
    SetMenuHelpIDs();
    // The table serves every dialog of the program, so a control that this
    // dialog lacks is passed over rather than ending the search.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
        const auto* item = static_cast<CHtmlHelpItem*>(m_items.GetAt(i));
        // 0 is the answer for no hit, so an item with control id 0 could not be told from a miss.
        if (item->m_dwControlID == 0)
            continue;
        const wxWindow* child = dialog->FindWindow(static_cast<long>(item->m_dwControlID));
        // FindWindow also matches the window it is called on, so a dialog whose own id is in the
        // table must be excluded, or it would cover all its controls. Where shown controls
        // overlap, the one registered first wins.
        if (!child || child == dialog || !child->IsShown())
            continue;
        if (child->GetScreenRect().Contains(screen))
            return item->m_dwControlID;
    }
    return 0;
}

void CMorvenalHtmlHelp::OnMorvenalHtmlHelpCreate(wxWindow* caller, const char* defaultFile, const char* contentsFile,
                                                 const char* indexFile, const char* homeFile, const char* jump1,
                                                 const char* jump2, const char* urlJump1, const char* urlJump2,
                                                 const char* typeName, const char* caption, int helpWindow,
                                                 int toolbarWindow, int navigationWindow, int htmlWindow)
{
    HtmlHelpRequest define;
    define.owner = caller;
    define.command = HH_SET_WIN_TYPE;
    HtmlHelpWindowType& type = define.windowType;
    type.typeName = typeName;
    type.validMembers = 0x502;   // properties, toolbar flags, tab position
    type.properties = 0x220;     // tri-pane, tracking
    type.caption = caption;
    type.helpWindow = helpWindow;
    type.toolbarWindow = toolbarWindow;
    type.navigationWindow = navigationWindow;
    type.htmlWindow = htmlWindow;
    type.caller = caller;
    type.contentsFile = contentsFile;
    type.indexFile = indexFile;
    type.defaultFile = defaultFile;
    type.homeFile = homeFile;
    type.toolbarFlags = 0xC107E;
    type.notificationId = static_cast<int>(MORVENAL_HTMLHELP_NOTIFY_ID);
    type.jump1 = jump1;
    type.jump2 = jump2;
    type.urlJump1 = urlJump1;
    type.urlJump2 = urlJump2;
    // The window type is sent before the page is opened, so the viewer has the definition when the
    // second request arrives.
    Perform(define);

    // A fresh request, so the window type is not sent again. Its file is defaultFile as given, not
    // the object's help path.
    HtmlHelpRequest open;
    open.owner = caller;
    open.command = HH_DISPLAY_TOPIC;
    open.file = defaultFile;
    Perform(open);
}

BOOL CMorvenalHtmlHelp::OnMorvenalHtmlHelpNotify(wxWindow*, UINT id, const HtmlHelpNotification* notification,
                                                 LRESULT*)
{
    // What the help window reports is for tracing only; users see nothing.
    if (id != MORVENAL_HTMLHELP_NOTIFY_ID || !notification)
        return TRUE;
    CString text;
    if (notification->code == HHN_NAVCOMPLETE)
        text.Format("The user switched to page %s", notification->url.c_str());
    else if (notification->code == HHN_TRACK)
        text.Format("Button ID = %d, going to page %s", notification->action, notification->currentUrl.c_str());
    // Codes other than the two above leave the text empty and are not traced. The text is passed
    // as an argument, not as the format, so a percent sign in a page address such as "a%20b.htm"
    // is not read as a conversion.
    if (!text.IsEmpty())
        wxLogTrace("help", "%s", text.c_str());
    return TRUE;
}
