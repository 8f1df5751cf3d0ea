/*
 * Runs the window of an emulation project, from its first update to its closing. OnCreate makes
 * the compiler, the structure helper, the frame and the panel; the first OnUpdate then calls
 * InitView, which loads the current setting before the sheet of pages is made on it. The panel's
 * buttons call the view, which changes the document through CDevEmStructure, drives the board
 * through CDevEmCompiler, and has the pages take the document again with RefreshPages. Edits held
 * in the pages reach the document through StorePages, so switching, exporting and closing call it
 * first. The document's modified flag, m_nChangedSinceOpen and the per-kind SettingChanged flag
 * together decide what is asked on closing and what the status tick shows.
 */
#include "app/emulation/ui/AnalAdvDevModeFormView.h"

#include "app/controls/ChildFrame.h"
#include "app/controls/CommandIds.h"
#include "app/controls/EmulationStateEvent.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmCommandRules.h"
#include "app/emulation/DevEmFormRules.h"
#include "app/emulation/DevEmStructure.h"
#include "app/emulation/ui/AnalAdvDevModePage.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "app/emulation/ui/DevEmFrame.h"
#include "app/emulation/ui/ImportFromDeviceDlg.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/hardware/AnalyzerHardware.h"
#include "common/ResourceImages.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"
#include "platform/wx/ViewFrame.h"

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

// Run-time class information lets the document template create the view by its class, without
// calling a constructor by name.
wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvDevModeFormView, wxView);

using namespace devemform;

namespace {

using platform::wx::ToWx;

// The toolkit id of a control's number (numbers above the toolkit's range
// among them).
int wxIdOf(int number)
{
    return commandids::WxId(number);
}

// The path is the single argument handed to the format, so a format passed here must take exactly
// one string.
void tellFile(const char* format, const CString& path)
{
    AfxMessageBox(FormatString(format, path.c_str()).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// A child frame's icon, which its tab in the main frame's documents area
// shows: the tabs take the small size, while the frame hands its tab the
// icon of the system's (larger) size, which a one-size icon lacks.
void showFrameIcon(wxAuiMDIChildFrame* child, const wxBitmap& bitmap)
{
    // An image that did not load leaves the frame and its tab with the icon they had.
    if (!bitmap.IsOk())
        return;
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    child->SetIcon(icon);
    wxAuiMDIParentFrame* parent = child->GetMDIParentFrame();
    wxAuiMDIClientWindow* tabs = parent ? parent->GetClientWindow() : nullptr;
    // The tab is looked up by its child window. wxNOT_FOUND covers a missing parent frame, a
    // missing tab area and a child that has no tab yet; the bitmap is set only for a real index.
    const int page = tabs ? tabs->GetPageIndex(child) : wxNOT_FOUND;
    if (page != wxNOT_FOUND)
        tabs->SetPageBitmap(static_cast<size_t>(page), bitmap);
}

// The windows' frame icons, one a kind.
const framlet::ImageResourceEntry kDevEmFrameIcons[] = {
    {CAnalAdvDevModeFormView::kEasyIcon, "devem-window-easy.png"},
    {CAnalAdvDevModeFormView::kAdvancedIcon, "devem-window-advanced.png"},
    {CAnalAdvDevModeFormView::kOtgIcon, "devem-window-otg.png"},
};
// Registered while the program's static objects are built, so the images are known before InitView
// asks for FrameIcon().
const framlet::ImageResourceRegistrar kDevEmFrameIconsRegistered(kDevEmFrameIcons);

} // namespace

// --- the view ----------------------------------------------------------------------------------

CAnalAdvDevModeFormView::CAnalAdvDevModeFormView() = default;
// Defined here and not in the header, because the unique_ptr members need the complete
// CDevEmCompiler and CDevEmStructure types to delete them, and the header only forward-declares
// both.
CAnalAdvDevModeFormView::~CAnalAdvDevModeFormView() = default;

// Null when the view has no document or one of another class; callers test the result before using
// it.
CAnalAdvDevModeDoc* CAnalAdvDevModeFormView::GetEmulationDoc() const
{
    return dynamic_cast<CAnalAdvDevModeDoc*>(GetDocument());
}

// A stored count of 0 stands for no fixed number: numbered becomes false and the field shows
// kMinLoopCounter, while the settings keep their 0. A stored 7 gives numbered true and shows 7.
// When the result is false, numbered has not been written, so callers must look at the result
// first.
bool CAnalAdvDevModeFormView::showStoredLoopCounter(bool& numbered)
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc || !m_pPanel)
        return false;
    const DWORD counter = doc->GetSettings().m_dwLoopCounter;
    numbered = counter != 0;
    m_pPanel->SetLoopCounter(numbered ? static_cast<int>(counter) : devemcmds::kMinLoopCounter);
    return true;
}

