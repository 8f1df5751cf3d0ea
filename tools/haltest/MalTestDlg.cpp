/*
 * Builds the tester window from three tables that tie a control id to a label and to a member of
 * the model's fields or a command method. The constructor uses the tables to create and bind the
 * controls, and FromControls and ToControls walk the field and check box tables to move values.
 * Each action takes the controls into the model, runs a model method and shows the fields again.
 * Loading actions ask for a file in between, and some ask the model first whether they may go on.
 * The tables and the layout must agree, since the exchanges look up each row's control by id.
 */
#include "tools/haltest/MalTestDlg.h"

#include "tools/haltest/HexEdit.h"

#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace brenlow {

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace {

// Decides both the control that is created and the direction of the exchange: Shown is written by
// ToControls but not read back, while the other kinds are text controls that go both ways.
enum class FieldKind
{
    Shown,     // a static text
    Edit,      // a plain edit
    Hex,       // a hexadecimal field, letters as typed
    HexUpper,  // a hexadecimal field that shows capitals
};

struct SFieldRow
{
    int id;
    const char* label;
    // A pointer to member, so one loop can reach any text of the model's fields without a case for
    // each.
    std::string SMalFields::*field;
    FieldKind kind;
    // Handed to CHexEdit and used for the width of the two hexadecimal kinds; the other kinds
    // ignore it and hold 0.
    int limit;
};

// Each row needs exactly one control, placed by the constructor. A row that is not placed makes
// the lookup in ToControls return null, and that pointer is used as soon as the window opens. The
// order of rows does not affect the layout, which picks them by id.
const SFieldRow kFieldRows[] = {
    {kIdMalBoardId, "Board ID", &SMalFields::boardId, FieldKind::Shown, 0},
    {kIdMalMac, "Mac Address", &SMalFields::mac, FieldKind::Shown, 0},
    {kIdRunning, "Is Running", &SMalFields::running, FieldKind::Shown, 0},
    {kIdTriggered, "Is Trigged", &SMalFields::triggered, FieldKind::Shown, 0},
    {kIdConfigWord, "Link Width", &SMalFields::configWord, FieldKind::HexUpper, 4},
    {kIdConfigBytes, "Link Status", &SMalFields::configBytes, FieldKind::HexUpper, 16},
    {kIdBankNumbers, "Memory Bank Numbers", &SMalFields::bankNumbers, FieldKind::Shown, 0},
    {kIdBufferSize, "Buffer Size", &SMalFields::bufferSize, FieldKind::Edit, 0},
    {kIdPostTrigSize, "Post Trig Size", &SMalFields::postTrigSize, FieldKind::Edit, 0},
    {kIdStartAddress, "Start Address", &SMalFields::startAddress, FieldKind::Edit, 0},
    {kIdEndAddress, "End Address", &SMalFields::endAddress, FieldKind::Edit, 0},
    {kIdVirtexBus, "", &SMalFields::virtexBus, FieldKind::Shown, 0},
    {kIdKwtIndex, "Virtex index", &SMalFields::kwtIndex, FieldKind::Edit, 0},
    {kIdFpgaIndex, "Virtex index", &SMalFields::fpgaIndex, FieldKind::Edit, 0},
    {kIdFpgaId, "FPGA ID", &SMalFields::fpgaId, FieldKind::Hex, 4},
    {kIdAddress, "Address", &SMalFields::address, FieldKind::Hex, 2},
    {kIdSingleData, "Data", &SMalFields::data, FieldKind::Hex, 2},
    {kIdProductId, "Product ID", &SMalFields::productId, FieldKind::HexUpper, 4},
};

struct SCheckRow
{
    int id;
    const char* label;
    bool SMalFields::*flag;
};

// The same rule holds as for the field rows: both exchanges visit each row, so each needs its
// check box in the layout.
const SCheckRow kCheckRows[] = {
    {kIdCompressed, "Compressed Dump", &SMalFields::compressed},
    {kIdBypassHeader, "Bypass header?", &SMalFields::bypassHeader},
};

// The buttons that call the command layer with the fields as they stand.
struct SCommandRow
{
    int id;
    const char* label;
    void (CMalTester::*command)();
};

// Holds only methods without arguments, as Run expects. The constructor binds each row by id,
// whether its button was made from the label here or placed directly with a label of its own.
const SCommandRow kCommandRows[] = {
    {kIdStartup, "Startup Request", &CMalTester::StartupRequest},
    {kIdGetStatus, "Get Device Status", &CMalTester::GetDeviceStatus},
    {kIdGetConfig, "Get Device Config", &CMalTester::GetDeviceConfig},
    {kIdSetConfig, "Set Device Config", &CMalTester::SetDeviceConfig},
    {kIdGetMemoryConfig, "Get Memory Config", &CMalTester::GetMemoryConfig},
    {kIdSetMemory, "Set Memory Setting", &CMalTester::SetMemorySetting},
    {kIdDump, "Dump Memory", &CMalTester::DumpMemory},
    {kIdDisableVirtex, "Disable Virtex Bus", &CMalTester::DisableVirtexBus},
    {kIdGetFpgaId, "Get FPGA ID", &CMalTester::GetFpgaId},
    {kIdSetFpgaId, "Set FPGA ID", &CMalTester::SetFpgaId},
    {kIdReadSingle, "Read Single Data", &CMalTester::ReadSingleData},
    {kIdWriteSingle, "Write Single Data", &CMalTester::WriteSingleData},
    {kIdUpdateProductId, "Update Product ID", &CMalTester::UpdateProductId},
};

// Searches the dialog and its nested static boxes for the id. The cast is not checked, so T has to
// fit the control created for that id; a hexadecimal field is reached here as a wxTextCtrl.
template <typename T>
T* Control(wxWindow* dialog, int id)
{
    return static_cast<T*>(dialog->FindWindow(id));
}

} // namespace

