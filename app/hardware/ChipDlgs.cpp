/*
 * Builds the chip dialogs from tables of lines, each naming a control, its entry type and width,
 * with optional functions to format a value of the hardware object and to store typed input. The
 * base constructor turns the lines into controls and ties the buttons to the dialog's actions;
 * showLines then fills the controls. Typed text travels the other way, through the text event into
 * the line's setter. m_bInitialized and m_bFilling keep that handler quiet while controls are
 * built, filled or closed. The port 1 dialog overrides the button handlers instead of passing
 * actions.
 */
#include "app/hardware/ChipDlgs.h"

#include "app/controls/EscapeKey.h"
#include "app/controls/NumericEdit.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/ServiceRules.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// --- the common frame ----------------------------------------------------------------------

CChipDlgBase::CChipDlgBase(wxWindow* parent, int resource, const char* caption, CAnalyzerHardware& hw,
                           std::vector<SLine> lines, SActions actions)
    : wxDialog(parent, resource, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), m_hw(hw),
      m_lines(std::move(lines)), m_actions(std::move(actions))
{
    // Two columns: a field fills them with its label and edit, a text line with its label and a
    // spacer, so each line takes exactly one row.
    m_fields = new wxFlexGridSizer(2, wxSize(8, 4));
    // Destroy deletes a top-level window only later, when the application is idle. Clearing the
    // flag first makes the text handlers and showLines do nothing in between.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        m_bInitialized = false;
        Destroy();
    });
    // Reads the member because the parameter of the same content has been moved from.
    for (const SLine& line : m_lines) {
        if (line.type == 0)
            addLabel(line.id);
        else
            addField(line);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_fields, 0, wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_DUMP, "&Dump"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, IDC_PROGRAM, "&Program"));
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDump(); }, IDC_DUMP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnProgram(); }, IDC_PROGRAM);
    escapekey::CloseOnEscape(this);
    // Must be set before the derived constructor's body runs, or its first refresh would show
    // nothing. The base does not refresh here itself: during its constructor a virtual call cannot
    // reach a derived ShowShadows.
    m_bInitialized = true;
    Show();
}

// Adds one label and edit pair. The dialog window owns both controls as their parent; m_edits only
// keeps a pointer for lookup by id, so ids must be unique within a dialog.
CNumericEdit* CChipDlgBase::addField(const SLine& line)
{
    m_fields->Add(new wxStaticText(this, wxID_ANY, line.label), 0, wxALIGN_CENTER_VERTICAL);
    // The width follows the digit count: 8 digits give 110 pixels, 4 give 70.
    auto* edit = new CNumericEdit(this, line.id, "", wxDefaultPosition, wxSize(line.digits * 10 + 30, -1));
    edit->Initialize(line.type, line.digits);
    m_fields->Add(edit, 0, wxEXPAND);
    m_edits[line.id] = edit;
    if (line.set) {
        // The type and setter are captured as copies, so the handler does not depend on the line
        // it was made from.
        edit->Bind(wxEVT_TEXT, [this, edit, type = line.type, set = line.set](wxCommandEvent&) {
            if (m_bFilling || !m_bInitialized)
                return;
            // Runs after each change of the text, so typing two digits calls the setter twice,
            // each time with the value of the whole field. Type 4 is parsed as binary, other types
            // as hexadecimal.
            const std::string text = edit->GetValue().ToStdString();
            set(m_hw, type == 4 ? service::ParseBin(text) : service::ParseHex(text));
        });
    } else {
        edit->SetEditable(false);
    }
    return edit;
}

// The label starts empty and gets its text after the dialog is fitted, so the fixed width reserves
// the room.
wxStaticText* CChipDlgBase::addLabel(int id)
{
    auto* label = new wxStaticText(this, id, "", wxDefaultPosition, wxSize(220, -1));
    m_fields->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    m_fields->AddSpacer(1);
    m_labels[id] = label;
    return label;
}