CAnalAdvDevModeSheet* CAnalAdvDevModeFormView::GetSheet() const
{
    return m_pPanel ? m_pPanel->GetSheet() : nullptr;
}

// False as well when there is no sheet yet or when the kind's sheet has no such page; without the
// test for null, a missing page could match a sheet with no current page.
bool CAnalAdvDevModeFormView::IsSheetPageInFront(devemform::EPage page) const
{
    CAnalAdvDevModeSheet* sheet = GetSheet();
    CDevEmPage* shown = sheet ? sheet->GetPageOf(page) : nullptr;
    return shown && sheet->GetCurrentPage() == shown;
}

// Builds the frame and an empty panel only; the sheet waits for InitView. Returning false tells
// the framework that the view could not be made, which happens for a foreign document or when the
// top window is not the tabbed parent frame.
bool CAnalAdvDevModeFormView::OnCreate(wxDocument* doc, long)
{
    auto* project = dynamic_cast<CAnalAdvDevModeDoc*>(doc);
    auto* parent = wxTheApp ? wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame) : nullptr;
    if (!project || !parent)
        return false;
    // Without a main frame interface there is no hardware to compile for and m_compiler stays
    // null. SwitchDevice and OnUpdateActivationState test for that before they use it.
    if (IDevEmFrame* frame = devemframe::Get())
        m_compiler = std::make_unique<CDevEmCompiler>(frame->GetEmulationHardware(), frame->GetEmulationHost());
    m_structure = std::make_unique<CDevEmStructure>(*project);
    auto* frame = new CDevEmChildFrame(doc, this, parent, ToWx(project->GetEmulationTitle()));
    SetFrame(frame);
    m_pPanel = new CAnalAdvDevModeFormPanel(frame, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pPanel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    // The main frame's status ticks.
    Bind(EVT_EMULATION_STATE, [this](wxCommandEvent&) { OnUpdateActivationState(); });
    frame->Show(true);
    return true;
}

// Later updates are ignored: InitView loads the current setting and replaces the sheet, so running
// it again would throw away what the user has edited since.
void CAnalAdvDevModeFormView::OnUpdate(wxView*, wxObject*)
{
    if (m_bInitialised || !m_pPanel || !GetEmulationDoc())
        return;
    InitView();
}

// The order matters: load the setting, make the sheet on it, then set captions and the active
// page, which need the sheet. The modified flag is cleared last, so that nothing done during the
// set-up counts as a change by the user.
void CAnalAdvDevModeFormView::InitView()
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    m_bInitialised = true;
    // What the Device Structure page does when it opens: the kind's current
    // setting is read, or the default device is written there. The pages
    // are made on the project as loaded (the load replaces the records and
    // commands they would otherwise hold).
    if (!m_structure->LoadCurrentSetting(TRUE))
        tellFile(kCannotWrite, m_structure->CurrentSettingPath());
    // The compile step given to the page below calls SwitchDevice(true) directly instead of
    // OnActivateDevice, which goes by the button's caption. Compiling again while the device runs
    // therefore switches it on anew and does not switch it off.
    CAnalAdvDevModeSheet* sheet = m_pPanel->MakeSheet(doc, Kind());
    // The kinds whose compile switches the device on do it as Activate
    // Device does, so that the window shows what the board then emulates.
    if (Kind() != CAnalAdvDevModeDoc::KindEasy)
        if (auto* page = dynamic_cast<CAnalAdvDevModePage*>(sheet->GetPageOf(PageDeviceStructure)))
            page->SetCompileStep([this] { SwitchDevice(true); });
    if (auto* child = wxDynamicCast(GetFrame(), wxAuiMDIChildFrame))
        showFrameIcon(child, framlet::LoadBitmapResource(FrameIcon(), wxSize(16, 16)));
    IDevEmFrame* frame = devemframe::Get();
    // Done after MakeSheet, since the panel passes the caption on to the sheet only if there is
    // one. With no main frame the device counts as off: 1 is the value SwitchDevice also stores
    // after switching off.
    m_pPanel->SetActivateCaption(InitialCaption(frame ? frame->GetEmulationOff() : 1));
    m_pPanel->SetLoopCounter(2);
    sheet->ShowActivePage(doc->GetActivePage());
    OnUpdateActivationState();
    if (doc->GetEmulationTitle().IsEmpty())
        doc->SetEmulationTitle(DefaultTitle());
    if (wxWindow* window = GetFrame())
        window->SetLabel(ToWx(doc->GetEmulationTitle()));
    if (auto* child = wxDynamicCast(GetFrame(), wxAuiMDIChildFrame))
        child->Activate();
    Activate(true);
    m_pPanel->Layout();
    doc->SetModifiedFlag(FALSE);
}

