// The payload view's commands: each row of payloadcmd's table gets its
// handler here; the report bar's buttons arrive from the frame by number,
// the view's own menus (context menu, data formats, zoom, go-to, header
// items) are popped up on the canvas with the numbers as their ids.
#include "payloadreport/TallyraView.h"

#include "payloadreport/PayLoadGotoHeaders.h"
#include "payloadreport/PayLoadHistogram.h"
#include "payloadreport/PayLoadSearchDlg.h"
#include "payloadreport/PayLoadStatusBar.h"
#include "payloadreport/PayLoadSummary.h"
#include "payloadreport/PayLoadTextExporter.h"
#include "payloadreport/TallyraDoc.h"
#include "payloadreport/TallyraSettingDlg.h"

#include "common/ResourceImages.h"
#include "platform/MessageBox.h"
#include "platform/wx/MenuPlaces.h"
#include "statreport/STRFormView.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/print.h>
#include <wx/menu.h>
#include <wx/utils.h>

namespace {

// The function object is built on the first call, so a setter can run at any point of the
// program's start. It is shared by the payload views and stays empty until SetCommandOf fills it.
CTallyraView::CommandOf& commandOfFunction()
{
    static CTallyraView::CommandOf commandOf;
    return commandOf;
}

// While this is empty, or when it answers nullopt, popUp leaves the position at wxDefaultPosition,
// which wxWidgets takes as the mouse pointer.
CTallyraView::MenuPlace& menuPlaceFunction()
{
    static CTallyraView::MenuPlace place;
    return place;
}

// The File menu items whose accelerator a payload view took away, with
// their labels as the frame made them.
std::vector<std::pair<int, wxString>>& payLoadTakenFileItems()
{
    // Holds ids instead of item pointers: the restore looks each id up in the menu bar again and
    // passes over one that is no longer found.
    static std::vector<std::pair<int, wxString>> items;
    return items;
}

// Takes the accelerators the active payload view uses itself out of the
// program's File menu, or puts them back when no payload view is active.
// Runs after the activation has settled: a view going inactive does not
// know which one comes next.
void syncPayLoadFileMenuKeys()
{
    // The application object, its top window and the menu bar may each be absent, for instance
    // while the program closes. A null bar is carried on and tested where it is used.
    auto* frame = wxTheApp ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    wxDocManager* docs = wxDocManager::GetDocumentManager();
    // Asks the document manager for the view that is current now, so a change from one payload
    // view to another does not put the labels back.
    const bool payLoadActive = docs && dynamic_cast<CTallyraView*>(docs->GetCurrentView());
    std::vector<std::pair<int, wxString>>& taken = payLoadTakenFileItems();
    if (!payLoadActive) {
        for (const auto& [id, label] : taken)
            if (wxMenuItem* item = bar ? bar->FindItem(id) : nullptr)
                item->SetItemLabel(label);
        // Emptying the list makes a further run without an active payload view do nothing, and
        // keeps an old label from being written over a later one.
        taken.clear();
        return;
    }
    wxMenu* file = platform::wx::MenuTitled(bar, "&File");
    if (!file)
        return;
    for (wxMenuItem* item : file->GetMenuItems()) {
        // Separators have no label to change, and the items inside a submenu are not visited: only
        // the File menu's own level is handled.
        if (item->IsSeparator() || item->IsSubMenu())
            continue;
        const wxString label = item->GetItemLabel();
        if (const std::optional<std::string> bare = payloadcmd::LabelWithoutTakenKey(label.utf8_string())) {
            // The full label has to be stored before SetItemLabel replaces it, because the
            // accelerator text exists nowhere else afterwards. Labels pass through UTF-8 in both
            // directions, so characters outside ASCII survive.
            taken.emplace_back(item->GetId(), label);
            item->SetItemLabel(wxString::FromUTF8(bare->c_str()));
        }
    }
}

// Returns a reference to the pointer, so popUp and ShowContextMenu can set it and clear it again.
// The menu it points to is a local object of the running command, hence it must be null once
// PopupMenu returns.
wxMenu*& openMenu()
{
    static wxMenu* menu = nullptr;
    return menu;
}

// For events that come through the frame only. The canvas's own menus carry moved ids and go
// through commandOfMenuId instead.
int commandOfId(int id)
{
    return commandOfFunction() ? commandOfFunction()(id) : id;
}

// The header items own the numbers from HeaderItemFirst up to, but not including, SearchPattern. A
// parameter past this count would take another command's number, so the menus and the range tests
// stop here.
constexpr int kMaxHeaderItems = payloadcmd::SearchPattern - payloadcmd::HeaderItemFirst;

// Menu items take ids below 0x7FFF: the commands from 32768 on are moved
// down to 28000 on in the view's own menus.
constexpr int kHighCommands = 32768;
constexpr int kHighMenuIds = 28000;

// Command 32771 becomes id 28003, while one below 32768 keeps its number. commandOfMenuId must
// stay the exact inverse, or a click runs another command.
int menuIdOf(int command)
{
    return command >= kHighCommands ? command - kHighCommands + kHighMenuIds : command;
}

// Id 28003 gives 32771 again. A command numbered from 28000 to 0x7FFE would not survive the way
// there and back, so the view's menus must not hold one.
int commandOfMenuId(int id)
{
    return id >= kHighMenuIds && id < 0x7FFF ? id - kHighMenuIds + kHighCommands : id;
}

// The summary pages' icons of the program's report: its transactions and
// its transfers.
const framlet::ImageResourceEntry kPayLoadPageImages[] = {{923, "payload-transactions.png"},
                                                          {925, "payload-transfers.png"}};
const framlet::ImageResourceRegistrar kPayLoadPageImagesRegistrar(kPayLoadPageImages);

// A page's tab icon: the picture of its resource, else a bar of a colour
// of the page's own.
wxBitmap summaryIcon(DWORD id, int page)
{
    wxBitmap bitmap = framlet::LoadBitmapResource(static_cast<UINT>(id), wxSize(32, 16));
    if (bitmap.IsOk())
        return bitmap;
    static const unsigned char colours[4][3] = {{80, 120, 200}, {80, 160, 80}, {200, 120, 60}, {140, 80, 160}};
    // The mask keeps the index within the four colours for any page: page 5 takes colour 1.
    const unsigned char* c = colours[page & 3];
    wxImage image(32, 16);
    // The image is filled white and white is then made the mask colour, so only the bar of 24 x 8
    // pixels shows, with a transparent margin of 4 on each side. A bar colour must therefore never
    // be pure white.
    image.SetRGB(wxRect(0, 0, 32, 16), 255, 255, 255);
    image.SetRGB(wxRect(4, 4, 24, 8), c[0], c[1], c[2]);
    image.SetMaskColour(255, 255, 255);
    return wxBitmap(image);
}

} // namespace

