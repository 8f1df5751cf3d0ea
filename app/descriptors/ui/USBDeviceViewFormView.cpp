/*
 * Shows a scan as two trees side by side, the devices on the left and the descriptors of the
 * selected one on the right, with a button that starts a search and a printout of the descriptor
 * tree. OnCreate builds the controls and the first OnUpdate sets their fonts and icons; from then
 * on the document's scanner feeds the device tree, and a selection there looks its device up in
 * the scanner by the number stored with the item. The view owns the scan host that the document
 * borrows, so OnClose takes it back from the document. Printing works on a copy of the visible
 * lines, laid out page by page in units scaled to the printer.
 */
#include "app/descriptors/ui/USBDeviceViewFormView.h"

#include "app/controls/ChildFrame.h"
#include "app/controls/SplitterBar.h"
#include "app/descriptors/USBDev.h"
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "platform/MessageBox.h"
#include "platform/wx/MenuPlaces.h"
#include "platform/wx/PaperFont.h"
#include "platform/wx/ViewFrame.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(CUSBDeviceViewFormView, wxView);

namespace {

const wxColour kTreeText(0, 0, 100);

// Carries an item's number through the device tree. The tree control owns such objects and deletes
// them with their items.
class CValueData : public wxTreeItemData
{
public:
    explicit CValueData(unsigned value) : m_value(value) {}
    unsigned m_value;
};

// The device tree's icons, 20 x 20: a hub, a device, an empty port, the
// exerciser and the selected item.
wxBitmap treeIcon(int index)
{
    wxBitmap bitmap(20, 20, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(kTreeText));
    switch (index) {
    case devview::ImageHub:
        dc.SetBrush(wxBrush(wxColour(70, 110, 200)));
        dc.DrawRectangle(2, 6, 16, 9);
        dc.DrawLine(5, 15, 5, 19);
        dc.DrawLine(10, 15, 10, 19);
        dc.DrawLine(15, 15, 15, 19);
        break;
    case devview::ImageDevice:
        dc.SetBrush(wxBrush(wxColour(60, 160, 80)));
        dc.DrawRoundedRectangle(4, 3, 12, 15, 2);
        break;
    case devview::ImageEmptyPort:
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxColour(150, 150, 150)));
        dc.DrawRectangle(5, 7, 10, 6);
        break;
    case devview::ImageExerciser:
        dc.SetBrush(wxBrush(wxColour(220, 140, 40)));
        dc.DrawRectangle(1, 4, 18, 12);
        break;
    default:
        dc.SetBrush(wxBrush(wxColour(240, 220, 60)));
        dc.DrawEllipse(3, 3, 14, 14);
        break;
    }
    // The bitmap has to leave the memory DC before it is used elsewhere; while selected it cannot
    // safely be copied or drawn.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Walks the tree depth first, in the order shown on screen, and adds a line for each child of item
// with its depth. Children of a collapsed item are left out: with A expanded over B, and B
// collapsed over C, the lines are A at depth 0 and B at depth 1.
void addLines(const wxTreeCtrl& tree, const wxTreeItemId& item, int depth, std::vector<devview::STreeLine>& lines)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie)) {
        lines.push_back({CString(static_cast<const char*>(tree.GetItemText(child).utf8_str())), depth});
        if (tree.IsExpanded(child))
            addLines(tree, child, depth + 1, lines);
    }
}

void addDescriptorItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const devview::STreeItem& item)
{
    const wxTreeItemId id = tree.AppendItem(parent, wxString::FromUTF8(item.text.c_str()));
    for (const devview::STreeItem& child : item.children)
        addDescriptorItem(tree, id, child);
    // Expanding comes after the children are added, because an item without children has nothing
    // to expand.
    if (!item.children.empty())
        tree.Expand(id);
}

} // namespace

// --- descriptor tree ----------------------------------------------------------------

CDescriptorTreeCtrl::CDescriptorTreeCtrl(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN)
{
    // The hidden root is made once and stays; showing something else only replaces its children.
    AddRoot(wxString());
}