// Finds edits only; the id of a text line gives null here, which is how SetText knows to try the
// labels.
CNumericEdit* CChipDlgBase::Field(int id) const
{
    const auto it = m_edits.find(id);
    return it == m_edits.end() ? nullptr : it->second;
}

wxStaticText* CChipDlgBase::Label(int id) const
{
    const auto it = m_labels.find(id);
    return it == m_labels.end() ? nullptr : it->second;
}

// Fills the edit with this id, or else the label; an id that has neither is ignored.
void CChipDlgBase::SetText(int id, const std::string& text)
{
    m_bFilling = true;
    if (CNumericEdit* edit = Field(id)) {
        // Replacing the text would move the caret, so a refresh leaves a field alone when its text
        // is already right.
        if (edit->GetValue() != text)
            edit->ChangeValue(text);
    } else if (wxStaticText* label = Label(id)) {
        label->SetLabel(text);
    }
    m_bFilling = false;
}

// Runs the text function of each line in table order. Lines without one are skipped and keep their
// text, since the derived dialogs fill those themselves.
void CChipDlgBase::showLines()
{
    if (!m_bInitialized)
        return;
    for (const SLine& line : m_lines)
        if (line.text)
            SetText(line.id, line.text(m_hw));
}

// The plain refresh. The port 1 and inrush dialogs override it because some of their labels need
// more than a line function provides.
void CChipDlgBase::ShowShadows()
{
    showLines();
}

// The refresh runs even without a dump action, and being virtual it includes the labels a derived
// dialog adds.
void CChipDlgBase::OnDump()
{
    if (m_actions.dump)
        m_actions.dump(m_hw);
    ShowShadows();
}

// With showAfterProgram off, as in the chip 2 and timing dialogs, the fields keep the text they
// had before the button was pressed.
void CChipDlgBase::OnProgram()
{
    if (m_actions.program)
        m_actions.program(m_hw);
    if (m_actions.showAfterProgram)
        ShowShadows();
}