CMalTestDlg::CMalTestDlg(wxWindow* parent, CZEMMAL& mal, const SFolders& folders)
    : wxDialog(parent, wxID_ANY, "MAL Tester Program"), m_model(mal, folders.dumpFile), m_folders(folders)
{
    auto* top = new wxStaticBoxSizer(wxVERTICAL, this, "MAL functions");
    wxWindow* box = top->GetStaticBox();
    top->Add(new wxStaticText(box, kIdMalStatus, "", wxDefaultPosition, wxSize(600, -1), wxST_NO_AUTORESIZE), 0,
             wxEXPAND | wxALL, 4);

    // A labelled field of the table.
    auto field = [](wxWindow* parent, wxSizer* sizer, int id) {
        // An id that is not in the table adds nothing and gives no sign of it, so a new field
        // needs both its row and its place in the layout.
        for (const SFieldRow& row : kFieldRows) {
            if (row.id != id)
                continue;
            // Tests the first character: an empty label, as for the Virtex bus text, adds no
            // static text and no gap.
            if (*row.label)
                sizer->Add(new wxStaticText(parent, wxID_STATIC, row.label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
            wxWindow* control = nullptr;
            switch (row.kind) {
            case FieldKind::Shown:
                control = new wxStaticText(parent, id, "", wxDefaultPosition, wxSize(110, -1), wxST_NO_AUTORESIZE);
                break;
            case FieldKind::Edit:
                control = new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(90, -1));
                break;
            case FieldKind::Hex:
            case FieldKind::HexUpper:
                control = new CHexEdit(parent, id, row.kind == FieldKind::HexUpper, row.limit);
                // The 16 digit field gets 160 pixels; those of 4 or 2 digits get 70.
                control->SetMinSize(wxSize(row.limit > 4 ? 160 : 70, -1));
                break;
            }
            sizer->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
        }
    };
    auto button = [](wxWindow* parent, wxSizer* sizer, int id, const char* label) {
        sizer->Add(new wxButton(parent, id, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    };
    auto commandButton = [&](wxWindow* parent, wxSizer* sizer, int id) {
        for (const SCommandRow& row : kCommandRows)
            if (row.id == id)
                button(parent, sizer, id, row.label);
    };
    auto check = [](wxWindow* parent, wxSizer* sizer, int id) {
        for (const SCheckRow& row : kCheckRows)
            if (row.id == id)
                sizer->Add(new wxCheckBox(parent, id, row.label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    };
    // Lays out one row of the outer group from pairs of kind and id: 'b' is a command button, 'f'
    // a field and anything else a check box. Items appear left to right as listed, and successive
    // calls stack downwards. It always builds on `box`, so the inner groups call the helpers
    // directly with their own static box as parent.
    auto line = [&](std::initializer_list<std::pair<char, int>> items) {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        for (const auto& [kind, id] : items) {
            if (kind == 'b')
                commandButton(box, sizer, id);
            else if (kind == 'f')
                field(box, sizer, id);
            else
                check(box, sizer, id);
        }
        top->Add(sizer, 0, wxALL, 3);
    };
    line({{'b', kIdStartup}, {'f', kIdMalBoardId}, {'f', kIdMalMac}});
    line({{'b', kIdGetStatus}, {'f', kIdRunning}, {'f', kIdTriggered}});
    line({{'b', kIdGetConfig}, {'b', kIdSetConfig}, {'f', kIdConfigWord}, {'f', kIdConfigBytes}});
    line({{'b', kIdGetMemoryConfig}, {'f', kIdBankNumbers}});
    line({{'b', kIdSetMemory}, {'f', kIdBufferSize}, {'f', kIdPostTrigSize}});
    line({{'b', kIdDump}, {'f', kIdStartAddress}, {'f', kIdEndAddress}, {'c', kIdCompressed}});

    auto* fpga = new wxStaticBoxSizer(wxVERTICAL, box, " FPGA functions ");
    wxWindow* fpgaBox = fpga->GetStaticBox();
    // Nested one level deeper: this box's parent is the FPGA group's box and its buttons' parent
    // is this box in turn, so window parents match the nesting of the sizers.
    auto* qnv = new wxStaticBoxSizer(wxHORIZONTAL, fpgaBox, " QNV series ");
    wxWindow* qnvBox = qnv->GetStaticBox();
    button(qnvBox, qnv, kIdEnableVirtex1, "Enable Virtex #1 ");
    button(qnvBox, qnv, kIdEnableVirtex2, "Enable Virtex #2");
    // Placed with an explicit label, but its id is in the command table, so the loop below binds
    // it like the other command buttons.
    button(qnvBox, qnv, kIdDisableVirtex, "Disable Virtex Bus");
    field(qnvBox, qnv, kIdVirtexBus);
    button(qnvBox, qnv, kIdLoadQnv, "Load QNV style Fpga ...");
    fpga->Add(qnv, 0, wxEXPAND | wxALL, 3);
    auto* kwt = new wxStaticBoxSizer(wxHORIZONTAL, fpgaBox, " KWT series");
    wxWindow* kwtBox = kwt->GetStaticBox();
    button(kwtBox, kwt, kIdLoadKwt, "Load KWT style Fpga ...");
    field(kwtBox, kwt, kIdKwtIndex);
    check(kwtBox, kwt, kIdBypassHeader);
    fpga->Add(kwt, 0, wxEXPAND | wxALL, 3);
    auto* ids = new wxBoxSizer(wxHORIZONTAL);
    commandButton(fpgaBox, ids, kIdGetFpgaId);
    commandButton(fpgaBox, ids, kIdSetFpgaId);
    field(fpgaBox, ids, kIdFpgaIndex);
    field(fpgaBox, ids, kIdFpgaId);
    fpga->Add(ids, 0, wxALL, 3);
    auto* firmware = new wxBoxSizer(wxHORIZONTAL);
    button(fpgaBox, firmware, kIdLoadEzUsb, "Load Hex, EZUSB");
    button(fpgaBox, firmware, kIdLoadSpartan, "Load Spartan");
    fpga->Add(firmware, 0, wxALL, 3);
    top->Add(fpga, 0, wxEXPAND | wxALL, 3);

    auto* exerciser = new wxStaticBoxSizer(wxHORIZONTAL, box, " Exerciser ");
    wxWindow* exBox = exerciser->GetStaticBox();
    exerciser->Add(new wxStaticText(exBox, wxID_STATIC, "Hex format"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    field(exBox, exerciser, kIdAddress);
    field(exBox, exerciser, kIdSingleData);
    commandButton(exBox, exerciser, kIdReadSingle);
    commandButton(exBox, exerciser, kIdWriteSingle);
    top->Add(exerciser, 0, wxEXPAND | wxALL, 3);
    line({{'b', kIdUpdateProductId}, {'f', kIdProductId}});

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    // A way out besides Esc and the close box.
    outer->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(outer);

    // Copies the method pointer into the handler. The events rise from the nested boxes to the
    // dialog, so the depth at which a button sits does not matter.
    for (const SCommandRow& row : kCommandRows)
        Bind(wxEVT_BUTTON, [this, command = row.command](wxCommandEvent&) { Run(command); }, row.id);
    // EnableVirtex takes the number of the device, which Run cannot pass on, so the two buttons
    // repeat the exchange around the call with 1 and 2.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        FromControls();
        m_model.EnableVirtex(1);
        ToControls();
    }, kIdEnableVirtex1);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        FromControls();
        m_model.EnableVirtex(2);
        ToControls();
    }, kIdEnableVirtex2);
    Bind(wxEVT_BUTTON, &CMalTestDlg::OnLoadKwt, this, kIdLoadKwt);
    Bind(wxEVT_BUTTON, &CMalTestDlg::OnLoadQnv, this, kIdLoadQnv);
    Bind(wxEVT_BUTTON, &CMalTestDlg::OnLoadFirmware, this, kIdLoadEzUsb);
    Bind(wxEVT_BUTTON, &CMalTestDlg::OnLoadFirmware, this, kIdLoadSpartan);
    // Fills the controls from the model's initial fields, which is possible only once the whole
    // layout exists.
    ToControls();
}

// Shown rows are skipped, so results of earlier commands stay in the model and come back unchanged
// with the next ToControls.
void CMalTestDlg::FromControls()
{
    for (const SFieldRow& row : kFieldRows)
        if (row.kind != FieldKind::Shown)
            m_model.fields.*row.field = FromWx(Control<wxTextCtrl>(this, row.id)->GetValue());
    for (const SCheckRow& row : kCheckRows)
        m_model.fields.*row.flag = Control<wxCheckBox>(this, row.id)->GetValue();
}

// Writes back each row, including the inputs, so a command can correct or clear what was typed. An
// input edited since the last FromControls would be lost, which is why each handler starts with
// that call.
void CMalTestDlg::ToControls()
{
    Control<wxStaticText>(this, kIdMalStatus)->SetLabelText(ToWx(m_model.fields.status));
    for (const SFieldRow& row : kFieldRows) {
        const wxString text = ToWx(m_model.fields.*row.field);
        if (row.kind == FieldKind::Shown)
            Control<wxStaticText>(this, row.id)->SetLabelText(text);
        else
            Control<wxTextCtrl>(this, row.id)->ChangeValue(text);
    }
    for (const SCheckRow& row : kCheckRows)
        Control<wxCheckBox>(this, row.id)->SetValue(m_model.fields.*row.flag);
}

// The inner block ends the busy cursor as soon as the command returns, before the results are
// shown; its destructor restores the pointer on an exception as well.
void CMalTestDlg::Run(void (CMalTester::*command)())
{
    FromControls();
    {
        wxBusyCursor wait;
        (m_model.*command)();
    }
    ToControls();
}

// Opens in the given folder and accepts only an existing file. An empty string means that the user
// cancelled, which callers can test because a chosen path is not empty.
std::string CMalTestDlg::ChooseFile(const std::string& folder, const char* filter)
{
    wxFileDialog dialog(this, wxEmptyString, ToWx(folder), wxEmptyString, filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : std::string();
}

// The index is checked before a file is asked for, so the user does not pick one in vain; the
// check needs the typed index, hence FromControls first. A refused index or a cancelled choice
// returns without ToControls, leaving the window as it was.
void CMalTestDlg::OnLoadKwt(wxCommandEvent&)
{
    FromControls();
    if (!m_model.KwtIndexValid())
        return;
    const std::string path = ChooseFile(m_folders.fpga, "KWT style Fpga files |*.bin");
    if (path.empty())
        return;
    {
        wxBusyCursor wait;
        m_model.LoadKwt(path);
    }
    ToControls();
}

// Needs no index, so the file is asked for straight away. The fields taken before the dialog stay
// current, because it is modal and the controls cannot be edited behind it.
void CMalTestDlg::OnLoadQnv(wxCommandEvent&)
{
    FromControls();
    const std::string path = ChooseFile(m_folders.fpga, "QNV style Fpga files |*.bin");
    if (path.empty())
        return;
    {
        wxBusyCursor wait;
        m_model.LoadQnv(path);
    }
    ToControls();
}

// Serves both firmware buttons. The id of the event picks the file filter and the Firmware value
// together, so a .hex file goes with EzUsb and an .xsvf file with Spartan. FirmwareAllowed is
// asked before the file dialog, and a refusal ends the action there.
void CMalTestDlg::OnLoadFirmware(wxCommandEvent& event)
{
    FromControls();
    if (!m_model.FirmwareAllowed())
        return;
    const bool ezUsb = event.GetId() == kIdLoadEzUsb;
    const std::string path =
        ChooseFile(m_folders.firmware, ezUsb ? "Hex files |*.hex" : "Spartan files |*.xsvf");
    {
        wxBusyCursor wait;
        m_model.LoadFirmware(ezUsb ? Firmware::EzUsb : Firmware::Spartan, path);
    }
    ToControls();
}

} // namespace brenlow
