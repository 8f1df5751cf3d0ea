/*
 * Builds a list of exerciser commands from a row of entry fields and shows the stored commands as
 * six text columns. The choices form a chain: the device decides the endpoint types, the endpoint
 * type decides the commands, and the command decides which further fields are shown. Adding reads
 * the fields into an SPageEntry, has MakeCommand check and convert it, and then changes the
 * command list and the visible rows together. Row n of the grid stands for command n of the list,
 * so both must change in the same order. A device search refills the scanner's devices and may
 * rule on the start mode, while printing works from copies of the visible row texts.
 */
#include "app/projects/ui/AnalExrPage.h"

#include "app/projects/ui/ProjectPages.h"
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "app/exerciser/ExrCommand.h"
#include "app/projects/ui/ProjectPagePrint.h"
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "platform/wx/Text.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#include <algorithm>

using namespace exrpage;

namespace {

using platform::wx::FromWx;
using platform::wx::ToWx;

const wxColour kBack(255, 255, 230);

} // namespace

// --- the list ---------------------------------------------------------------------------

CExrCommandListCtrl::CExrCommandListCtrl(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN)
{
    for (size_t i = 0; i < kColumnTitles.size(); ++i)
        AppendColumn(kColumnTitles[i], wxLIST_FORMAT_LEFT, FromDIP(kColumnPixels[i]));
    SetBackgroundColour(kBack);
    SetTextColour(*wxBLUE);
    // The rows are drawn by a window inside the list: its clicks are the
    // list's.
    // Two quick clicks are two steps of a Loop cell.
    for (wxWindow* child : GetChildren()) {
        child->Bind(wxEVT_LEFT_DOWN, &CExrCommandListCtrl::onLeftDown, this);
        child->Bind(wxEVT_LEFT_DCLICK, &CExrCommandListCtrl::onLeftDown, this);
    }
}

std::array<wxString, 6> CExrCommandListCtrl::GetRowTexts(long row) const
{
    std::array<wxString, 6> texts;
    for (int c = 0; c < 6; ++c)
        texts[static_cast<size_t>(c)] = GetItemText(row, c);
    return texts;
}

// Adds up the widths of the columns to the left: with widths 60 and 100, column 2 starts 160 to
// the right of the row's own left edge. A row the list does not know gives an empty rectangle,
// which contains no point, so a click test against it fails.
wxRect CExrCommandListCtrl::GetCellRect(long row, int column) const
{
    wxRect rect;
    if (!const_cast<CExrCommandListCtrl*>(this)->GetItemRect(row, rect))
        return wxRect();
    int x = rect.x;
    for (int c = 0; c < column; ++c)
        x += GetColumnWidth(c);
    return wxRect(x, rect.y, GetColumnWidth(column), rect.height);
}

void CExrCommandListCtrl::onLeftDown(wxMouseEvent& event)
{
    // Skipped before any of the returns below, so the list still selects the row whether or not
    // the click hits a Loop cell.
    event.Skip();
    auto* inner = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!inner)
        return;
    // The rows' window finds its row from its own coordinates; the cells
    // are measured in the list's, below the header.
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    if (row == wxNOT_FOUND)
        return;
    const wxPoint at = ScreenToClient(inner->ClientToScreen(event.GetPosition()));
    const wxRect loop = GetCellRect(row, 0);
    if (!loop.Contains(at))
        return;
    // After the list's own handling of the click.
    CallAfter([this, row] { cycleLoop(row); });
}

// Moves the row to its next loop state and writes that state to three places: the row's item data,
// the visible text and the stored command. A path that changed only one of them would leave the
// next click starting from a stale state.
void CExrCommandListCtrl::cycleLoop(long row)
{
    // The call was queued with CallAfter, so the row may have been deleted since the click.
    if (row < 0 || row >= GetItemCount())
        return;
    const int state = static_cast<int>(GetItemData(row));
    // States of 4 and above stay as they are; a click steps only the lower ones.
    if (state >= 4)
        return;
    const int next = NextLoopState(state);
    SetItemData(row, next);
    SetItem(row, 0, LoopText(next));
    // Without a command list the control still cycles its own text.
    if (m_pList)
        if (CExrCommand* command = m_pList->GetAt(static_cast<int>(row)))
            ApplyLoopState(*command, next);
    if (m_changed)
        m_changed();
}

// --- the printout -----------------------------------------------------------------------

namespace {

// Prints the six columns as plain text, with titles above the rows of each page and a header and
// footer over the margins. It holds its own copy of the texts, so later changes to the page do not
// reach a printout or an open preview.
class CExrListPrintout : public wxPrintout
{
public:
    // The widths are computed from m_rows, not from the parameter, which has been moved from by
    // then. This relies on m_rows being declared before m_widths, since members are initialised in
    // the order of declaration.
    explicit CExrListPrintout(std::vector<std::array<CString, 6>> rows)
        : wxPrintout("Exerciser Program"), m_rows(std::move(rows)), m_widths(PrintColumnWidths(m_rows))
    {
    }