namespace {

using SChipLine = CChipDlgBase::SLine;

// A field of eight hexadecimal digits showing a register of the chip.
template <class CHIP>
SChipLine hexLine(int id, const char* label, CHIP& (CAnalyzerHardware::*chipOf)(), DWORD (CHIP::*get)() const,
                  void (CHIP::*set)(DWORD) = nullptr)
{
    // Only member pointers are stored, so the chip is looked up in the hardware object at each
    // refresh and no reference to it is held.
    SChipLine line{id, label, 2, 8, [chipOf, get](CAnalyzerHardware& hw) {
                       return service::HexText(((hw.*chipOf)().*get)(), 8);
                   }, {}};
    // Without a setter line.set stays empty, and addField then makes the field read-only.
    if (set)
        line.set = [chipOf, set](CAnalyzerHardware& hw, DWORD value) { ((hw.*chipOf)().*set)(value); };
    return line;
}

// The capture-window registers an analyzer port's chip shows: trigger and
// offset address, then the post-trigger count and memory size (editable).
template <class CHIP>
std::vector<SChipLine> windowLines(CHIP& (CAnalyzerHardware::*chipOf)(), int trigger, int offset, int post, int size)
{
    // The order here is the order on screen; the port tables append their own lines below these.
    return {hexLine<CHIP>(trigger, "Trigger address", chipOf, &CHIP::GetTriggerAddress),
            hexLine<CHIP>(offset, "Offset address", chipOf, &CHIP::GetOffsetAddress),
            hexLine<CHIP>(post, "Post trigger", chipOf, &CHIP::GetPostTriggerCount, &CHIP::SetPostTriggerCount),
            hexLine<CHIP>(size, "Memory Size", chipOf, &CHIP::GetMemorySize, &CHIP::SetMemorySize)};
}

// The roll-over line of an analyzer port's chip.
template <class CHIP>
SChipLine rollOverLine(int id, CHIP& (CAnalyzerHardware::*chipOf)())
{
    // Type 0 makes a text line, so the label and digit count are unused.
    return {id, "", 0, 0,
            [chipOf](CAnalyzerHardware& hw) {
                return std::string((hw.*chipOf)().GetRollOver() ? "Roll Overed" : "Not Roll Overed");
            },
            {}};
}

// A line that shows one of the texts a service rule formats together.
template <class TEXTS>
SChipLine textLine(int id, const char* label, int type, int digits, TEXTS (*texts)(CAnalyzerHardware&),
                   std::string TEXTS::*member)
{
    // The rule formats its whole group and one member is kept, so the group is formatted again for
    // each line: the 11 lines of chip 2 or of the timing chip mean 11 calls per refresh.
    return {id, label, type, digits, [texts, member](CAnalyzerHardware& hw) { return texts(hw).*member; }, {}};
}

// Adds two editable PE fields and two text lines to the shared window lines. The last one has no
// text function, because its state comes out of the service calls.
std::vector<SChipLine> port1Lines()
{
    using Dlg = CPort1AnalyzerChipDlg;
    using Chip = CPort1AnalyzerChip;
    std::vector<SChipLine> lines = windowLines<Chip>(&CAnalyzerHardware::GetPort1Chip, Dlg::IDC_TRIGGER,
                                                     Dlg::IDC_OFFSET, Dlg::IDC_POST_TRIGGER, Dlg::IDC_MEMORY_SIZE);
    lines.push_back(hexLine<Chip>(Dlg::IDC_PE_POST_TRIGGER, "PE Post Trigger", &CAnalyzerHardware::GetPort1Chip,
                                  &Chip::GetPeFollowCount, &Chip::SetPeFollowCount));
    lines.push_back(hexLine<Chip>(Dlg::IDC_PE_MASK, "PE Mask", &CAnalyzerHardware::GetPort1Chip, &Chip::GetPeMask,
                                  &Chip::SetPeMask));
    lines.push_back(rollOverLine<Chip>(Dlg::IDC_ROLL_OVER, &CAnalyzerHardware::GetPort1Chip));
    // Whether the board triggered comes with a refresh (CPort1AnalyzerChipDlg::show).
    lines.push_back({Dlg::IDC_TRIGGERED, "", 0, 0, {}, {}});
    return lines;
}

// Without a triggered label, every line here can format itself, so this dialog manages with the
// base refresh and actions.
std::vector<SChipLine> port2Lines()
{
    using Dlg = CPort2AnalyzerChipDlg;
    using Chip = CPort2AnalyzerChip;
    std::vector<SChipLine> lines = windowLines<Chip>(&CAnalyzerHardware::GetPort2Chip, Dlg::IDC_TRIGGER,
                                                     Dlg::IDC_OFFSET, Dlg::IDC_POST_TRIGGER, Dlg::IDC_MEMORY_SIZE);
    lines.push_back(rollOverLine<Chip>(Dlg::IDC_ROLL_OVER, &CAnalyzerHardware::GetPort2Chip));
    return lines;
}

std::vector<SChipLine> chip2Lines()
{
    using Dlg = CChip2Dlg;
    std::vector<SChipLine> lines;
    // Only the first row carries the group's name: i = 0 gives "Time Regs 0", i = 1 just "1". The
    // index is captured by value because the function runs long after the loop has ended.
    for (int i = 0; i < 4; ++i)
        lines.push_back({Dlg::kTimeIds[i], wxString::Format(i == 0 ? "Time Regs %d" : "%d", i).ToStdString(), 7, 8,
                         [i](CAnalyzerHardware& hw) { return service::Chip2Texts(hw).time[i]; }, {}});
    // The ids come from a table because they are not consecutive: 1004 is followed by 1014.
    for (int i = 0; i < 6; ++i)
        lines.push_back({Dlg::kCountIds[i], wxString::Format(i == 0 ? "Count Regs %d" : "%d", i).ToStdString(), 7, 8,
                         [i](CAnalyzerHardware& hw) { return service::Chip2Texts(hw).count[i]; }, {}});
    lines.push_back(textLine(Dlg::IDC_INTERVAL, "Update Interval Reg", 7, 8, service::Chip2Texts,
                             &service::SChip2Texts::interval));
    return lines;
}

std::vector<SChipLine> inrushLines()
{
    using Dlg = CInrushCurrentChipDlg;
    // The getters return BYTE, WORD or DWORD, hence the generic parameter; the value is widened to
    // DWORD so that one formatter per entry type serves them all.
    auto shown = [](int id, const char* label, int type, int digits, auto get) {
        return SChipLine{id, label, type, digits, [type, digits, get](CAnalyzerHardware& hw) {
                             const DWORD value = (hw.GetCurrentChip().*get)();
                             return type == 4 ? service::BinText(value, digits) : service::HexText(value, digits);
                         }, {}};
    };
    // The ready labels read the board's status (CInrushCurrentChipDlg::ShowShadows).
    return {shown(Dlg::IDC_CONTROL, "Control", 4, 8, &CCurrentChip::GetMode),
            shown(Dlg::IDC_STATUS, "Status", 4, 8, &CCurrentChip::GetStatusByte),
            shown(Dlg::IDC_TRIGGER, "Trigger", 2, 4, &CCurrentChip::GetTriggerValue),
            shown(Dlg::IDC_SUSPEND, "Suspend Current", 2, 2, &CCurrentChip::GetSuspendCurrent),
            shown(Dlg::IDC_OPERATING, "Operating Current", 2, 2, &CCurrentChip::GetOperatingCurrent),
            {Dlg::IDC_INRUSH_READY, "", 0, 0, {}, {}},
            {Dlg::IDC_SUSPEND_READY, "", 0, 0, {}, {}},
            {Dlg::IDC_OPERATING_READY, "", 0, 0, {}, {}}};
}

std::vector<SChipLine> timingLines()
{
    using Dlg = CTimingAnalyzerChipDlg;
    using T = service::STimingTexts;
    // Fixes the rule to TimingTexts, so a line only has to name the member it shows.
    auto line = [](int id, const char* label, int type, int digits, std::string T::*member) {
        return textLine(id, label, type, digits, service::TimingTexts, member);
    };
    // Built apart from the rest because it is the only editable line: its setter has to be in
    // place before it is copied into the list.
    SChipLine post = line(Dlg::IDC_POST_TRIGGER, "Post Trigger:", 2, 8, &T::postTrigger);
    post.set = [](CAnalyzerHardware& hw, DWORD value) { hw.GetTimingChip().SetPostTrigger(value); };
    return {post,
            line(Dlg::IDC_TRIGGER, "Trigger Address:", 2, 8, &T::triggerAddress),
            line(Dlg::IDC_OFFSET, "Offset Address:", 2, 8, &T::offsetAddress),
            line(Dlg::IDC_F_TO_H, "F-->H Change:", 2, 8, &T::fullToHigh),
            line(Dlg::IDC_H_TO_F, "H-->F Change:", 2, 8, &T::highToFull),
            line(Dlg::IDC_CLOCK_RATIO, "Clock Ratio:", 2, 4, &T::clockRatio),
            line(Dlg::IDC_ROLLED_OVER, "Is Roll Overd:", 7, 4, &T::rolledOver),
            line(Dlg::IDC_F_TO_H_VALID, "Is Valid:", 7, 4, &T::fullToHighValid),
            line(Dlg::IDC_H_TO_F_VALID, "Is Valid:", 7, 4, &T::highToFullValid),
            line(Dlg::IDC_SPEED, "Offset Speed:", 7, 4, &T::speed),
            line(Dlg::IDC_STOPPED, "Is Stopped:", 7, 4, &T::stopped)};
}

} // namespace