void CDescriptorTreeCtrl::SetTreeFont()
{
    SetForegroundColour(kTreeText);
    wxFont font(wxFontInfo(wxSize(0, 11)).FaceName("Arial").Family(wxFONTFAMILY_SWISS));
    font.SetWeight(wxFONTWEIGHT_SEMIBOLD);
    SetFont(font);
    Refresh();
}

void CDescriptorTreeCtrl::ShowDevice(CUSBDev* device)
{
    DeleteChildren(GetRootItem());
    for (const devview::STreeItem& root : devview::DescriptorTreeItems(device))
        addDescriptorItem(*this, GetRootItem(), root);
}

void CDescriptorTreeCtrl::ShowNote(const wxString& text)
{
    DeleteChildren(GetRootItem());
    AppendItem(GetRootItem(), text);
}

std::vector<devview::STreeLine> CDescriptorTreeCtrl::GetVisibleLines() const
{
    std::vector<devview::STreeLine> lines;
    addLines(*this, GetRootItem(), 0, lines);
    return lines;
}

// --- device tree --------------------------------------------------------------------

CDeviceTreeCtrl::CDeviceTreeCtrl(wxWindow* parent, wxWindowID id)
    : wxTreeCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN)
{
    AddRoot(wxString());
}

void CDeviceTreeCtrl::Init()
{
    SetForegroundColour(kTreeText);
    wxFont font(wxFontInfo(wxSize(0, 9)).FaceName("Arial").Family(wxFONTFAMILY_SWISS));
    font.SetWeight(wxFONTWEIGHT_SEMIBOLD);
    SetFont(font);
    // The icons are added in index order, so their places must match the devview image constants
    // that the items carry. AssignImageList gives the list to the tree, which deletes it;
    // SetImageList would not.
    auto* images = new wxImageList(20, 20, true, 5);
    for (int i = 0; i < 5; ++i)
        images->Add(treeIcon(i));
    AssignImageList(images);
}

// Replaces the whole tree. A null device, or one that yields no items, leaves it empty and returns
// 0; otherwise the result is 1.
int CDeviceTreeCtrl::ShowTree(CUSBDev* device)
{
    DeleteChildren(GetRootItem());
    devview::STreeItem root;
    if (!devview::DeviceTreeItems(device, root))
        return 0;
    addItem(GetRootItem(), root);
    return 1;
}

void CDeviceTreeCtrl::addItem(const wxTreeItemId& parent, const devview::STreeItem& item)
{
    const wxTreeItemId id = AppendItem(parent, wxString::FromUTF8(item.text.c_str()), item.image,
                                       devview::ImageSelected, new CValueData(item.data));
    for (const devview::STreeItem& child : item.children)
        addItem(id, child);
    if (!item.children.empty())
        Expand(id);
}

// The number stored with an item, or 0xFFFFFFFF for an invalid item or one without data. That
// value is neither the exerciser's 0 nor within the device range of 2 to 254.
unsigned CDeviceTreeCtrl::GetItemValue(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? dynamic_cast<CValueData*>(GetItemData(item)) : nullptr;
    return data ? data->m_value : 0xFFFFFFFFu;
}

// --- view ---------------------------------------------------------------------------

CUSBDeviceViewFormView::CUSBDeviceViewFormView() = default;
CUSBDeviceViewFormView::~CUSBDeviceViewFormView() = default;

// Takes ownership. It has to be called before OnCreate, which asks this host for the scan host;
// set later, it would leave the view's searches without one.
void CUSBDeviceViewFormView::SetHost(std::unique_ptr<IDeviceViewHost> host)
{
    m_pViewHost = std::move(host);
}

// Null when the view has no document or one of another class, so callers test the result.
CUSBDeviceViewDoc* CUSBDeviceViewFormView::GetScanDocument() const
{
    return dynamic_cast<CUSBDeviceViewDoc*>(GetDocument());
}