void CTallyraView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    wxView::OnActivateView(activate, activeView, deactiveView);
    // CallAfter queues the work until the current event has been handled. The lambda captures
    // nothing, so it can still run when this view has been deleted in the meantime.
    if (wxTheApp)
        wxTheApp->CallAfter([] { syncPayLoadFileMenuKeys(); });
}

// Takes effect for views that are already open, since their handlers look the function up at each
// event. An empty function makes the ids the command numbers again.
void CTallyraView::SetCommandOf(CommandOf commandOf)
{
    commandOfFunction() = std::move(commandOf);
}

// Read at each popUp, so a new place function also serves views that are already open.
void CTallyraView::SetMenuPlace(MenuPlace place)
{
    menuPlaceFunction() = std::move(place);
}

// The menu lives on the stack of the command that opened it, so the pointer must not be kept
// beyond the moment the menu closes.
wxMenu* CTallyraView::OpenMenu()
{
    return openMenu();
}

// Two routes lead to RunCommand: events the frame passes to the active view, translated by
// commandOfId, and events of menus popped up on the canvas, translated by commandOfMenuId. The
// canvas must exist before this is called, or its menus get no handler.
void CTallyraView::bindCommands()
{
    // The report bar's buttons, through the frame while this view is the
    // active one.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        const int command = commandOfId(e.GetId());
        // Skip passes the event on to other handlers, both for an id that is not a bar command and
        // for a command RunCommand refuses.
        if (!payloadcmd::IsBarCommand(command) || !RunCommand(command))
            e.Skip();
    });
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
        const int command = commandOfId(e.GetId());
        // Ids that are not bar commands are left untouched, so their own handlers decide whether
        // they are enabled.
        if (!payloadcmd::IsBarCommand(command)) {
            e.Skip();
            return;
        }
        e.Enable(IsCommandEnabled(command));
        // An empty result means the command has no on or off state. The IsCheckable test is needed
        // because wxWidgets does not accept Check for a plain item or button.
        if (const std::optional<bool> checked = IsCommandChecked(command); checked && e.IsCheckable())
            e.Check(*checked);
    });
    // The view's own menus.
    if (CTallyraCanvas* canvas = GetCanvas())
        canvas->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            // There is no IsBarCommand test here, because these menus also offer numbers without a
            // button, such as the header items.
            if (!RunCommand(commandOfMenuId(e.GetId())))
                e.Skip();
        });
}

// Built anew for each question, so the rules in payloadcmd work on the present state and nothing
// has to be told of a change. The continuous flag comes from m_bContinuous, the mode in use, and
// not from the setting.
payloadcmd::SViewState CTallyraView::CommandState() const
{
    payloadcmd::SViewState state;
    state.nextAllowed = m_bNextAllowed;
    state.previousAllowed = m_bPreviousAllowed;
    state.format = m_setting.m_nDataFormat;
    state.textPanel = m_setting.m_bShowTextPanel != FALSE;
    state.continuous = m_bContinuous != FALSE;
    state.hasSelection = m_writer.HasSelection();
    state.statisticsShown = IsSTSReportShown();
    state.hasRows = m_nTotalRows > 0;
    state.logicalWidth = m_nLogicalWidth;
    state.desktopWidth = m_nScreenWidth;
    return state;
}

bool CTallyraView::IsCommandEnabled(int command) const
{
    // Until the view is initialised it has no rows or page sizes to work on. RunCommand asks here
    // first, so its cases can rely on an initialised view.
    if (!m_bInitialised)
        return false;
    const CTallyraDoc* doc = GetTallyraDoc();
    // How many header items exist depends on the document, so they are tested here and not by the
    // fixed rules. With 5 parameters, HeaderItemFirst + 4 is enabled and HeaderItemFirst + 5 is
    // not.
    if (command >= payloadcmd::HeaderItemFirst && command < payloadcmd::HeaderItemFirst + kMaxHeaderItems)
        return doc && command - payloadcmd::HeaderItemFirst < doc->GetMaxParam();
    return payloadcmd::Enabled(command, CommandState());
}

std::optional<bool> CTallyraView::IsCommandChecked(int command) const
{
    return payloadcmd::Checked(command, CommandState());
}