// --- port 1 ----------------------------------------------------------------------------------

CPort1AnalyzerChipDlg::CPort1AnalyzerChipDlg(wxWindow* parent, CAnalyzerHardware& hw)
    : CChipDlgBase(parent, IDD, kCaption, hw, port1Lines(), {})
{
    // The first fill goes through Port1Open rather than the refresh call. It belongs in this body,
    // where the controls already exist and show does not return early.
    int triggered = 0;
    service::Port1Open(m_hw, triggered);
    show(triggered);
}

// Shared end of opening, refresh, dump and program. A state of 1 shows "Triggered" and 0 "Not
// Triggered".
void CPort1AnalyzerChipDlg::show(int triggered)
{
    if (!m_bInitialized)
        return;
    showLines();
    // A refresh that failed before the state was read leaves the label.
    if (triggered >= 0)
        SetText(IDC_TRIGGERED, triggered ? "Triggered" : "Not Triggered");
}

// The triggered state is an output of the service call, which is why no line function can supply
// it.
void CPort1AnalyzerChipDlg::ShowShadows()
{
    int triggered = 0;
    service::Port1Refresh(m_hw, triggered);
    show(triggered);
}

// Replaces the base handler, so the empty actions given to the base constructor are not used.
void CPort1AnalyzerChipDlg::OnDump()
{
    int triggered = 0;
    service::Port1Dump(m_hw, triggered);
    show(triggered);
}