bool CUSBDeviceViewFormView::OnCreate(wxDocument* doc, long)
{
    // Both are checked before anything is built, so a refusal leaves no window behind.
    auto* scan = dynamic_cast<CUSBDeviceViewDoc*>(doc);
    auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame);
    if (!scan || !parent)
        return false;
    // The view keeps the scan host and the document gets a bare pointer to it. Without a view host
    // both are null.
    m_pHost = m_pViewHost ? m_pViewHost->MakeScanHost() : nullptr;
    scan->SetScanHost(m_pHost.get());
    auto* frame = new CChildFrame(doc, this, parent, doc->GetUserReadableName());
    SetFrame(frame);
    m_pPanel = new wxPanel(frame, wxID_ANY);
    m_pDeviceTree = new CDeviceTreeCtrl(m_pPanel, ID_DEVICE_TREE);
    m_pDescriptorTree = new CDescriptorTreeCtrl(m_pPanel, ID_DESCRIPTOR_TREE);
    m_pFindButton = new wxButton(m_pPanel, ID_FIND_DEVICES, kFindCaption, wxDefaultPosition, wxDefaultSize,
                                 wxBU_EXACTFIT);
    // Side by side: the bar stands upright between the trees.
    m_pSplitter = new CSplitterBar(m_pPanel, ID_SPLITTER, wxRect(0, 0, 4, 4), false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPanel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    m_pFindButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFindDevices(); });
    m_pDeviceTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) { OnSelChangedDeviceTree(e.GetItem()); });
    // The sizer only stretches the panel over the frame; the controls inside it are placed by hand
    // at each size change. Skip lets the panel's default handling run too.
    m_pPanel->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        const wxSize size = m_pPanel->GetClientSize();
        LayoutControls(size.x, size.y);
        e.Skip();
    });
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnFilePrint(); }, wxID_PRINT);
    frame->Show(true);
    // Activation leads to OnActivateView, which puts the Print item into the File menu.
    Activate(true);
    return true;
}

void CUSBDeviceViewFormView::OnUpdate(wxView*, wxObject*)
{
    // An update can come before OnCreate has built the controls or after OnClose has dropped them.
    if (!m_pPanel)
        return;
    // Fonts, icons and the first layout are set once; later updates only show the scan again.
    if (!m_bInitialised) {
        m_bInitialised = true;
        m_pDeviceTree->Init();
        m_pDescriptorTree->SetTreeFont();
        const wxSize size = m_pPanel->GetClientSize();
        LayoutControls(size.x, size.y);
    }
    showScan();
}

void CUSBDeviceViewFormView::showScan()
{
    // The descriptors belong to the former selection, so they go before the device tree is
    // rebuilt.
    m_pDescriptorTree->ShowDevice(nullptr);
    CUSBDeviceViewDoc* doc = GetScanDocument();
    m_pDeviceTree->ShowTree(doc ? doc->GetScanner().FindDevice(2) : nullptr);
}

// Splits the panel between the trees and keeps a strip at the right edge for the button. With
// width 400 and a button 24 wide, the device tree covers 1 to 199, the descriptor tree starts at
// 201 and is 173 wide, ending at 374, and the button starts at 376. The lower limits of 1 keep the
// widths positive in a very narrow window.
void CUSBDeviceViewFormView::LayoutControls(int width, int height)
{
    if (!m_pDeviceTree)
        return;
    const int button = std::max(m_pFindButton->GetBestSize().x, 24);
    m_pDeviceTree->SetSize(1, 0, std::max(width / 2 - 2, 1), height);
    m_pDescriptorTree->SetSize(width / 2 + 1, 0, std::max(width - button - 2 - (width / 2 + 1), 1), height);
    m_pFindButton->SetSize(width - button, 0, button, height);
    if (m_pSplitter)
        m_pSplitter->SetPanes(m_pDeviceTree, m_pDescriptorTree);
}