// True means that the command was taken, not that something changed: a cancelled dialog or a zoom
// without a further step still answers true, so the caller does not pass the event on.
bool CTallyraView::RunCommand(int command)
{
    using namespace payloadcmd;
    // Tested again although menus and buttons are greyed, because a command can also arrive
    // without them, as from the go-to header list.
    if (!IsCommandEnabled(command))
        return false;
    if (command >= HeaderItemFirst && command < HeaderItemFirst + kMaxHeaderItems) {
        toggleHeaderItem(command - HeaderItemFirst);
        return true;
    }
    switch (command) {
    case SettingDialog:
        onSettingDialog();
        return true;
    case SaveAsText:
        SaveAsTextFile();
        return true;
    case CopyFormatted:
        m_writer.CopySelection(0);
        return true;
    case CopyAscii:
        m_writer.CopySelection(1);
        return true;
    case CopyContinuous:
        m_writer.CopySelection(2);
        return true;
    case ContinuousView:
        m_setting.m_bContinuousView = !m_setting.m_bContinuousView;
        settingChanged();
        return true;
    case TextPanel:
        m_setting.m_bShowTextPanel = !m_setting.m_bShowTextPanel;
        settingChanged();
        return true;
    case HexFormat:
    case BinFormat:
        // Relies on BinFormat following HexFormat directly: hex gives 0 and binary 1. The format
        // menu below subtracts in the same way, so its tick for ASCII, format 2, needs an entry at
        // HexFormat + 2.
        m_setting.m_nDataFormat = command - HexFormat;
        settingChanged();
        return true;
    case AsciiFormat:
        m_setting.m_nDataFormat = 2;
        // The text panel goes off together with this format, and the context menu greys its item
        // meanwhile. Going back to hex or binary does not switch the panel on again.
        m_setting.m_bShowTextPanel = FALSE;
        settingChanged();
        return true;
    case DataFormatMenu: {
        wxMenu menu;
        for (const SMenuEntry& entry : payloadcmd::DataFormatMenuEntries())
            menu.AppendRadioItem(menuIdOf(entry.id), entry.text)->Check(entry.id - HexFormat == m_setting.m_nDataFormat);
        popUp(menu, command);
        return true;
    }
    case HeaderItemsMenu: {
        wxMenu menu;
        const CTallyraDoc* doc = GetTallyraDoc();
        // The size test comes before IsParamShown because the flag array can be shorter than the
        // document's parameter list; toggleHeaderItem extends it only when needed.
        for (int i = 0; doc && i < std::min(doc->GetMaxParam(), kMaxHeaderItems); ++i)
            menu.AppendCheckItem(HeaderItemFirst + i, doc->GetParamCaption(i).c_str())
                ->Check(i < static_cast<int>(m_setting.m_paramFlags.GetSize()) && m_setting.IsParamShown(i));
        popUp(menu, command);
        return true;
    }
    case GoToMenu: {
        wxMenu menu;
        for (const SMenuEntry& entry : GoToMenuEntries())
            menu.Append(menuIdOf(entry.id), entry.text);
        popUp(menu, command);
        return true;
    }
    case ZoomMenu: {
        wxMenu menu;
        for (const SMenuEntry& entry : payloadcmd::ZoomMenuEntries())
            menu.Append(menuIdOf(entry.id), entry.text);
        popUp(menu, command);
        return true;
    }
    case GoToXCursor:
        goToRow(m_writer.GetXCursorRow());
        return true;
    case GoToHeaders:
        showGoToHeaders();
        return true;
    case GoToListRow:
        // Sent by the list's callback, which showGoToHeaders sets up. The X cursor moves to the
        // chosen row and the Y cursor keeps its own; without a list there is nothing to go to.
        if (m_pGoToHeaders) {
            const int row = m_pGoToHeaders->GetChosenRow();
            m_writer.SetCursorRows(row, m_writer.GetYCursorRow());
            goToRow(row);
        }
        return true;
    case GoToYCursor:
        goToRow(m_writer.GetYCursorRow());
        return true;
    case payloadcmd::ZoomIn:
        // A smaller logical width spread over the same screen draws everything larger. An empty
        // result leaves the zoom as it is.
        if (const std::optional<int> width = ZoomInWidth(m_nLogicalWidth))
            runZoom(*width);
        return true;
    case payloadcmd::ZoomOut:
        if (const std::optional<int> width = ZoomOutWidth(m_nLogicalWidth, m_nScreenWidth))
            runZoom(*width);
        return true;
    case ZoomFitWidth:
        zoomFitWidth();
        return true;
    case Statistics:
        ShowSTSReport(!IsSTSReportShown());
        return true;
    case SearchPattern:
        onSearchPattern();
        return true;
    case SearchNext:
        onNextSearch(true);
        return true;
    case SearchPrevious:
        onNextSearch(false);
        return true;
    case payloadcmd::Print: {
        // The printout draws through this view's own writer, builder and painters, so the screen's
        // layout has to be put back by EndPrinting.
        CTallyraPrintout printout(*this);
        wxPrinter printer;
        printout.SetSystemPrintData(printer.GetPrintDialogData().GetPrintData());
        printer.Print(GetCanvas(), &printout, true);
        return true;
    }
    case PrintPreview: {
        // wxPrintPreview needs two printouts, one to show and one to print from the preview
        // window. It owns both, so deleting the preview frees them as well.
        auto* preview = new wxPrintPreview(new CTallyraPrintout(*this), new CTallyraPrintout(*this));
        if (!preview->IsOk()) {
            delete preview;
            return true;
        }
        // Two pages side by side.
        auto* frame = new wxPreviewFrame(preview, GetFrame(), "Print Preview", wxDefaultPosition, wxSize(900, 700));
        // wxPreviewFrame builds its canvas and control bar in Initialize, which must therefore
        // come before Show. From here on the frame owns the preview.
        frame->Initialize();
        frame->Show();
        return true;
    }
    case payloadcmd::Histogram: {
        payloadhist::Counts counts{};
        {
            // The inner block ends the busy cursor before the dialog opens.
            wxBusyCursor wait;
            // The row total is taken from the builder again, since CountBytes is given it as the
            // range to count.
            m_nTotalRows = m_builder.CountRows(m_bContinuous, &m_nLastColumn);
            counts = payloadhist::CountBytes(m_builder, m_nTotalRows, m_builder.GetBytesPerRow());
        }
        m_tip.Hide();
        // The dialog gets the address of a local variable, which works because ShowModal returns
        // before counts goes out of scope.
        CPayLoadHistogramDlg dialog(GetCanvas(), &counts);
        dialog.ShowModal();
        return true;
    }
    default:
        // The entries of the zoom menu have no case of their own: a number that yields a width is
        // a zoom, any other is not a command of this view.
        if (const std::optional<int> width = ZoomMenuWidth(command, m_nScreenWidth)) {
            runZoom(*width);
            return true;
        }
        return false;
    }
}