    void OnPreparePrinting() override
    {
        // The page count comes from the paper and the screen's resolution
        // (a preview has no drawing surface yet): one screen pixel prints
        // at its screen size, so the page is its height in screen pixels.
        int widthMM = 0;
        int heightMM = 0;
        GetPageSizeMM(&widthMM, &heightMM);
        int screenX = 0;
        int screenY = 0;
        GetPPIScreen(&screenX, &screenY);
        // A resolution of zero would give a page with no height, so 96 pixels an inch stands in.
        if (screenY <= 0)
            screenY = 96;
        // The factor turns millimetres into inches. A page 297 mm high at 96 pixels an inch comes
        // to 1122 pixels after the fraction is dropped.
        const int height = static_cast<int>(heightMM * 0.03937007874015748 * screenY);
        wxMemoryDC measure;
        measure.SetFont(rowFont());
        const wxSize x = measure.GetTextExtent("X");
        // A row takes the text height plus a third: a height of 15 gives rows of 20. The minimum
        // of 1 keeps the row height from being zero when the rows per page are worked out.
        m_rowHeight = std::max(1, x.y * 4 / 3);
        m_rowsPerPage = PrintRowsPerPage(height, m_rowHeight);
        m_pages = PrintPageCount(static_cast<int>(m_rows.size()), m_rowsPerPage);
    }
    // With no pages the range becomes 0 to 0, and HasPage then refuses every page number.
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = m_pages > 0 ? 1 : 0;
        *maxPage = m_pages;
        *from = *minPage;
        *to = m_pages;
    }
    bool HasPage(int page) override { return page >= 1 && page <= m_pages; }
    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc)
            return false;
        // Scales the drawing so that one logical unit is one screen pixel, the unit in which the
        // rows per page were counted. The text must be measured after this, or the column
        // positions would be in another scale.
        MapScreenSizeToPage();
        measure(*dc);
        dc->SetTextForeground(*wxBLACK);
        // Titles, then this page's rows.
        int x = 0;
        for (size_t c = 0; c < 6; ++c) {
            // The titles start at 23, just where the header strip of drawFrame ends (28 high from
            // -5).
            dc->DrawText(kColumnTitles[c], x, 23);
            x += m_widths[c] * m_charWidth;
        }
        // Page numbers start at 1. With 40 rows a page, page 2 prints rows 40 to 79, or fewer if
        // the list ends sooner.
        const size_t first = static_cast<size_t>((page - 1) * m_rowsPerPage);
        const size_t last = std::min(m_rows.size(), first + static_cast<size_t>(m_rowsPerPage));
        int y = 23 + m_rowHeight;
        for (size_t r = first; r < last; ++r, y += m_rowHeight) {
            x = 0;
            for (size_t c = 0; c < 6; ++c) {
                dc->DrawText(ToWx(m_rows[r][c]), x, y);
                x += m_widths[c] * m_charWidth;
            }
        }
        // Drawn last for two reasons: its white strips cover row text that runs into the header or
        // footer, and it changes the font, which the rows still needed.
        drawFrame(*dc, page);
        return true;
    }

private:
    static wxFont rowFont() { return wxFont(wxFontInfo(wxSize(0, 14)).FaceName("Arial")); }
    // The columns' character width on the page's own surface; the rows keep
    // the height and count the pages were counted with.
    void measure(wxDC& dc)
    {
        // The font stays set on the surface after the measuring, and OnPrintPage draws its titles
        // and rows with it.
        dc.SetFont(rowFont());
        m_charWidth = std::max(1, static_cast<int>(dc.GetTextExtent("X").x));
    }
    // Clears a strip at the top and at the bottom of the page, then writes into them. Centred text
    // starts at half of the space left over: a text 100 wide in an area of 800 starts 350 from the
    // left edge. Text on the right starts its own width before the edge.
    void drawFrame(wxDC& dc, int page)
    {
        const wxRect area = GetLogicalPageRect();
        dc.SetFont(wxFont(wxFontInfo(wxSize(0, 18)).FaceName("Arial")));
        wxCoord w = 0;
        wxCoord h = 0;
        dc.GetTextExtent("X", &w, &h);
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(area.x, -5, area.width, 28);
        dc.DrawRectangle(area.x, area.GetBottom() - h, area.width, h);
        dc.DrawText("Tarvenel", area.x, 0);
        const wxString company = "Ostrelva Software";
        dc.DrawText(company, area.x + (area.width - dc.GetTextExtent(company).x) / 2, 0);
        const wxString date = ToWx(CTime::GetCurrentTime().Format("%b %d, %Y"));
        dc.DrawText(date, area.GetRight() - dc.GetTextExtent(date).x, 0);
        const wxString number = wxString::Format("Page %d", page);
        dc.DrawText(number, area.GetRight() - dc.GetTextExtent(number).x, area.GetBottom() - h);
    }

    std::vector<std::array<CString, 6>> m_rows;
    // Widths in characters; OnPrintPage multiplies them by m_charWidth to get positions.
    std::array<int, 6> m_widths;
    int m_pages = 0;
    int m_charWidth = 8;
    int m_rowHeight = 18;
    int m_rowsPerPage = 1;
};

} // namespace

// --- the page ---------------------------------------------------------------------------

CAnalExrPage::CAnalExrPage(wxWindow* parent, wxDocument* doc, CAnalCapSettings* settings, SExrPageServices services)
    : CAnalExrPage(parent, doc, settings, &settings->m_ExrCommandList, &settings->m_DevScanner, std::move(services))
{
}