// The base class closes the document first and may refuse, in which case nothing here has been
// touched and the window stays.
bool CAnalAdvDevModeFormView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    // The frame goes later than the document: its pages let go of the
    // document's objects now.
    if (deleteWindow)
        if (CAnalAdvDevModeSheet* sheet = GetSheet())
            sheet->ReleasePages();
    // The panel is a child of the frame and goes with it. Clearing the pointer makes the methods
    // that test m_pPanel return early if an event still arrives afterwards.
    if (platform::wx::CloseViewFrame(*this, deleteWindow))
        m_pPanel = nullptr;
    return true;
}

const char* CAnalAdvDevModeFormView::DefaultTitle() const
{
    return CAnalAdvDevModeDoc::kEasyTitle;
}

const char* CAnalAdvDevModeFormView::StatusText(bool active) const
{
    return active ? kStatusActive : kStatusInactive;
}

// Uses m_compiler without a test, so it may be called only after SwitchDevice's own check. A
// failure with an empty refusal means the compiler gave no reason, and the caller then shows the
// general message.
BOOL CAnalAdvDevModeFormView::CompileDevice(CString& refusal)
{
    const BOOL compiled = m_compiler->Compile(TRUE);
    refusal = m_compiler->GetRefusal();
    return compiled;
}

void CAnalAdvDevModeFormView::RefreshPages()
{
    if (CAnalAdvDevModeSheet* sheet = GetSheet())
        sheet->ApplyPages();
}

// Does not touch the modified flag; each caller clears it once it knows the result.
BOOL CAnalAdvDevModeFormView::saveCurrentSetting()
{
    const CString path = m_structure->CurrentSettingPath();
    if (m_structure->SaveStructureFile(path))
        return TRUE;
    tellFile(kCannotWrite, path);
    return FALSE;
}

// Gathers the state of the board, the main frame and the document into one SActivationInputs and
// lets ActivationState decide, so the rule itself holds no reference to the window. Runs on each
// status tick and returns quietly while any part is absent.
void CAnalAdvDevModeFormView::OnUpdateActivationState()
{
    IDevEmFrame* frame = devemframe::Get();
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!frame || !doc || !m_compiler || !m_pPanel)
        return;
    SActivationInputs in;
    in.simulation = frame->GetEmulationHardware().IsSimulationMode() != FALSE;
    in.emulationOff = frame->GetEmulationOff();
    in.activeKind = frame->GetEmulationWord();
    in.boardActive = m_compiler->IsDeviceActive() != FALSE;
    in.documentModified = doc->IsModified();
    in.settingChanged = SettingChanged(Kind()) != 0;
    m_compiler->GetClockSettings(in.programmed.enable, in.programmed.choice, in.programmed.range);
    const CAnalPrjSettings& settings = doc->GetSettings();
    // The document's three clock values go in the same order as the programmed ones read above:
    // enable, choice, range. Swapping two of them would compare unlike values.
    in.document = {static_cast<int>(settings.m_bExternalClock), settings.m_nClockChoice, settings.m_nBusSpeedCode};
    const SActivationView view = ActivationState(in);
    // No caption means that the button keeps its present text and enabled state. The label has no
    // such case: a null label hides the status line.
    if (view.caption) {
        m_pPanel->SetActivateCaption(view.caption, view.enabled);
    }
    m_pPanel->ShowStatus(view.label);
}