void CTallyraView::popUp(wxMenu& menu, int command)
{
    CTallyraCanvas* canvas = GetCanvas();
    if (!canvas)
        return;
    wxPoint at = wxDefaultPosition;
    // The place is given in screen coordinates, but PopupMenu expects those of the canvas, hence
    // the conversion.
    if (menuPlaceFunction())
        if (const std::optional<wxPoint> place = menuPlaceFunction()(command))
            at = canvas->ScreenToClient(*place);
    // PopupMenu returns only when the menu has closed, so the pointer is set before it and cleared
    // directly after it, while the caller's menu object still exists.
    openMenu() = &menu;
    m_tip.Hide();
    canvas->PopupMenu(&menu, at);
    openMenu() = nullptr;
}

void CTallyraView::ShowContextMenu(const wxPoint& pixel)
{
    using namespace payloadcmd;
    CTallyraCanvas* canvas = GetCanvas();
    const CTallyraDoc* doc = GetTallyraDoc();
    // m_bContextMenu carries the outcome of the last right click, so a click that did not allow a
    // menu ends here.
    if (!m_bInitialised || !m_bContextMenu || !canvas || !doc)
        return;
    wxMenu menu;
    // The submenus are created with new because AppendSubMenu hands them to the parent menu, which
    // deletes them. The parent itself is a local object.
    auto* copy = new wxMenu;
    copy->Append(CopyContinuous, "&Continuous")->Enable(m_writer.HasSelection());
    copy->Append(CopyFormatted, "&Formatted")->Enable(m_writer.HasSelection());
    menu.AppendSubMenu(copy, "&Copy Selection As");
    auto* view = new wxMenu;
    view->Append(SettingDialog, "Se&tting Dialog");
    // The text is made from the document's caption: "Transfer" reads "Transfers Only".
    view->AppendCheckItem(ContinuousView, wxString((doc->GetSubParamCaption(0) + "s Only").c_str()))->Check(m_bContinuous != FALSE);
    wxMenuItem* panel = view->AppendCheckItem(TextPanel, "Show ASCII Panel");
    panel->Check(m_setting.m_bShowTextPanel != FALSE);
    panel->Enable(m_setting.m_nDataFormat != 2);
    // wxWidgets joins neighbouring radio items into one group. The three formats must stay next to
    // each other, or more than one could be ticked.
    view->AppendRadioItem(AsciiFormat, "ASCII Format")->Check(m_setting.m_nDataFormat == 2);
    view->AppendRadioItem(HexFormat, "Hex Format")->Check(m_setting.m_nDataFormat == 0);
    view->AppendRadioItem(BinFormat, "Binary Format")->Check(m_setting.m_nDataFormat == 1);
    // The header items have no button of their own: their toggles are
    // offered here.
    auto* items = new wxMenu;
    for (int i = 0; i < std::min(doc->GetMaxParam(), kMaxHeaderItems); ++i)
        items->AppendCheckItem(HeaderItemFirst + i, doc->GetParamCaption(i).c_str())
            ->Check(i < static_cast<int>(m_setting.m_paramFlags.GetSize()) && m_setting.IsParamShown(i));
    view->AppendSubMenu(items, "Show/Hide Header Items");
    menu.AppendSubMenu(view, "View Setting");
    menu.Append(SaveAsText, "&Save As Text")->Enable(IsCommandEnabled(SaveAsText));
    menu.Append(SearchPattern, "Search Pattern")->Enable(IsCommandEnabled(SearchPattern));
    menu.Append(SearchNext, "Next Search")->Enable(m_bNextAllowed);
    menu.Append(SearchPrevious, "Previous Search")->Enable(m_bPreviousAllowed);
    // The hover window stays away while the menu is open.
    m_tip.Hide();
    // Hiding alone would let the next mouse movement bring the window back. Each Enable(false)
    // needs the Enable(true) after the menu.
    m_tip.Enable(false);
    openMenu() = &menu;
    canvas->PopupMenu(&menu, pixel);
    openMenu() = nullptr;
    m_tip.Enable(true);
}