// Takes the command list and the scanner apart from the settings, so they need not be members of a
// CAnalCapSettings. The page keeps plain pointers to all of them and frees none, so they must
// outlive it.
CAnalExrPage::CAnalExrPage(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings, CExrCommandList* commands,
                           CUSBDevScanner* scanner, SExrPageServices services)
    : wxPanel(parent, wxID_ANY), m_pDoc(doc), m_pSettings(settings), m_pCommands(commands), m_pScanner(scanner),
      m_services(std::move(services))
{
    // The controls have to exist before loadCommands, which fills the data, device and command
    // lists in them.
    buildControls();
    loadCommands();
    // The char hook reaches the page before the focused field handles the key, so the shortcuts
    // work while a text field has the focus.
    Bind(wxEVT_CHAR_HOOK, &CAnalExrPage::onKey, this);
    Bind(wxEVT_CONTEXT_MENU, &CAnalExrPage::onContextMenu, this);
    projectpages::CallWhenShown(this, parent, [this] { OnSetActive(); });
}

CAnalExrPage::~CAnalExrPage() = default;

// A fixed size in place of the one the sizers would ask for, so the long row of fields does not
// force the window wide; the row wraps instead.
wxSize CAnalExrPage::DoGetBestSize() const
{
    return FromDIP(wxSize(520, 240));
}

// The entries share the ids of the buttons. Delete All has neither a button nor a key on this
// page, so the menu is the way to it.
const std::vector<std::pair<int, const char*>>& CAnalExrPage::ContextMenuItems()
{
    static const std::vector<std::pair<int, const char*>> items{{ID_ADD, "Add"},
                                                                {ID_INSERT, "Insert"},
                                                                {ID_DELETE, "Delete"},
                                                                {ID_DELETE_ALL, "Delete All"},
                                                                {ID_FIND, "Find Devices"}};
    return items;
}