// Shows the lines and the triggered state after each programming, whatever showAfterProgram says.
void CPort1AnalyzerChipDlg::OnProgram()
{
    int triggered = 0;
    service::Port1Program(m_hw, triggered);
    show(triggered);
}

// --- the other chips -------------------------------------------------------------------------

CPort2AnalyzerChipDlg::CPort2AnalyzerChipDlg(wxWindow* parent, CAnalyzerHardware& hw)
    : CChipDlgBase(parent, IDD, kCaption, hw, port2Lines(),
                   {[](CAnalyzerHardware& h) { service::Port2Dump(h); },
                    [](CAnalyzerHardware& h) { service::Port2Program(h); }, true})
{
    // The base constructor leaves the fields blank; this is their first fill.
    ShowShadows();
}

// The final false keeps Program from refreshing, so new texts appear only with a dump or another
// ShowShadows call.
CChip2Dlg::CChip2Dlg(wxWindow* parent, CAnalyzerHardware& hw)
    : CChipDlgBase(parent, IDD, kCaption, hw, chip2Lines(),
                   {[](CAnalyzerHardware& h) { service::Chip2Dump(h); },
                    [](CAnalyzerHardware& h) { service::Chip2Program(h); }, false})
{
    ShowShadows();
}

CInrushCurrentChipDlg::CInrushCurrentChipDlg(wxWindow* parent, CAnalyzerHardware& hw)
    : CChipDlgBase(parent, IDD, kCaption, hw, inrushLines(),
                   {[](CAnalyzerHardware& h) { service::InrushDump(h); },
                    [](CAnalyzerHardware& h) { service::InrushProgram(h); }, true})
{
    // Called from this body, the override runs and fills the ready labels too.
    ShowShadows();
}

// Repeats the guard of showLines, because the label texts below would otherwise be fetched even
// when no controls can take them.
void CInrushCurrentChipDlg::ShowShadows()
{
    if (!m_bInitialized)
        return;
    showLines();
    // Each label reads its part of the status once.
    const service::SInrushLabels labels = service::InrushLabels(m_hw);
    SetText(IDC_INRUSH_READY, labels.inrush);
    SetText(IDC_SUSPEND_READY, labels.suspend);
    SetText(IDC_OPERATING_READY, labels.operating);
}

// As with chip 2, Program leaves the fields as they are, while Dump refreshes them.
CTimingAnalyzerChipDlg::CTimingAnalyzerChipDlg(wxWindow* parent, CAnalyzerHardware& hw)
    : CChipDlgBase(parent, IDD, kCaption, hw, timingLines(),
                   {[](CAnalyzerHardware& h) { service::TimingDump(h); },
                    [](CAnalyzerHardware& h) { service::TimingProgram(h); }, false})
{
    ShowShadows();
}