// The button's caption is the state: kActivateCaption means the next click switches on, any other
// text means it switches off. Changing how the caption is written, for instance its mnemonic, must
// be done through the same constant or the comparison fails.
void CAnalAdvDevModeFormView::OnActivateDevice()
{
    if (!m_pPanel)
        return;
    wxButton* button = m_pPanel->GetActivateButton();
    SwitchDevice(platform::wx::FromWx(button->GetLabel()) == kActivateCaption);
}

// Steps run from the least to the most lasting: store the pages, check, compile, switch, and only
// then update captions, file and flags. Each early return therefore skips the saving and the
// clearing of the modified flag. Switching off skips the compile.
void CAnalAdvDevModeFormView::SwitchDevice(bool on)
{
    IDevEmFrame* frame = devemframe::Get();
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!frame || !doc || !m_compiler || !m_pPanel)
        return;
    // Before the checks, so that they and the compiler see what the pages still hold.
    StorePages();
    if (!CheckBeforeActivation(on))
        return;
    wxBusyCursor wait;
    frame->SetEmulationWord(EmulationWord());
    m_compiler->SetSource(doc);
    // A step that fails leaves the device as it was and saves nothing.
    CString refusal;
    if (on && !CompileDevice(refusal)) {
        // A refused device was named by the compiler already.
        if (refusal.IsEmpty())
            AfxMessageBox(kCompileFailed, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!m_compiler->ActivateDevice(on ? TRUE : FALSE)) {
        AfxMessageBox(on ? kSwitchOnFailed : kSwitchOffFailed, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const bool simulation = frame->GetEmulationHardware().IsSimulationMode() != FALSE;
    if (on) {
        m_pPanel->SetActivateCaption(kDeactivateCaption);
        // On the board only the caption changes here when switching on; the status pane and the
        // off state are written in simulation alone. Switching off writes them in both cases.
        if (simulation) {
            frame->ShowEmulationStatus(StatusText(true));
            frame->SetEmulationOff(0);
        }
    } else {
        m_pPanel->SetActivateCaption(kActivateCaption);
        frame->ShowEmulationStatus(StatusText(false));
        frame->SetEmulationOff(1);
    }
    // What the board now emulates is the kind's current setting.
    saveCurrentSetting();
    // The device, the saved setting and the document now agree, so all three records of a change
    // are reset together. Leaving one set would bring back the save question or give the next
    // status tick an outdated input.
    m_nChangedSinceOpen = 0;
    doc->SetModifiedFlag(FALSE);
    SettingChanged(Kind()) = 0;
    m_pPanel->ShowStatus(nullptr);
}

// The extension and the window's kind choose the route. Emulation and scan imports share the tail
// after the switch, which names the project after the path, marks it modified and refreshes the
// pages. A script returns from its own case, because its title comes from the compile and not from
// the path.
BOOL CAnalAdvDevModeFormView::ImportFile(const CString& path)
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc)
        return FALSE;
    const CString title = ImportTitleOf(path);
    switch (devemcmds::ImportKindOf(path, Kind())) {
    case EImport::Emulation:
        if (!m_structure->LoadStructureFile(path)) {
            tellFile(kCannotRead, path);
            return FALSE;
        }
        break;
    case EImport::Scan:
        ImportScanFile(path);
        break;
    case EImport::Script: {
        // Compiled before the default device is set, so a script that does not compile leaves the
        // present device in place.
        if (!doc->CompileScript(path))
            return FALSE;
        // The script's device replaces the default one; the compile's title
        // stays.
        const CString kept = doc->GetEmulationTitle();
        m_structure->SetDefaultDevice();
        doc->SetEmulationTitle(kept);
        doc->ImportScript();
        doc->SetModifiedFlag(TRUE);
        RefreshPages();
        if (GetFrame())
            GetFrame()->SetLabel(ToWx(doc->GetEmulationTitle()));
        return TRUE;
    }
    case EImport::Unsupported:
        platform::ShowMessageBox(kCannotImport, "Warning", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    doc->SetEmulationTitle(title);
    if (GetFrame())
        GetFrame()->SetLabel(ToWx(title));
    doc->SetModifiedFlag(TRUE);
    RefreshPages();
    return TRUE;
}

void CAnalAdvDevModeFormView::OnImport()
{
    CMorvenalFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, devemcmds::ImportFilter(Kind()), m_pPanel);
    dialog.SetTitle(kImportTitle);
    if (dialog.DoModal() != IDOK)
        return;
    // The full chosen path is opened, whatever the working folder.
    ImportFile(dialog.GetPathName());
}

// Reads the scan, lets the user pick an address, then puts that device in place of the document's
// first one. The project is changed only after a device has been found, so a cancelled dialog or
// an unreadable scan leaves it as it was.
BOOL CAnalAdvDevModeFormView::ImportScanFile(const CString& path)
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc)
        return FALSE;
    CUSBDevScanner scanner;
    if (CUSBDeviceViewDoc::ReadScanFile(path.c_str(), scanner) != CUSBDeviceViewDoc::ReadResult::Ok)
        return FALSE;
    // -1 marks that nothing was chosen and is kept apart from address 0, which is valid here. It
    // must be tested before the cast, which would turn -1 into 255.
    int address = -1;
    {
        CImportFromDeviceDlg dialog(m_pPanel, scanner);
        if (dialog.ShowModal() == wxID_OK)
            address = dialog.GetChosenAddress();
    }
    CUSBDev* chosen = address < 0 ? nullptr : scanner.FindDevice(static_cast<BYTE>(address));
    if (!chosen)
        return FALSE;
    // Replaces the present device without a question. The default tree is then built again for the
    // scanned speed, and the copy overwrites its first device, so the tree must exist before the
    // assignment.
    SetDefaultDevice(FALSE);
    // Speed codes 0 to 2 are passed on as they are; a higher one falls back to 1. A scanned code
    // of 3 thus builds the tree with 1, although the copied device brings its own data.
    m_structure->BuildDefaultTree(chosen->GetDeviceSpeed() > 2 ? 1 : chosen->GetDeviceSpeed());
    *doc->GetFirstDevice() = *chosen;
    m_structure->UpdateDescriptorCounts();
    // The pages let go of the descriptors the copy replaced.
    RefreshPages();
    AfxMessageBox(kScanImportNote, MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

void CAnalAdvDevModeFormView::OnImportScanFile()
{
    CMorvenalFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kScanFilter, m_pPanel);
    if (dialog.DoModal() != IDOK)
        return;
    ImportScanFile(dialog.GetPathName());
    RefreshPages();
}