CPayLoadGotoHeadersDlg* CTallyraView::GetGoToHeaders() const
{
    return m_pGoToHeaders;
}

void CTallyraView::showGoToHeaders()
{
    CTallyraCanvas* canvas = GetCanvas();
    CTallyraDoc* doc = GetTallyraDoc();
    if (!canvas || !doc)
        return;
    // Created once and then reused. A choice in the list comes back as a command through
    // RunCommand, and so passes the same enabled test as a menu click.
    if (!m_pGoToHeaders)
        m_pGoToHeaders = new CPayLoadGotoHeadersDlg(canvas, [this](int) { RunCommand(payloadcmd::GoToListRow); });
    // Filled at each showing, since the shown columns and the header rows may have changed while
    // the list was hidden.
    m_pGoToHeaders->Fill(*doc, m_setting, m_builder.GetGroupHeaders());
    // At the view's top right corner, 18 pixels in from its right edge.
    const wxRect view = canvas->GetScreenRect();
    const wxSize size = m_pGoToHeaders->GetSize();
    // With the canvas's right edge at 1199 and a list 300 wide, the list starts at 1199 - 18 - 300
    // = 881.
    m_pGoToHeaders->Move(view.GetRight() - 18 - size.x, view.y);
    m_pGoToHeaders->Show();
}

void CTallyraView::goToRow(int row)
{
    const int last = payloadview::LastFirstRow(m_nTotalRows, m_nRowsPerPage);
    // Keeps the first row between 0 and the last one that still fills a page. With last = 80, row
    // 79 stays, 80 and 95 both give 80, and -3 gives 0.
    m_nFirstRow = row > last - 1 ? last : std::max(row, 0);
    Redraw();
}

void CTallyraView::runZoom(int logicalWidth)
{
    // The width is set first because the client size in logical units, read next, depends on it.
    // The lower bound of 1 keeps the scale from becoming zero or negative.
    m_nLogicalWidth = std::max(logicalWidth, 1);
    readClient();
    setSelectedFont();
    setHorizontalScrollInfo();
    // The rows are counted before the vertical bar is set up, so that the bar gets the new total.
    m_nTotalRows = m_builder.CountRows(m_bContinuous, &m_nLastColumn);
    setVerticalScrollInfo();
    Redraw();
}

void CTallyraView::zoomFitWidth()
{
    // Starts at one logical unit per pixel. On a screen 1920 wide the loop then tries 1930, 1940
    // and so on; the bound of 50 screen widths ends it even if the rows never fit.
    runZoom(m_nScreenWidth);
    // Wider by 10 units at a time until less than one horizontal step
    // overflows; it only zooms out.
    while (payloadview::HorizontalMaximum(std::max(endDataRowX(), m_nClientWidth), m_nClientWidth) > 0 &&
           m_nLogicalWidth < 50 * m_nScreenWidth) {
        m_nLogicalWidth += 10;
        // Only the client size and the horizontal range are renewed in each step. The font, the
        // row count and the picture wait for the closing runZoom, which spares a full redraw per
        // step.
        readClient();
        setHorizontalScrollInfo();
    }
    runZoom(m_nLogicalWidth);
}

// Carries m_setting into the writer, the font, the header columns, both scroll ranges and the
// picture. A command that edits the settings must end here, or the window goes on showing the old
// layout.
void CTallyraView::settingChanged()
{
    configDataWriter();
    setSelectedFont();
    for (int c = 0; c < m_paramPainter.GetColumnCount(); ++c) {
        // A column for which the setting holds no flag yet counts as shown.
        const BOOL shown = c < static_cast<int>(m_setting.m_paramFlags.GetSize()) ? m_setting.IsParamShown(c) : TRUE;
        // The comparison has to come before SetColumnShown, which overwrites the old state. Only a
        // real change of a column drops the search marker and the next and previous commands,
        // whose stored position belongs to the former layout.
        if ((m_paramPainter.GetColumn(c).shown != 0) != (shown != FALSE)) {
            m_bNextAllowed = m_bPreviousAllowed = false;
            m_writer.ShowFoundMarker(FALSE);
        }
        m_paramPainter.SetColumnShown(c, shown);
    }
    readClient();
    setHorizontalScrollInfo();
    m_nTotalRows = m_builder.CountRows(m_bContinuous, &m_nLastColumn);
    setVerticalScrollInfo();
    // An open list is refilled because its header rows may have moved. A hidden one is left alone,
    // as showGoToHeaders fills it anyway.
    if (m_pGoToHeaders && m_pGoToHeaders->IsShown())
        if (const CTallyraDoc* doc = GetTallyraDoc())
            m_pGoToHeaders->Fill(*doc, m_setting, m_builder.GetGroupHeaders());
    Redraw();
}

void CTallyraView::onSettingDialog()
{
    CTallyraDoc* doc = GetTallyraDoc();
    if (!doc || !GetCanvas())
        return;
    // The dialog works on m_setting itself, so the format and the mode in use are written into it
    // first and the dialog opens with what is on the screen.
    m_setting.m_nDataFormat = m_writer.GetFormat();
    m_setting.m_bContinuousView = m_bContinuous;
    CTallyraSettingDlg dialog(GetCanvas(), &m_setting, doc);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxBusyCursor wait;
    settingChanged();
}