void CAnalExrPage::buildControls()
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    // The fields wrap onto a second line in a narrow window.
    m_pFieldRow = new wxWrapSizer(wxHORIZONTAL);
    // Puts the label above its field and remembers the sizer under the field's id, so showField
    // can hide label and field as one.
    auto column = [this](int id, const char* label, wxWindow* field) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, label), 0, wxBOTTOM, 3);
        sizer->Add(field, 0, wxEXPAND);
        m_pFieldRow->Add(sizer, 0, wxRIGHT | wxBOTTOM | wxALIGN_BOTTOM, 4);
        m_columns[id] = sizer;
    };
    // The starting text also sets the width: "00" gives 2 * 10 + 30 = 50 and "0000" gives 70,
    // before scaling for the display. A maximum length of 0 sets no limit of its own; filterField
    // decides what stays in the field.
    auto hexEdit = [this](int id, const char* text) {
        const int width = FromDIP(static_cast<int>(std::string(text).size()) * 10 + 30);
        auto* edit = new wxTextCtrl(this, id, text, wxDefaultPosition, wxSize(width, -1));
        edit->SetMaxLength(0);
        return edit;
    };

    m_pDevice = new wxChoice(this, ID_DEVICE, wxDefaultPosition, wxSize(FromDIP(200), -1));
    column(ID_DEVICE, "Attached Dev.", m_pDevice);
    m_pHub = new wxCheckBox(this, ID_HUB, "IsHu&b");
    m_pFieldRow->Add(m_pHub, 0, wxRIGHT | wxALIGN_BOTTOM | wxBOTTOM, 4);
    // The check box has no label column. The null entry tells showField to show or hide the
    // control itself.
    m_columns[ID_HUB] = nullptr;
    m_pSpeed = new wxChoice(this, ID_SPEED);
    column(ID_SPEED, "Speed", m_pSpeed);
    m_pDevAddr = hexEdit(ID_DEV_ADDR, "00");
    column(ID_DEV_ADDR, "Dev Addr.", m_pDevAddr);
    m_pEndpoint = hexEdit(ID_ENDPOINT, "0000");
    column(ID_ENDPOINT, "Endpnt", m_pEndpoint);
    m_pEndpointType = new wxChoice(this, ID_ENDPOINT_TYPE);
    column(ID_ENDPOINT_TYPE, "Endpnt Type", m_pEndpointType);
    m_pCommand = new wxChoice(this, ID_COMMAND);
    column(ID_COMMAND, "Command", m_pCommand);
    m_pSelector = new wxChoice(this, ID_SELECTOR);
    column(ID_SELECTOR, "Selector", m_pSelector);
    m_pPort = new wxComboBox(this, ID_PORT, "1", wxDefaultPosition, wxSize(FromDIP(90), -1));
    column(ID_PORT, "Port", m_pPort);
    m_pAddress = hexEdit(ID_ADDRESS, "00");
    column(ID_ADDRESS, "Address", m_pAddress);
    m_pCfgVal = hexEdit(ID_CFG_VAL, "00");
    column(ID_CFG_VAL, "Cfg Val.", m_pCfgVal);
    m_pDescriptorType = new wxChoice(this, ID_DESCRIPTOR_TYPE);
    column(ID_DESCRIPTOR_TYPE, "Descriptor Type", m_pDescriptorType);
    m_pData = new wxComboBox(this, ID_DATA, "", wxDefaultPosition, wxSize(FromDIP(160), -1));
    m_pData->SetMaxLength(250);
    column(ID_DATA, "Data", m_pData);
    outer->Add(m_pFieldRow, 0, wxALL | wxEXPAND, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto button = [&](int id, const char* label, const char* tip) {
        auto* b = new wxButton(this, id, label);
        b->SetToolTip(tip);
        buttons->Add(b, 0, wxRIGHT, 6);
        return b;
    };
    button(ID_ADD, "Add", "Add(Ctrl+A)")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddCommand(true); });
    button(ID_INSERT, "Insert", "Insert(Ctrl+I)")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddCommand(false); });
    button(ID_DELETE, "Delete ", "Delete(Del)")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteCommand(); });
    button(ID_FIND, "Find Dev.", "Find Devices(Ctrl+F)")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { FindDevices(); });
    buttons->AddSpacer(FromDIP(20));
    m_pStartLabel = new wxStaticText(this, wxID_ANY, "Start with");
    buttons->Add(m_pStartLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pResume = new wxRadioButton(this, ID_RESUME, "Resume", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pBusReset = new wxRadioButton(this, ID_BUS_RESET, "Bus Reset");
    buttons->Add(m_pResume, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    buttons->Add(m_pBusReset, 0, wxALIGN_CENTER_VERTICAL);
    outer->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    m_pList = new CExrCommandListCtrl(this, ID_LIST);
    // The list takes the room the window leaves; it asks for little of its
    // own, so the window's other controls keep theirs.
    m_pList->SetMinSize(wxSize(FromDIP(200), FromDIP(80)));
    // The control gets the page's own command list, so a click on a Loop cell changes the stored
    // command directly.
    m_pList->SetCommandList(m_pCommands);
    m_pList->SetOnLoopChanged([this] { modified(); });
    outer->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(outer);

    // Setting a radio button from code raises no event, so these two handlers run for the user's
    // clicks and not for the updates in applyStartMode.
    m_pResume->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_pCommands->SetStartMode(0);
        modified();
    });
    m_pBusReset->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_pCommands->SetStartMode(1);
        modified();
    });
    m_pHub->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onHubClicked(); });
    m_pDevice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onDeviceChanged(); });
    m_pEndpointType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onEndpointTypeChanged(); });
    m_pCommand->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onCommandChanged(); });
    // Filled again each time the list drops down, so data blocks added or renamed in the meantime
    // are offered.
    m_pData->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent&) { fillDataBlocks(); });
    // The widths are those of USB: 7 bits for a device address, 8 for a configuration value and 4
    // for an endpoint number, which is typed in binary.
    m_pDevAddr->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { filterField(m_pDevAddr, 7, false); });
    m_pAddress->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { filterField(m_pAddress, 7, false); });
    m_pCfgVal->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { filterField(m_pCfgVal, 8, false); });
    m_pEndpoint->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { filterField(m_pEndpoint, 4, true); });

    // The speeds the list's speed allows; the device row as for "User Def.".
    for (const SNamedCode& speed : Speeds(m_pCommands->GetSpeed() == 0))
        m_pSpeed->Append(speed.name, reinterpret_cast<void*>(static_cast<intptr_t>(speed.code)));
    m_pSpeed->SetSelection(0);
    m_pDevice->Append(kUserDefined);
    m_pDevice->SetSelection(0);
    // No scanned addresses are known yet, so entry 0 counts as user defined. SetSelection raises
    // no event, so the chain of choices is started by hand.
    onDeviceChanged();

    // updateStartWith reads both values, so they are set first. The empty last speed tells the
    // check that no project speed has been seen yet.
    m_nBusSpeed = m_pSettings->GetAnalyzerSpeed();
    m_lastProjectSpeed.reset();
    updateStartWith();
}

void CAnalExrPage::loadCommands()
{
    fillDataBlocks();
    fillDeviceList();
    // Mode 0 is Resume and any other value is Bus Reset.
    const bool reset = m_pCommands->GetStartMode() != 0;
    m_pBusReset->SetValue(reset);
    m_pResume->SetValue(!reset);
    m_pList->DeleteAllItems();
    for (int i = 0; i < m_pCommands->GetCount(); ++i) {
        const long row = m_pList->InsertItem(i, "");
        setRow(row, RowTexts(*m_pCommands->GetAt(i), m_pScanner, &m_pSettings->m_dataBlocks));
    }
}

void CAnalExrPage::setRow(long row, const SRowTexts& texts)
{
    for (int c = 0; c < 6; ++c)
        m_pList->SetItem(row, c, ToWx(texts.cells[static_cast<size_t>(c)]));
    // cycleLoop reads the state back from the item data, so it must be set together with the
    // texts.
    m_pList->SetItemData(row, texts.loopState);
}

// Stores each entry's code in the client data pointer itself, so there is nothing to free;
// selectedCode turns it back into a number. Selecting the first entry raises no event, so callers
// must run the next handler of the chain themselves. An empty vocabulary leaves nothing selected,
// which selectedCode reports as -1.
void CAnalExrPage::refillChoice(wxChoice* choice, const Vocabulary& entries)
{
    choice->Clear();
    for (const SNamedCode& entry : entries)
        choice->Append(entry.name, reinterpret_cast<void*>(static_cast<intptr_t>(entry.code)));
    if (!entries.empty())
        choice->SetSelection(0);
}