// The pages are stored first, so the export holds the latest edits. The modified flag is read
// after that and put back after saving, so changes that storing brought in still count as unsaved
// for the current setting.
void CAnalAdvDevModeFormView::OnExport()
{
    CMorvenalFileDialog dialog(FALSE, DevEmKindOf(Kind()).extension, "New", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               devemcmds::ExportFilter(Kind()), m_pPanel);
    dialog.SetTitle(kExportTitle);
    if (dialog.DoModal() != IDOK)
        return;
    StorePages();
    const CString path = devemcmds::ExportPathOf(dialog.GetPathName(), Kind());
    // A copy elsewhere: the project stays as changed as it was.
    const bool modified = GetDocument()->IsModified();
    if (!m_structure->SaveStructureFile(path))
        tellFile(kCannotWrite, path);
    GetDocument()->Modify(modified);
}

// Any answer but OK is returned before the device is touched. Importing passes FALSE, because
// there the replacement is part of a step the user has already chosen.
int CAnalAdvDevModeFormView::SetDefaultDevice(BOOL ask)
{
    if (ask) {
        const int answer = AfxMessageBox(kDefaultDeviceQuestion, MB_OKCANCEL);
        if (answer != IDOK)
            return answer;
    }
    m_structure->SetDefaultDevice();
    RefreshPages();
    // The title is read again from the document, since setting the default device can change it.
    if (CAnalAdvDevModeDoc* doc = GetEmulationDoc(); doc && GetFrame())
        GetFrame()->SetLabel(ToWx(doc->GetEmulationTitle()));
    return IDOK;
}