void CTallyraView::toggleHeaderItem(int index)
{
    CTallyraDoc* doc = GetTallyraDoc();
    if (!doc || index < 0 || index >= doc->GetMaxParam())
        return;
    if (static_cast<int>(m_setting.m_paramFlags.GetSize()) < doc->GetMaxParam())
        m_setting.m_paramFlags.SetSize(doc->GetMaxParam());
    if (!m_setting.m_paramFlags[index]) {
        m_setting.m_paramFlags[index] = 1;
    } else {
        int shown = 0;
        // The count includes the item to be hidden, so more than one must be shown: with two shown
        // one may go, with one left the message appears and the flag stays.
        for (int i = 0; i < doc->GetMaxParam(); ++i)
            shown += m_setting.m_paramFlags[i] ? 1 : 0;
        if (shown > 1)
            m_setting.m_paramFlags[index] = 0;
        else
            AfxMessageBox("At least one item has to be checked", MB_OK);
    }
    settingChanged();
}

// --- the export ---------------------------------------------------------------------------

void CTallyraView::SaveAsTextFile()
{
    CTallyraDoc* doc = GetTallyraDoc();
    if (!doc || !m_bInitialised)
        return;
    m_tip.Hide();
    CPayLoadTextExporter exporter;
    // The exporter is given the view's own builder and painters, not copies, which is why the rows
    // are drawn again at the end.
    exporter.SetSources(&m_builder, &m_setting, &m_paramPainter, &m_subPainter, doc);
    exporter.SetEndRow(m_nTotalRows);
    exporter.SetCursorRows(m_writer.GetXCursorRow(), m_writer.GetYCursorRow());
    if (m_writer.HasSelection()) {
        // The four values are first row, first column, end row and end column, the order
        // SetSelection takes them in.
        const std::array<int, 4> s = m_writer.GetSelection();
        CPayLoadPosition selection;
        selection.m_nRow = s[0], selection.m_nCol = s[1], selection.m_nEndRow = s[2], selection.m_nEndCol = s[3];
        exporter.EnableSelectedSamples(selection);
    }
    m_tip.Enable(false);
    exporter.Run(GetCanvas());
    m_tip.Enable(true);
    Redraw();
}

// --- the statistical summary -----------------------------------------------------------

bool CTallyraView::IsSTSReportShown() const
{
    return m_pPanel && m_pPanel->IsFormShown();
}

void CTallyraView::ShowSTSReport(bool show)
{
    // The summary counts every payload: it is built when first shown, so
    // that a large report opens without waiting for it.
    if (show && !m_bSummaryBuilt && m_bInitialised) {
        InitializeSTSReport(true);
        return;
    }
    if (m_pPanel)
        m_pPanel->ShowForm(show);
}

void CTallyraView::InitializeSTSReport(bool show)
{
    CTallyraDoc* doc = GetTallyraDoc();
    CSTRFormView* form = m_pPanel ? m_pPanel->GetForm() : nullptr;
    if (!doc || !form)
        return;
    // Remembered before the flag is set, so FillSummary can tell a first build from a repeated
    // one.
    const bool first = !m_bSummaryBuilt;
    m_bSummaryBuilt = true;
    // The form is visible during the build whatever the caller asked for, and is hidden again at
    // the end when show is false.
    m_pPanel->ShowForm(true);
    const std::vector<DWORD> icons = tallyrasummary::FillSummary(form->GetReportData(), *doc, m_builder, first);
    // The form keeps the page icons.
    auto* images = new wxImageList(32, 16, true, 2);
    // Added in page order, so that the icon of page p has index p in the list.
    for (size_t p = 0; p < icons.size(); ++p)
        images->Add(summaryIcon(icons[p], static_cast<int>(p)));
    form->SetImageList(images);
    form->OnInitialUpdate();
    form->Layout();
    if (!show)
        m_pPanel->ShowForm(false);
}

void CTallyraView::OnSTSGoTO()
{
    CTallyraDoc* doc = GetTallyraDoc();
    CSTRFormView* form = m_pPanel ? m_pPanel->GetForm() : nullptr;
    if (!doc || !form || !m_bInitialised)
        return;
    const std::optional<tallyrasummary::SGoTo> to = tallyrasummary::GoToSelectedRow(
        form->GetReportData(), *doc, m_setting, m_builder, m_nHeaderLines, m_nTotalRows, m_nRowsPerPage);
    // Without a target the selection, the cursors and the scroll position all stay as they were.
    if (!to)
        return;
    // A target that is not to be selected clears the old selection, so no earlier bytes stay
    // marked beside the new place.
    if (to->select)
        m_writer.SetSelection(to->located.m_nRow, to->located.m_nCol, to->located.m_nEndRow, to->located.m_nEndCol);
    else
        m_writer.ClearSelection();
    // Only the cursor the summary names is moved; the other is passed back with its present row.
    if (to->cursor == tallyrasummary::cursorX)
        m_writer.SetCursorRows(to->cursorRow, m_writer.GetYCursorRow());
    else if (to->cursor == tallyrasummary::cursorY)
        m_writer.SetCursorRows(m_writer.GetXCursorRow(), to->cursorRow);
    // Not limited here: the row total and the page size were already given to the call that worked
    // this row out.
    m_nFirstRow = to->firstRow;
    Redraw();
}

// --- printing -----------------------------------------------------------------------------

payloadprint::SLayout CTallyraView::PrintLayout(int pageWidth, int pageHeight) const
{
    // Uses the writer's present row height and data width, so the zoom and the format on the
    // screen also decide how many pages are needed.
    return payloadprint::Layout(pageWidth, pageHeight, m_writer.GetRowHeight(), m_writer.GetDataWidth(), m_nTotalRows);
}