int CAnalExrPage::selectedCode(wxChoice* choice) const
{
    const int at = choice->GetSelection();
    if (at == wxNOT_FOUND)
        return -1;
    return static_cast<int>(reinterpret_cast<intptr_t>(choice->GetClientData(static_cast<unsigned>(at))));
}

// "User Def." comes after the scanned devices and has no address of its own. With two devices,
// positions 0 and 1 are scanned and position 2 is user defined. No selection counts as user
// defined too.
bool CAnalExrPage::userDefined() const
{
    const int at = m_pDevice->GetSelection();
    return at == wxNOT_FOUND || static_cast<size_t>(at) >= m_deviceAddresses.size();
}

// Looks the device up in the scanner on each call, so no descriptor pointers are kept across a
// device search, which may replace them. The chain may be used only when found comes back true.
SDeviceChain CAnalExrPage::chosenChain(bool& found) const
{
    SDeviceChain chain;
    found = false;
    const int at = m_pDevice->GetSelection();
    if (at == wxNOT_FOUND || static_cast<size_t>(at) >= m_deviceAddresses.size())
        return chain;
    found = FindChain(*m_pScanner, m_deviceAddresses[static_cast<size_t>(at)], chain) ==
            EChainFault::None;
    return chain;
}

wxWindow* CAnalExrPage::GetField(int id) const
{
    return FindWindow(id);
}

bool CAnalExrPage::IsFieldShown(int id) const
{
    const wxWindow* field = GetField(id);
    return field && field->IsShown();
}

// Changes visibility only; the caller runs Layout when it has switched all its fields. An id that
// was not registered in m_columns is ignored.
void CAnalExrPage::showField(int id, bool show)
{
    const auto it = m_columns.find(id);
    if (it == m_columns.end())
        return;
    if (it->second)
        m_pFieldRow->Show(it->second, show, true);
    else if (wxWindow* field = GetField(id))
        field->Show(show);
}

// The first link of the chain: it refills the endpoint types and passes on to
// onEndpointTypeChanged, which passes on to onCommandChanged.
void CAnalExrPage::onDeviceChanged()
{
    const bool user = userDefined();
    if (user) {
        refillChoice(m_pEndpointType, UserEndpointEntries(m_pHub->GetValue()));
    } else {
        bool found = false;
        const SDeviceChain chain = chosenChain(found);
        // Without a complete chain there is no alternate setting to list, so the fields stay as
        // they were.
        if (!found)
            return;
        refillChoice(m_pEndpointType, ScannedEndpointEntries(*chain.alternate));
    }
    // For a scanned device the address identifies the target, so the fields that describe one by
    // hand are hidden.
    for (int id : {ID_HUB, ID_SPEED, ID_DEV_ADDR, ID_ENDPOINT})
        showField(id, user);
    onEndpointTypeChanged();
    m_pFieldRow->Layout();
    Layout();
}

void CAnalExrPage::onHubClicked()
{
    refillChoice(m_pEndpointType, UserEndpointEntries(m_pHub->GetValue()));
    // Ticking the box puts the endpoint back to zero; ChangeValue raises no text event, so the
    // filter does not run.
    if (m_pHub->GetValue())
        m_pEndpoint->ChangeValue("0000");
    onEndpointTypeChanged();
}

void CAnalExrPage::onEndpointTypeChanged()
{
    const int code = selectedCode(m_pEndpointType);
    if (code < 0)
        return;
    bool hub = m_pHub->GetValue();
    // Stays empty for a user-defined device and for code 0, which tells CommandEntries that no
    // direction is known.
    std::optional<bool> in;
    if (!userDefined()) {
        bool found = false;
        const SDeviceChain chain = chosenChain(found);
        if (!found)
            return;
        hub = chain.device->IsHub() != FALSE;
        if (code != 0) {
            // The position in the choice doubles as the endpoint's index in the alternate setting,
            // so the entry at position 1 reads endpoint 1. The entries must therefore keep the
            // order of the endpoints. A position past the last endpoint leaves the commands
            // unchanged.
            const int at = m_pEndpointType->GetSelection();
            const CUSBDesEP* endpoint =
                at < chain.alternate->GetNumEndpoints() ? chain.alternate->GetEndpoint(at) : nullptr;
            if (!endpoint)
                return;
            in = endpoint->IsIn() != FALSE;
        }
    }
    refillChoice(m_pCommand, CommandEntries(code, hub, in));
    onCommandChanged();
}

// The last link of the chain. The field bits for the command decide which columns are shown, and
// the selector list is refilled only when the command brings its own vocabulary.
void CAnalExrPage::onCommandChanged()
{
    const SCommandFields fields = FieldsFor(selectedCode(m_pCommand));
    showField(ID_SELECTOR, fields.fields & FieldSelector);
    showField(ID_PORT, fields.fields & FieldPort);
    showField(ID_ADDRESS, fields.fields & FieldAddress);
    showField(ID_CFG_VAL, fields.fields & FieldCfgVal);
    showField(ID_DESCRIPTOR_TYPE, fields.fields & FieldDescriptorType);
    showField(ID_DATA, fields.fields & FieldData);
    if (fields.selectors)
        refillChoice(m_pSelector, *fields.selectors);
    if (fields.fields & FieldDescriptorType)
        refillChoice(m_pDescriptorType, DescriptorTypes());
    m_pFieldRow->Layout();
    Layout();
    // Fields hidden in place leave nothing drawn behind.
    Refresh();
}