void CAnalAdvDevModeFormView::OnDefaultDevice()
{
    if (CAnalAdvDevModeDoc* doc = GetEmulationDoc())
        doc->SetEmulationTitle(DefaultTitle());
    SetDefaultDevice(TRUE);
}

void CAnalAdvDevModeFormView::OnCommandEasyMode()
{
    if (CAnalAdvDevModeDoc* doc = GetEmulationDoc())
        doc->SetEmulationTitle(CAnalAdvDevModeDoc::kEasyTitle);
    RefreshPages();
}

// Closes the window for every answer but Cancel or a failed save, including the case where nothing
// was asked. With No the changes are dropped: the flag is cleared without writing, which also
// keeps the document from asking again as the frame closes.
int CAnalAdvDevModeFormView::SaveAsCurrentSetting()
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc)
        return 0;
    int answer = 0;
    if (doc->IsModified()) {
        answer = AfxMessageBox(kSaveCurrentQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return answer;
        // A project that could not be kept stays open.
        if (answer == IDYES && !saveCurrentSetting())
            return IDCANCEL;
        doc->SetModifiedFlag(FALSE);
    }
    // The window goes once the button's click is over.
    if (wxWindow* frame = GetFrame())
        frame->CallAfter([frame] { frame->Close(); });
    return answer;
}

// Stores the pages, asks once if anything changed, saves if wanted, then leaves the closing to
// SaveAsCurrentSetting. The flag is already clear by then, so no second question follows.
void CAnalAdvDevModeFormView::OnCloseButton()
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc)
        return;
    StorePages();
    // Folds the document's flag into the one that lasts: once 1 it stays 1 until SwitchDevice
    // resets it. If the user cancels the question, the next click on Close asks again even if the
    // document's own flag was cleared meanwhile.
    m_nChangedSinceOpen = (m_nChangedSinceOpen || doc->IsModified()) ? 1 : 0;
    doc->SetModifiedFlag(m_nChangedSinceOpen ? TRUE : FALSE);
    if (CAnalAdvDevModeSheet* sheet = GetSheet())
        doc->SetActivePage(sheet->GetActivePageIndex());
    int answer = 0;
    if (m_nChangedSinceOpen)
        answer = platform::ShowMessageBox(CDevEmChildFrame::kSaveDefaultQuestion, "Save",
                                          MB_YESNOCANCEL | MB_ICONQUESTION);
    const SCloseOutcome outcome = CloseOutcome(answer);
    if (!outcome.close)
        return;
    doc->SetModifiedFlag(FALSE);
    if (outcome.save) {
        // A project that could not be kept stays open and modified.
        if (!saveCurrentSetting()) {
            doc->SetModifiedFlag(TRUE);
            return;
        }
        // Outlives this window, being kept per kind: the status tick passes it to ActivationState
        // as settingChanged, and a successful SwitchDevice sets it back to 0.
        SettingChanged(Kind()) = m_nChangedSinceOpen;
    }
    m_nCloseAnswer = answer;
    SaveAsCurrentSetting();
}

// For derived windows that show the counter; needs the panel, so it does nothing before OnCreate.
// Calling it twice would bind the handlers twice.
void CAnalAdvDevModeFormView::bindLoopCounter()
{
    if (!m_pPanel)
        return;
    wxTextCtrl* counter = m_pPanel->GetLoopCounter();
    counter->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnLoopCounterChange(); });
    counter->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        // Skipped so that the text control still does its own focus handling.
        e.Skip();
        OnLoopCounterKillFocus();
    });
}

void CAnalAdvDevModeFormView::OnLoopCounterChange()
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc || !m_pPanel)
        return;
    unsigned long value = 0;
    // Text that is no number, such as an empty field during typing, leaves the stored count alone.
    // The upper bound matters where unsigned long has 64 bits: 4294967296 parses there but would
    // become 0 in a DWORD. Values out of range for the counter are stored as typed and corrected
    // when the focus leaves.
    if (m_pPanel->GetLoopCounter()->GetValue().ToULong(&value) && value <= 0xFFFFFFFFul)
        doc->GetSettings().m_dwLoopCounter = static_cast<DWORD>(value);
    doc->SetModifiedFlag(TRUE);
}