void CTallyraView::PrintPage(wxDC& dc, int n, const payloadprint::SLayout& layout, int pageWidth, int pageHeight)
{
    // Splits the page number into a band of rows and a column within it, as a report wider than
    // the paper takes several pages side by side.
    const payloadprint::SPage page = payloadprint::PageOf(n, layout.across);
    // Every page loads its band's rows, a range that starts inside a band
    // included.
    m_writer.SetRowWindow(layout.rowsPerPage, page.band * layout.rowsPerPage, m_nTotalRows);
    // With 50 rows per page, band 2 starts at row 100. The window and the loaded rows must name
    // the same range, and both replace the screen's until EndPrinting.
    m_builder.LoadRows(page.band * layout.rowsPerPage, layout.rowsPerPage);

    // The header band.
    dc.SetFont(*wxNORMAL_FONT);
    wxCoord titleWidth = 0, titleHeight = 0;
    dc.GetTextExtent(payloadprint::kTitle, &titleWidth, &titleHeight);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(0xB4, 0xB4, 0xB4)));
    dc.DrawRectangle(0, 2, pageWidth, titleHeight + 10);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(payloadprint::kTitle, (pageWidth - titleWidth) / 2, 4);
    const wxString date = wxDateTime::Now().Format("%b %d, %Y");
    wxCoord dateWidth = 0, dateHeight = 0;
    dc.GetTextExtent(date, &dateWidth, &dateHeight);
    dc.DrawText(date, pageWidth - dateWidth - 2, 4);
    dc.DrawText(payloadprint::kMaker, 2, 4);
    // The footer.
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(0, pageHeight - 30, pageWidth, pageHeight - 30);
    dc.DrawText(payloadprint::PageText(n), pageWidth - 100, pageHeight - 25);

    // The rows, below the header: the page shifted left by the pages
    // before it in the band.
    dc.SetDeviceOrigin(dc.LogicalToDeviceX(0), dc.LogicalToDeviceY(50));
    // The height leaves 50 units for the header and 50 at the bottom, so no row runs into the
    // footer, whose line lies 30 above the page's end.
    dc.SetClippingRegion(0, 0, pageWidth, pageHeight - 100);
    // On pages 800 wide, column 1 starts at -800: the rows are laid out at their full width and
    // the clipping region cuts out this page's part.
    computeBasePoints(-(pageWidth * page.column), 0);
    // The header strips laid out for the page (the screen's may be wider
    // than it), and for the screen again afterwards.
    const payloadprint::SStrips strips =
        payloadprint::PrintStrips(endDataRowX(), pageWidth, m_subPainter.GetOriginX() + pageWidth * page.column);
    arrangeHeaders(strips.content, strips.centre);
    drawRows(dc, std::max(m_writer.GetDataWidth(), pageWidth), pageHeight - 100, pageWidth, false, 0, 0);
    // The strips are laid out for the screen again after each page, because the same painters
    // serve the window.
    const int screenContent = std::max(endDataRowX(), m_nClientWidth);
    arrangeHeaders(screenContent, screenContent);
    // The clipping and the origin have to be undone here, or the next header band would be shifted
    // down and cut off.
    dc.DestroyClippingRegion();
    dc.SetDeviceOrigin(0, 0);
}

void CTallyraView::EndPrinting()
{
    // Undoes the shift PrintPage made. The base follows from the scroll position: at position 3,
    // with units of 20, the rows start 60 to the left of m_nBaseX.
    computeBasePoints(m_nBaseX - m_nHPos * payloadview::kHorizontalUnit, m_nBaseY);
    Redraw();
}

// --- pattern search ---------------------------------------------------------------------------

void CTallyraView::onSearchPattern()
{
    CTallyraDoc* doc = GetTallyraDoc();
    CTallyraCanvas* canvas = GetCanvas();
    if (!doc || !canvas)
        return;
    // Works on a copy, so cancelling the dialog leaves the last search untouched for the next and
    // previous commands.
    CPayLoadSearchRequest request = m_lastSearch;
    // Without a selection there is no current position.
    if (!m_writer.HasSelection())
        request.m_position.m_nRow = request.m_position.m_nCol = -2;
    // The copy still holds the names of the earlier search, so they are dropped and read from the
    // document again.
    request.m_dataBlockNames.clear();
    if (doc->GetHasSearchDataBlock()) {
        doc->UpdateDataBlockNames();
        for (int i = 0; i < doc->GetDataBloackNameArraySize(); ++i)
            request.m_dataBlockNames.push_back(doc->GetDataBloackName(i).str());
    }
    m_tip.Hide();
    CPayLoadSearchDlg dialog(canvas, request);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxBusyCursor wait;
    request = dialog.GetRequest();
    // A chosen data block is turned into a pattern and mask here, so the search itself has just
    // one kind of input.
    if (!request.m_bUsePattern)
        payloadsearch::PatternFromDataBlock(doc->GetDataBlockData(request.m_nDataBlock).str(), request.m_pattern,
                                            request.m_mask);
    const bool forward = request.m_bForward;
    request.m_nDirection = forward ? 1 : 0;
    const std::array<int, 4> selection = m_writer.GetSelection();
    if (request.m_bFromCurrent && m_writer.HasSelection()) {
        // The start lies one column outside the selection, as a search from the top starts at
        // column -1. For a selection from column 3 to 8 in one row, forward starts at 2 and
        // backward at 9.
        request.m_position.m_nRow = forward ? selection[0] : selection[2];
        request.m_position.m_nCol = forward ? selection[1] - 1 : selection[3] + 1;
        m_bNextAllowed = m_bPreviousAllowed = true;
    } else if (forward) {
        // Nothing can precede the first hit from the top, so only the next command is allowed. A
        // backward search from the end mirrors this.
        request.m_position.m_nRow = 0;
        request.m_position.m_nCol = -1;
        m_bNextAllowed = true;
        m_bPreviousAllowed = false;
    } else {
        // Starts one column past the last byte of the last row. Without rows the total less one
        // would be -1, so the row is held at 0.
        request.m_position.m_nRow = std::max(m_nTotalRows - 1, 0);
        request.m_position.m_nCol = m_nLastColumn + 1;
        m_bNextAllowed = false;
        m_bPreviousAllowed = true;
    }
    CPayLoadSearchProgress progress;
    const std::unique_ptr<CPayLoadPosition> found = m_builder.Search(request, &progress);
    // The flags set above hold only for a hit. A search that found nothing or was cancelled
    // switches both commands off.
    if (!takeSearchResult(*found, request))
        m_bNextAllowed = m_bPreviousAllowed = false;
}