// The base class goes first, since it closes the document and may be refused; nothing is taken
// down until it agrees. The document then loses its pointer to the scan host, which dies with this
// view.
bool CUSBDeviceViewFormView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    installPrintItem(false);
    if (CUSBDeviceViewDoc* doc = GetScanDocument())
        doc->SetScanHost(nullptr);
    // The controls belong to the frame, so their pointers are cleared once it is closed; OnUpdate
    // and OnCreatePrintout test them for null.
    if (platform::wx::CloseViewFrame(*this, deleteWindow)) {
        m_pPanel = nullptr;
        m_pDeviceTree = nullptr;
        m_pDescriptorTree = nullptr;
        m_pFindButton = nullptr;
        m_pSplitter = nullptr;
    }
    return true;
}

void CUSBDeviceViewFormView::OnChangeFilename()
{
    // The child frame is a tab of the main frame, not a top-level window:
    // its title is the tab's text.
    auto* frame = dynamic_cast<CChildFrame*>(GetFrame());
    if (frame && GetDocument())
        frame->SetTitle(GetDocument()->GetUserReadableName());
}

void CUSBDeviceViewFormView::OnActivateView(bool activate, wxView*, wxView*)
{
    installPrintItem(activate);
}

// Adds or removes the Print item. m_pPrintItem records whether this view has put one in, so
// repeated activation adds no second item and repeated deactivation does nothing.
void CUSBDeviceViewFormView::installPrintItem(bool install)
{
    wxMenu* file = m_pViewHost ? m_pViewHost->GetFileMenu() : nullptr;
    if (!file)
        return;
    if (install && !m_pPrintItem) {
        // After Save As RAM Format, before the recent files.
        size_t pos = platform::wx::FirstSeparator(*file);
        m_pPrintItem = file->Insert(pos, wxID_PRINT, "&Print...\tCtrl+P", "Print the descriptor tree");
    } else if (!install && m_pPrintItem) {
        // The item is destroyed only if the menu still holds it, as the stored pointer would
        // otherwise be stale. It is forgotten either way, so the next activation inserts a new
        // one.
        if (file->GetMenuItems().IndexOf(m_pPrintItem) != wxNOT_FOUND)
            file->Destroy(m_pPrintItem);
        m_pPrintItem = nullptr;
    }
}

// Runs a search between two sets of calls to the hosts: scan flag and exerciser bit on and tool
// bar hidden before, all put back after. Nothing in between returns early, and a new step must not
// either, or the program would stay in its scanning state.
void CUSBDeviceViewFormView::OnFindDevices()
{
    CUSBDeviceViewDoc* doc = GetScanDocument();
    if (m_pHost)
        m_pHost->SetScanInProgress(TRUE);
    if (m_pViewHost) {
        m_pViewHost->SetExerciserScanBit(true);
        m_pViewHost->ShowKeepAliveToolBar(false);
    }
    if (doc) {
        // Both trees are emptied before the search, so a failed one leaves them blank instead of
        // showing the previous scan.
        m_pDeviceTree->ShowTree(nullptr);
        m_pDescriptorTree->ShowDevice(nullptr);
        CUSBDevScanner& scanner = doc->GetScanner();
        // Scan runs only if FindDevices succeeded, and the tree is filled only if both did.
        if (scanner.FindDevices(3) && scanner.Scan())
            m_pDeviceTree->ShowTree(scanner.FindDevice(2));
        // Set whatever the search gave, so closing the document afterwards asks about saving.
        doc->SetModifiedFlag(TRUE);
    }
    if (m_pHost)
        m_pHost->SetScanInProgress(FALSE);
    if (m_pViewHost) {
        m_pViewHost->ShowKeepAliveToolBar(true);
        m_pViewHost->SetExerciserScanBit(false);
    }
}

// The item's number decides what is shown: 0 and the empty port value give a fixed note, and 2 to
// 254 are looked up in the scanner, a range that fits the BYTE cast. Other numbers leave the
// descriptor tree as it is.
void CUSBDeviceViewFormView::OnSelChangedDeviceTree(const wxTreeItemId& item)
{
    const unsigned value = m_pDeviceTree->GetItemValue(item);
    CUSBDeviceViewDoc* doc = GetScanDocument();
    if (value == 0)
        m_pDescriptorTree->ShowNote("Exerciser Port");
    else if (value == devview::kEmptyPortData)
        m_pDescriptorTree->ShowNote("No Device Connected To This Hub Port");
    else if (value >= 2 && value <= 254 && doc)
        m_pDescriptorTree->ShowDevice(doc->GetScanner().FindDevice(static_cast<BYTE>(value)));
}