void CAnalAdvDevModeFormView::OnLoopCounterKillFocus()
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc || !m_pPanel)
        return;
    const devemcmds::SLoopCheck check =
        devemcmds::CheckLoopCounter(CString(platform::wx::FromWx(m_pPanel->GetLoopCounter()->GetValue())));
    if (!check.replaced)
        return;
    // The settings are written separately because SetLoopCounter sends no text event, so
    // OnLoopCounterChange does not run. Typing 1 and leaving stores 1 first, then the replacement
    // value.
    m_pPanel->SetLoopCounter(check.value);
    doc->GetSettings().m_dwLoopCounter = static_cast<DWORD>(check.value);
    // Told once the focus has moved on.
    m_pPanel->CallAfter([] { AfxMessageBox(devemcmds::LoopCounterMessage().c_str(), MB_OK | MB_ICONEXCLAMATION); });
}

// --- the controls ------------------------------------------------------------------------------

CAnalAdvDevModeFormPanel::CAnalAdvDevModeFormPanel(wxWindow* parent, CAnalAdvDevModeFormView* view)
    : wxPanel(parent, wxID_ANY), m_pView(view)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pSheetSizer = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pSheetSizer, 1, wxEXPAND | wxALL, 5);

    // The host exerciser's controls of the kinds that run a host program;
    // the easy kind hides them.
    auto* loop = new wxStaticBoxSizer(wxHORIZONTAL, this, "Loop Counter");
    loop->GetStaticBox()->SetId(wxIdOf(ID_LOOP_GROUP));
    m_pLoopGroup = loop;
    loop->Add(new wxRadioButton(loop->GetStaticBox(), wxIdOf(ID_LOOP_INFINITE), "Infinite", wxDefaultPosition, wxDefaultSize,
                                wxRB_GROUP),
              0, wxALL, 3);
    loop->Add(new wxRadioButton(loop->GetStaticBox(), wxIdOf(ID_LOOP_NUMBER), "Number"), 0, wxALL, 3);
    loop->Add(new wxStaticText(loop->GetStaticBox(), wxIdOf(ID_LOOP_LABEL), "Loop Number:"), 0, wxALL, 3);
    // Starts disabled; ShowRunControls enables it for the advanced kind or when the number option
    // is chosen.
    m_pLoopCounter = new wxTextCtrl(loop->GetStaticBox(), wxIdOf(ID_LOOP_COUNTER), "0");
    m_pLoopCounter->Disable();
    loop->Add(m_pLoopCounter, 0, wxALL, 3);
    top->Add(loop, 0, wxLEFT | wxRIGHT, 5);
    top->Hide(loop, true);
    auto* host = new wxStaticBoxSizer(wxVERTICAL, this, "Host Exerciser");
    host->GetStaticBox()->SetId(wxIdOf(ID_HOST_GROUP));
    host->Add(new wxCheckBox(host->GetStaticBox(), wxIdOf(ID_SOF_KEEP_ALIVE),
                             "Generate SOFs/KeepAlives in end of exerciser program"),
              0, wxALL, 3);
    top->Add(host, 0, wxLEFT | wxRIGHT, 5);
    top->Hide(host, true);

    m_pStatus = new wxStaticText(this, wxIdOf(ID_STATUS), "");
    m_pStatus->SetForegroundColour(wxColour(0x00, 0x00, 0xFF));
    m_pStatus->Hide();
    top->Add(m_pStatus, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, const char*> row[] = {
        {ID_DEFAULT_DEVICE, "De&fault Device"}, {ID_IMPORT, "&Import"},       {ID_IMPORT_SDV, "Import from SDV"},
        {ID_EXPORT, "&Export"},                 {ID_REQUEST_BUS, "Request Bus"}, {ID_DROP_BUS, "Drop Bus"},
        {ID_ACTIVATE, kActivateCaption},        {ID_CLOSE, "&Close"},
    };
    // One loop makes the whole row, so every button exists in every kind. The hidden ones can
    // still be found with GetButton and shown by a window that needs them.
    for (const auto& [id, label] : row) {
        auto* button = new wxButton(this, wxIdOf(id), label);
        buttons->Add(button, 0, wxALL, 4);
        if (id == ID_IMPORT_SDV || id == ID_REQUEST_BUS || id == ID_DROP_BUS)
            button->Hide();
        if (id == ID_ACTIVATE)
            m_pActivate = button;
    }
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(top);

    // Each binding converts the number with the same wxIdOf as the button's creation; with the
    // plain number, an id that the conversion changes would not match and the click would go
    // nowhere.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnDefaultDevice(); }, wxIdOf(ID_DEFAULT_DEVICE));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnImport(); }, wxIdOf(ID_IMPORT));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnImportScanFile(); }, wxIdOf(ID_IMPORT_SDV));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnExport(); }, wxIdOf(ID_EXPORT));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnActivateDevice(); }, wxIdOf(ID_ACTIVATE));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnCloseButton(); }, wxIdOf(ID_CLOSE));
    // The Device Structure page's Close button (its other buttons share the
    // window's numbers).
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_pView->OnCloseButton(); }, CAnalAdvDevModePage::ID_CLOSE);
}