void CTallyraView::onNextSearch(bool forward)
{
    CPayLoadSearchRequest request = m_lastSearch;
    request.m_nDirection = forward ? 1 : 0;
    const CPayLoadPosition stored = request.m_position;
    if (!forward) {
        // The stored position spans the last hit. Forward goes on from its start, backward from
        // its end.
        request.m_position.m_nRow = stored.m_nEndRow;
        request.m_position.m_nCol = stored.m_nEndCol;
    }
    wxBusyCursor wait;
    CPayLoadSearchProgress progress;
    const std::unique_ptr<CPayLoadPosition> found = m_builder.Search(request, &progress);
    // Handled here and not in takeSearchResult, which would clear the selection and the marker of
    // the hit still on the screen.
    if (found->m_nStatus == CPayLoadPosition::statusNotFound) {
        // The selection and the marker stay; the other direction too.
        if (!forward) {
            // The start was overwritten for the backward search. Putting it back lets a later
            // forward search go on from the same hit.
            request.m_position.m_nRow = stored.m_nRow;
            request.m_position.m_nCol = stored.m_nCol;
        }
        m_lastSearch = request;
        (forward ? m_bNextAllowed : m_bPreviousAllowed) = false;
        AfxMessageBox(payloadsearch::kNotFound, MB_OK);
        return;
    }
    // A hit opens both directions again. After a cancelled search the flags stay as they are.
    if (takeSearchResult(*found, request))
        m_bNextAllowed = m_bPreviousAllowed = true;
}

bool CTallyraView::takeSearchResult(const CPayLoadPosition& found, CPayLoadSearchRequest& request)
{
    if (found.m_nStatus == CPayLoadPosition::statusNotFound) {
        m_writer.ShowFoundMarker(FALSE);
        m_writer.ClearSelection();
        Redraw();
        m_lastSearch = request;
        AfxMessageBox(payloadsearch::kNotFound, MB_OK);
        return false;
    }
    if (found.m_nStatus == CPayLoadPosition::statusCancelled) {
        // A cancelled search leaves the selection and the marker alone and shows no message; the
        // position it returned becomes the stored one.
        request.m_position = found;
        m_lastSearch = request;
        return false;
    }
    m_writer.SetFoundRow(found.m_nRow);
    m_writer.ShowFoundMarker(TRUE);
    m_writer.SetSelection(found.m_nRow, found.m_nCol, found.m_nEndRow, found.m_nEndCol);
    // The hit becomes the position from which the next and previous commands go on, so it has to
    // be in the request before that is stored.
    request.m_position = found;
    m_lastSearch = request;
    bringIntoView(found.m_nRow, found.m_nCol);
    return true;
}

void CTallyraView::bringIntoView(int row, int column)
{
    // The view scrolls only when the row is off the page: with first row 100 and 30 rows per page,
    // rows 100 to 129 leave it in place.
    if (row < m_nFirstRow || row > m_nFirstRow + m_nRowsPerPage - 1) {
        const int last = payloadview::LastFirstRow(m_nTotalRows, m_nRowsPerPage);
        m_nFirstRow = row >= last ? last : row;
    }
    // The column's place relative to the window at the present scroll position, which is why the
    // steps below are added to or taken from m_nHPos.
    const int x = column * m_writer.GetCellWidth() + m_writer.GetDataX();
    const int content = std::max(endDataRowX(), m_nClientWidth);
    const int maximum = payloadview::HorizontalMaximum(content, m_nClientWidth);
    // With a window 800 wide and x at 860, the move is 60 / 20 + 2 = 5 steps to the right, held to
    // the maximum. At x = -50 it is 2 + 2 = 4 steps to the left, but not below 0.
    if (x >= m_nClientWidth - m_writer.GetCellWidth())
        m_nHPos = std::min(m_nHPos + (x - m_nClientWidth) / payloadview::kHorizontalUnit + 2, maximum);
    else if (x <= 0)
        m_nHPos = std::max(m_nHPos - (-x) / payloadview::kHorizontalUnit - 2, 0);
    if (CTallyraCanvas* canvas = GetCanvas())
        canvas->SetScrollPos(wxHORIZONTAL, m_nHPos);
    // The base points must follow the new scroll position before Redraw, or the rows would be
    // drawn at the old offset while the bar shows the new one.
    computeBasePoints(m_nBaseX - m_nHPos * payloadview::kHorizontalUnit, m_nBaseY);
    Redraw();
}