void CAnalExrPage::filterField(wxTextCtrl* edit, int bits, bool binary)
{
    // Stops a second entry while a correction is being written back.
    if (m_bFiltering)
        return;
    m_bFiltering = true;
    const CString text = FromWx(edit->GetValue());
    const CString kept = binary ? FilterBinary(text, bits) : FilterHex(text, bits, 2);
    // Text that passes unchanged is not written back, since that would throw the cursor to the end
    // at every key.
    if (kept != text) {
        edit->ChangeValue(ToWx(kept));
        edit->SetInsertionPointEnd();
    }
    m_bFiltering = false;
}

// Rebuilds the choices and keeps what the user has typed. Blocks with "don't care" content are
// left out, so m_dataBlocks maps each position to the block's real index: if block 1 of three is
// left out, positions 0 and 1 stand for blocks 0 and 2.
void CAnalExrPage::fillDataBlocks()
{
    const wxString typed = m_pData->GetValue();
    m_pData->Clear();
    m_dataBlocks.clear();
    const CDataBlockList& blocks = m_pSettings->m_dataBlocks;
    for (int i = 0; i < blocks.GetSize(); ++i) {
        const CDataBlock* block = blocks.GetAt(i);
        if (!block || block->HasDontCare())
            continue;
        m_pData->Append(ToWx(block->GetName()));
        m_dataBlocks.push_back(i);
    }
    m_pData->ChangeValue(typed);
}

void CAnalExrPage::fillDeviceList()
{
    m_pDevice->Clear();
    m_deviceAddresses.clear();
    std::vector<BYTE> addresses;
    m_pScanner->GetDeviceAddresses(addresses);
    for (BYTE address : addresses)
        if (const CUSBDev* device = m_pScanner->FindDevice(address)) {
            m_pDevice->Append(ToWx(DeviceText(*device)));
            // Added only together with its entry, which keeps m_deviceAddresses in step with the
            // choice; an address without a device gets neither.
            m_deviceAddresses.push_back(address);
        }
    m_pDevice->Append(kUserDefined);
    // The earlier choice is not kept: the first scanned device is selected, or "User Def." if
    // there is none.
    m_pDevice->SetSelection(0);
    onDeviceChanged();
}

// In simulation it first reads the devices from the scan file; otherwise it shows what the scanner
// already holds. It returns false only when that file could not be read, and then the list's speed
// and the start mode stay untouched.
bool CAnalExrPage::refreshDeviceList()
{
    bool read = true;
    if (m_services.isSimulation && m_services.isSimulation()) {
        const CString folder = m_services.simulationFolder ? m_services.simulationFolder() : CString();
        read = CUSBDeviceViewDoc::ReadScanFile((folder + kScanFile).c_str(), *m_pScanner) ==
               CUSBDeviceViewDoc::ReadResult::Ok;
    }
    // A file that could not be read leaves the devices as they were; "User
    // Def." stays offered either way.
    fillDeviceList();
    if (!read)
        return false;
    const BYTE speed = m_pScanner->GetDeviceSpeed();
    m_pCommands->SetSpeed(speed);
    const SScannedStart start = StartAfterScan(m_services.boardType, speed);
    if (start.ruled)
        applyStartMode(start.enabled, start.mode);
    return true;
}

// Sets the start mode when one is forced and enables or greys the controls in either case. Without
// a forced mode the stored mode and the buttons stay as they are.
void CAnalExrPage::applyStartMode(bool enabled, std::optional<DWORD> forced)
{
    if (forced) {
        // Written only when it differs, so that merely showing the page does not mark the document
        // as changed.
        if (m_pCommands->GetStartMode() != *forced) {
            m_pCommands->SetStartMode(*forced);
            modified();
        }
        m_pBusReset->SetValue(*forced != 0);
        m_pResume->SetValue(*forced == 0);
    }
    for (wxWindow* control : {static_cast<wxWindow*>(m_pStartLabel), static_cast<wxWindow*>(m_pResume),
                              static_cast<wxWindow*>(m_pBusReset)})
        control->Enable(enabled);
}

void CAnalExrPage::updateStartWith()
{
    SStartInput input;
    input.fixedSpeedBoard = m_services.fixedSpeedBoard;
    input.appAnalyzerSpeed = m_services.appAnalyzerSpeed ? m_services.appAnalyzerSpeed() : 1;
    input.projectSpeed = m_pSettings->GetAnalyzerSpeed();
    input.lastSeen = m_lastProjectSpeed;
    input.busSpeed = m_nBusSpeed;
    // An automatic project speed takes the speed of the last device search:
    // opening or showing the page never runs the board (Find Devices does).
    input.detectedSpeed = m_pScanner->GetDeviceSpeed();
    const SStartResult result = CheckStartMode(input);
    // Carried over to the next call, so CheckStartMode can compare the project speed with the one
    // it saw last.
    m_lastProjectSpeed = result.lastSeen;
    if (result.busSpeed) {
        m_nBusSpeed = *result.busSpeed;
        m_pCommands->SetSpeed(m_nBusSpeed);
    }
    // A forced mode is the one the list keeps; a free one keeps the user's.
    applyStartMode(result.enabled, result.forcedMode);
}