// The old sheet is taken out of the sizer before it is destroyed, so the sizer holds no item for a
// window that is going. Pointers to the former sheet or its pages are invalid after this call.
CAnalAdvDevModeSheet* CAnalAdvDevModeFormPanel::MakeSheet(CAnalAdvDevModeDoc* doc, int kind)
{
    if (m_pSheet) {
        m_pSheetSizer->Detach(m_pSheet);
        m_pSheet->Destroy();
    }
    m_pSheet = new CAnalAdvDevModeSheet(this, doc, kind);
    m_pSheetSizer->Add(m_pSheet, 1, wxEXPAND);
    Layout();
    return m_pSheet;
}

// Window button and sheet get the same text and state in one call; setting the button alone would
// let the pages show the opposite action.
void CAnalAdvDevModeFormPanel::SetActivateCaption(const char* caption, bool enabled)
{
    m_pActivate->SetLabel(caption);
    m_pActivate->Enable(enabled);
    if (m_pSheet)
        m_pSheet->ShowActivationCaption(caption, enabled);
}

// Null when the number belongs to no control or to one that is not a button.
wxButton* CAnalAdvDevModeFormPanel::GetButton(int id) const
{
    return dynamic_cast<wxButton*>(FindWindow(wxIdOf(id)));
}

void CAnalAdvDevModeFormPanel::ShowStatus(const char* text)
{
    const bool show = text != nullptr;
    // Nothing to do if the label is already hidden, or already shows this text. The status tick
    // comes here each time, and without this test every tick would lay the panel out again.
    if (show == m_pStatus->IsShown() && (!show || m_pStatus->GetLabel() == text))
        return;
    if (show)
        m_pStatus->SetLabel(text);
    m_pStatus->Show(show);
    Layout();
}

// ChangeValue sends no text event, unlike SetValue, so filling the field does not mark the project
// as modified.
void CAnalAdvDevModeFormPanel::SetLoopCounter(int value)
{
    m_pLoopCounter->ChangeValue(wxString::Format("%d", value));
}

// The recursive Show makes every control of the group visible, so the single ones are hidden after
// it. Advanced: both options hidden, label shown, field enabled. Otherwise: options shown, label
// hidden, and the field enabled only with loopNumber.
void CAnalAdvDevModeFormPanel::ShowRunControls(int kind, bool show, bool loopNumber)
{
    wxSizer* top = GetSizer();
    top->Show(m_pLoopGroup, show, true);
    if (show) {
        const bool advanced = kind == CAnalAdvDevModeDoc::KindAdvanced;
        for (int id : {ID_LOOP_INFINITE, ID_LOOP_NUMBER})
            if (wxWindow* w = FindWindow(wxIdOf(id)))
                w->Show(!advanced);
        if (wxWindow* w = FindWindow(wxIdOf(ID_LOOP_LABEL)))
            w->Show(advanced);
        m_pLoopCounter->Enable(advanced || loopNumber);
    }
    // The host exerciser's controls stay hidden whatever the arguments are.
    for (int id : {ID_SOF_KEEP_ALIVE, ID_HOST_GROUP})
        if (wxWindow* w = FindWindow(wxIdOf(id)))
            w->Hide();
    Layout();
}