// Copies what the printout needs, so it does not depend on the trees while printing: the selected
// device's text as the title, empty without a selection, and the descriptor lines now visible.
// Collapsed branches are therefore not printed. The page count is worked out from the longer of
// the two trees.
wxPrintout* CUSBDeviceViewFormView::OnCreatePrintout()
{
    if (!m_pDescriptorTree)
        return nullptr;
    const wxTreeItemId selected = m_pDeviceTree->GetSelection();
    const wxString title = selected.IsOk() ? m_pDeviceTree->GetItemText(selected) : wxString();
    std::vector<devview::STreeLine> lines = m_pDescriptorTree->GetVisibleLines();
    std::vector<devview::STreeLine> devices;
    addLines(*m_pDeviceTree, m_pDeviceTree->GetRootItem(), 0, devices);
    const int items = static_cast<int>(std::max(lines.size(), devices.size()));
    return new CDescriptorTreePrintout(title, std::move(lines), static_cast<int>(m_pDescriptorTree->GetIndent()),
                                       devview::PrintPageCount(items));
}

void CUSBDeviceViewFormView::OnFilePrint()
{
    // wxPrinter does not take over the printout, so it is held here and freed on return.
    std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
    if (!printout)
        return;
    int minPage = 1, maxPage = 1, from = 1, to = 1;
    printout->GetPageInfo(&minPage, &maxPage, &from, &to);
    wxPrintDialogData data;
    data.SetMinPage(minPage);
    data.SetMaxPage(maxPage);
    data.SetFromPage(from);
    data.SetToPage(to);
    data.EnablePageNumbers(true);
    data.EnableSelection(false);
    data.SetNoCopies(1);
    wxPrinter printer(&data);
    // Print also returns false when the user cancels the dialog; only a real printer error gets
    // the message.
    if (!printer.Print(GetFrame(), printout.get(), true) && wxPrinter::GetLastError() == wxPRINTER_ERROR)
        AfxMessageBox("Printing error occurred. Unable to find printer.", MB_OK | MB_ICONEXCLAMATION);
}

// --- printout -----------------------------------------------------------------------