// The project speed may have changed since the page was last shown, so the start mode is checked
// again.
void CAnalExrPage::OnSetActive()
{
    updateStartWith();
}

void CAnalExrPage::modified()
{
    if (m_pDoc)
        m_pDoc->Modify(true);
}

// Appends the command, or inserts it before the selected row; Insert without a selection does
// nothing. The command list is changed first and the row follows only on success, so a refused
// command leaves no row behind.
void CAnalExrPage::AddCommand(bool append)
{
    if (wxWindow* button = FindWindow(append ? ID_ADD : ID_INSERT))
        button->SetFocus();
    long at = m_pList->GetItemCount();
    if (!append) {
        at = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (at == wxNOT_FOUND)
            return;
    }
    if (m_pCommands->GetCount() >= CExrCommandList::kMaxCommands) {
        AfxMessageBox(kTextListFull, MB_OK | MB_ICONSTOP);
        return;
    }
    SPageEntry entry;
    entry.userDefined = userDefined();
    // The test above guarantees that the position lies within m_deviceAddresses.
    if (!entry.userDefined)
        entry.scannedAddress = m_deviceAddresses[static_cast<size_t>(m_pDevice->GetSelection())];
    entry.devAddr = FromWx(m_pDevAddr->GetValue());
    entry.endpoint = FromWx(m_pEndpoint->GetValue());
    // With nothing selected selectedCode gives -1, which becomes 0 here. The request keeps its -1,
    // because that ends the call further down.
    entry.speed = std::max(0, selectedCode(m_pSpeed));
    entry.hub = m_pHub->GetValue();
    entry.endpointType = std::max(0, selectedCode(m_pEndpointType));
    entry.endpointEntry = std::max(0, m_pEndpointType->GetSelection());
    entry.request = selectedCode(m_pCommand);
    entry.selector = std::max(0, selectedCode(m_pSelector));
    entry.port = FromWx(m_pPort->GetValue());
    entry.newAddress = FromWx(m_pAddress->GetValue());
    entry.cfgVal = FromWx(m_pCfgVal->GetValue());
    entry.descriptorType = m_pDescriptorType->GetSelection() == wxNOT_FOUND ? 1 : selectedCode(m_pDescriptorType);
    const int block = m_pData->GetSelection();
    // A chosen block counts only while the field still shows its name. Once the user types over
    // it, the text is taken as literal data.
    if (block != wxNOT_FOUND && static_cast<size_t>(block) < m_dataBlocks.size() &&
        m_pData->GetValue() == m_pData->GetString(static_cast<unsigned>(block)))
        entry.dataBlock = m_dataBlocks[static_cast<size_t>(block)];
    else
        entry.dataText = FromWx(m_pData->GetValue());
    entry.busSpeed = m_nBusSpeed;
    if (entry.request < 0)
        return;

    CExrCommand command;
    CString refusal;
    // MakeCommand supplies the message for input it refuses; neither the list nor the document has
    // changed at that point.
    if (!MakeCommand(entry, m_pScanner, command, refusal)) {
        AfxMessageBox(refusal.c_str(), MB_OK | MB_ICONSTOP);
        return;
    }
    const BOOL added = append ? m_pCommands->Add(&command) : m_pCommands->InsertAt(static_cast<int>(at), &command);
    if (!added)
        return;
    const long row = m_pList->InsertItem(at, "");
    setRow(row, RowTexts(command, m_pScanner, &m_pSettings->m_dataBlocks));
    m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(row);
    modified();
}

// Removes the selected row and its command after asking; both go by the same index, taken before
// either is removed.
void CAnalExrPage::DeleteCommand()
{
    if (wxWindow* button = FindWindow(ID_DELETE))
        button->SetFocus();
    const long at = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (at == wxNOT_FOUND)
        return;
    if (platform::ShowMessageBox(kTextDeleteOne, kDeleteCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    m_pList->DeleteItem(at);
    m_pCommands->RemoveAt(static_cast<int>(at));
    const long count = m_pList->GetItemCount();
    if (count > 0) {
        // Selects the row that moved up into the gap, or the new last row. Deleting row 4 of five
        // selects row 3, while deleting row 1 selects row 1 again. Repeated deletes thus need no
        // new click.
        const long next = std::min(at, count - 1);
        m_pList->SetItemState(next, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    modified();
}

void CAnalExrPage::DeleteAllCommands()
{
    if (m_pList->GetItemCount() == 0)
        return;
    if (platform::ShowMessageBox(kTextDeleteAll, kDeleteCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    m_pCommands->RemoveAll();
    m_pList->DeleteAllItems();
    modified();
}

// In simulation, or when no simulation callback is set, the devices come through refreshDeviceList
// alone; otherwise the speed is settled first and the board is searched. No path returns early, so
// the searching callback gets its false after its true.
void CAnalExrPage::FindDevices()
{
    if (m_services.searching)
        m_services.searching(true);
    if (!m_services.isSimulation || m_services.isSimulation()) {
        refreshDeviceList();
        modified();
        // Set before updateStartWith, which takes it as an input and may replace it.
        m_nBusSpeed = 1;
        updateStartWith();
    } else {
        m_nBusSpeed = m_pSettings->GetAnalyzerSpeed();
        // Project speeds 1 to 3 are replaced by what the probe reports; other values go into the
        // search unchanged.
        if (m_nBusSpeed >= 1 && m_nBusSpeed <= 3 && m_services.probeSpeed)
            m_nBusSpeed = m_services.probeSpeed(*m_pScanner);
        // The search keeps the devices it had when it fails.
        CUSBDevScanner& scanner = *m_pScanner;
        if (m_services.searchDevices && m_services.searchDevices(scanner, m_nBusSpeed)) {
            refreshDeviceList();
        } else {
            // With no fresh device list, the start mode is ruled by the speed the search was asked
            // to use. A missing search callback counts as a failed search.
            const SScannedStart start = StartAfterScan(m_services.boardType, m_nBusSpeed);
            if (start.ruled)
                applyStartMode(start.enabled, start.mode);
        }
        modified();
        updateStartWith();
    }
    if (m_services.searching)
        m_services.searching(false);
}

void CAnalExrPage::onKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    const bool ctrl = event.GetModifiers() == wxMOD_CONTROL;
    const wxWindow* focus = wxWindow::FindFocus();
    // The focus may sit on the list or on the window inside it that draws the rows. Elsewhere the
    // Delete key goes on to the focused field, where it edits text.
    const bool onList = focus && (focus == m_pList || focus->GetParent() == m_pList);
    if ((key == WXK_DELETE || key == WXK_NUMPAD_DECIMAL || key == WXK_NUMPAD_DELETE) && onList) {
        DeleteCommand();
        return;
    }
    // Control must be the only modifier. These keys are used up here, so Ctrl+A in a text field
    // adds a command instead of selecting the text.
    if (ctrl && (key == 'A' || key == 'I' || key == 'F')) {
        if (key == 'A')
            AddCommand(true);
        else if (key == 'I')
            AddCommand(false);
        else
            FindDevices();
        return;
    }
    event.Skip();
}

void CAnalExrPage::onContextMenu(wxContextMenuEvent& event)
{
    wxMenu menu;
    for (const auto& [id, text] : ContextMenuItems())
        menu.Append(id, text);
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        switch (e.GetId()) {
        case ID_ADD:
            AddCommand(true);
            break;
        case ID_INSERT:
            AddCommand(false);
            break;
        case ID_DELETE:
            DeleteCommand();
            break;
        case ID_DELETE_ALL:
            DeleteAllCommands();
            break;
        case ID_FIND:
            FindDevices();
            break;
        default:
            break;
        }
    });
    wxPoint at = event.GetPosition();
    // A menu opened from the keyboard carries no mouse position, so it appears near the page's
    // corner. A real position is in screen coordinates and must be converted for PopupMenu.
    at = at == wxDefaultPosition ? wxPoint(5, 5) : ScreenToClient(at);
    PopupMenu(&menu, at);
}

bool CAnalExrPage::CanPrint() const
{
    return m_pList && m_pList->GetItemCount() > 0;
}

// Takes the texts from the visible rows, so the paper shows what the list shows. Each call creates
// a new printout, which the caller must hand on or delete.
wxPrintout* CAnalExrPage::MakePrintout()
{
    std::vector<std::array<CString, 6>> rows;
    for (long r = 0; r < m_pList->GetItemCount(); ++r) {
        std::array<CString, 6> row;
        const auto texts = m_pList->GetRowTexts(r);
        for (size_t c = 0; c < 6; ++c)
            row[c] = FromWx(texts[c]);
        rows.push_back(std::move(row));
    }
    return new CExrListPrintout(std::move(rows));
}

// Adds the preview to the commands the base class knows; everything else is passed on to it.
bool CAnalExrPage::CanDoPageCommand(pagecmd::ECommand command) const
{
    if (command == pagecmd::PrintPreview)
        return CanPrint();
    return CProjectPageActions::CanDoPageCommand(command);
}

void CAnalExrPage::DoPageCommand(pagecmd::ECommand command)
{
    if (command == pagecmd::PrintPreview)
        PrintPreview();
    else
        CProjectPageActions::DoPageCommand(command);
}

// Returns the open preview window, or null when the list is empty or the preview could not be set
// up.
wxWindow* CAnalExrPage::PrintPreview()
{
    if (!CanPrint())
        return nullptr;
    // The preview needs two printouts, one to draw on the screen and one for printing from its
    // window, and it owns both. Deleting it on failure frees them too.
    auto* preview = new wxPrintPreview(MakePrintout(), MakePrintout());
    if (!preview->IsOk()) {
        delete preview;
        AfxMessageBox("Printing error occurred. Unable to find printer.", MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // From here on the frame owns the preview and deletes it when the window closes.
    auto* frame = new wxPreviewFrame(preview, wxGetTopLevelParent(this), "Print Preview", wxDefaultPosition,
                                     FromDIP(wxSize(800, 700)));
    // Creates the frame's canvas and control bar, so it has to come before Show.
    frame->Initialize();
    frame->Show();
    return frame;
}

void CAnalExrPage::Print()
{
    // An empty list prints nothing, even when the call did not go through CanPrint first.
    if (CanPrint())
        PrintProjectPage(this, MakePrintout());
}