CDescriptorTreePrintout::CDescriptorTreePrintout(const wxString& title, std::vector<devview::STreeLine> lines,
                                                 int indent, int pageCount)
    : wxPrintout(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Ostrelva")), m_title(title),
      m_lines(std::move(lines)), m_nIndent(indent), m_nPageCount(std::max(pageCount, 1))
{
}

// Keeps the range chosen in the dialog, because OnPrintPage plans its pages from it. The start is
// at least 1 and the end at least the start, so 0 and 0 become page 1 alone.
bool CDescriptorTreePrintout::OnBeginDocument(int startPage, int endPage)
{
    m_nFrom = std::max(startPage, 1);
    m_nTo = std::max(endPage, m_nFrom);
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

void CDescriptorTreePrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = 1;
    *maxPage = m_nPageCount;
    *pageFrom = 1;
    *pageTo = m_nPageCount;
}

bool CDescriptorTreePrintout::HasPage(int page)
{
    return page >= 1 && page <= m_nPageCount;
}

bool CDescriptorTreePrintout::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!dc)
        return false;
    // The plan covers only the chosen range, so its index counts from m_nFrom: when pages 3 to 5
    // are printed, page 4 is entry 1.
    const std::vector<devview::SPrintPage> pages = devview::PrintPages(static_cast<int>(m_lines.size()), m_nFrom,
                                                                       m_nTo);
    // A page outside the plan is left without drawing, but with true, since false would end the
    // whole print job.
    if (page < m_nFrom || page - m_nFrom >= static_cast<int>(pages.size()))
        return true;
    const devview::SPrintPage& plan = pages[static_cast<size_t>(page - m_nFrom)];
    // The page is laid out in units of 1/600 inch.
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    // A DC that reports no resolution is treated as 72 pixels an inch, which keeps unit above
    // zero.
    if (ppiX <= 0)
        ppiX = ppiY = 72;
    // Pixels for one layout unit: at 300 pixels an inch it is 0.5, so u(250) is 125 pixels.
    const double unit = ppiY / 600.0;
    auto u = [unit](int v) { return static_cast<wxCoord>(v * unit); };
    int pageW = 0, pageH = 0;
    GetPageSizePixels(&pageW, &pageH);

    dc->SetTextForeground(*wxBLACK);
    // Fonts of so many points on paper, measured on the page's DC (whose
    // pixels an inch are the printer's, not the screen's).
    dc->SetFont(platform::wx::PaperFont(*dc, wxFont(wxFontInfo(10).FaceName("Arial")), ppiY));
    const wxCoord charW = dc->GetTextExtent("D").x;
    const wxCoord charH = dc->GetTextExtent("D").y;
    // A device whose fonts come out larger than its resolution says (a
    // screen-sized font on a PDF page) still gets its 55 lines on the page:
    // the body is drawn smaller by the share that makes them fit.
    const double need = u(403) + devview::kPrintLinesPerPage * (charH + u(8)) + charH;
    // The body must end above the footer, which starts 120 units from the bottom. At 600 pixels an
    // inch with a page 6600 high and charH 100, need is 403 + 55 * 108 + 100 = 6443 and room is
    // 6380, so the scale is about 0.99. If the body fits, or there is no room at all, it stays 1.
    const double room = pageH - u(120) - charH;
    const double scale = need > room && room > 0 ? room / need : 1.0;
    dc->SetUserScale(scale, scale);
    // Undoes the user scale for positions, so that they stay where the layout puts them while the
    // text shrinks: at scale 0.5 a position of 100 is passed as 200 and lands on 100.
    auto s = [scale](wxCoord v) { return static_cast<wxCoord>(v / scale); };
    const wxCoord w150 = 150 * charW;
    // The title and its rule go on the first page printed, which need not be page 1.
    if (page == m_nFrom) {
        dc->DrawText(m_title, s(u(10)), s(u(250)));
        dc->SetPen(*wxBLACK_PEN);
        dc->DrawLine(0, s(u(350)), w150, s(u(350)));
    }
    wxCoord top = s(u(403));
    for (int i = 0; i < plan.lineCount; ++i) {
        const devview::STreeLine& line = m_lines[static_cast<size_t>(plan.firstLine + i)];
        // Five times the item's indentation on the screen, in 1/600 inch.
        const wxCoord left = s(u(10 + 5 * line.depth * m_nIndent));
        dc->DrawText(wxString::FromUTF8(line.text.c_str()), left, top);
        // The step from line to line is the text height plus 8 units, the same spacing that need
        // counts above; the two must change together or the last lines could run into the footer.
        top += charH + s(u(5)) + s(u(3));
    }
    // The header and footer are placed in unscaled page pixels, so the scale is reset before they
    // are drawn.
    dc->SetUserScale(1.0, 1.0);
    dc->SetFont(platform::wx::PaperFont(*dc, wxFont(wxFontInfo(12).FaceName("Arial")), ppiY));
    // Pad appends 45 - 8 = 37 blanks to the eight letters, so the second text begins after 45
    // characters.
    const wxString header = wxString("Tarvenel").Pad(45 - 8) + "Ostrelva Software" + wxString(' ', 25) +
                            wxDateTime::Now().Format("%b %d, %Y");
    dc->DrawText(header, 0, 0);
    // The number and total come from the plan, not from the page argument.
    dc->DrawText(wxString::Format("Page %d of %d ", plan.number, plan.of), pageW - u(800), pageH - u(120));
    return true;
}
