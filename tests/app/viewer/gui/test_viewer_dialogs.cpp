// The print-range and Cell Insert dialogs on a display: what they offer,
// what they hand back, and that Cancel changes nothing.
#include "support/WxTestSupport.h"

#include "app/viewer/CellInsertDlg.h"
#include "app/viewer/PrintSetupDlg.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imagpng.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <cstdlib>

namespace {

template <typename T>
T* child(wxWindow* parent, int id)
{
    auto* w = dynamic_cast<T*>(parent->FindWindow(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

void send(wxWindow* control, wxEventType type, int selection = 0)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(selection);
    control->GetEventHandler()->ProcessEvent(event);
}

void saveCapture(wxWindow* window, const char* name)
{
    const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR");
    if (!dir)
        return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    testsupport::PumpFor(200);
    testsupport::CaptureScreen(window->GetScreenRect()).SaveFile(wxString(dir) + "/" + name, wxBITMAP_TYPE_PNG);
}

// Ends the modal dialog that shows next with a button, after a look.
void endWith(wxDialog& dialog, int button, const std::function<void()>& look)
{
    testsupport::Stepper stepper([&] {
        if (!dialog.IsModal() || !dialog.IsShownOnScreen())
            return false;
        look();
        dialog.EndModal(button);
        return true;
    });
    dialog.ShowModal();
}

} // namespace

TEST(PrintRangeDialog, OffersTheShownKindsAndHandsBackTheChoice)
{
    using viewer::CPrintRangeDlg;
    CPrintRangeDlg dialog(nullptr, true);
    EXPECT_EQ(dialog.GetTitle(), "Print Preview Setting");
    dialog.SetObjectCount(0, 3);
    dialog.SetObjectCount(1, 50);  // packets only: transactions and above not offered
    viewer::SPrintRangeChoice start;
    start.kind = viewer::SPrintRangeChoice::SelectedSamples;  // not offered: no selection
    dialog.SetChoice(start);

    viewer::SPrintRangeChoice got;
    endWith(dialog, wxID_OK, [&] {
        auto* selected = child<wxRadioButton>(&dialog, CPrintRangeDlg::IDC_SELECTED_SAMPLES);
        EXPECT_FALSE(selected->IsEnabled());
        EXPECT_TRUE(child<wxRadioButton>(&dialog, CPrintRangeDlg::IDC_ALL_SAMPLES)->GetValue());
        auto* kinds = child<wxChoice>(&dialog, CPrintRangeDlg::IDC_FROM_KIND);
        ASSERT_EQ(kinds->GetCount(), 2u);
        EXPECT_EQ(kinds->GetString(0), "Event");
        EXPECT_EQ(kinds->GetString(1), "Packet");
        EXPECT_FALSE(kinds->IsEnabled());
        auto* numbers = child<wxRadioButton>(&dialog, CPrintRangeDlg::IDC_NUMBER_RANGE);
        numbers->SetValue(true);
        send(numbers, wxEVT_RADIOBUTTON);
        EXPECT_TRUE(kinds->IsEnabled());
        kinds->SetSelection(0);
        child<wxSpinCtrl>(&dialog, CPrintRangeDlg::IDC_FROM_NUMBER)->SetValue(2);
        child<wxSpinCtrl>(&dialog, CPrintRangeDlg::IDC_TO_NUMBER)->SetValue(40);
        child<wxCheckBox>(&dialog, CPrintRangeDlg::IDC_FIT_TO_PAGE)->SetValue(true);
        saveCapture(&dialog, "print-range.png");
        got = dialog.GetChoice();
    });
    EXPECT_EQ(got.kind, viewer::SPrintRangeChoice::NumberRange);
    EXPECT_EQ(got.startKind, 0);
    EXPECT_EQ(got.endKind, 1);
    EXPECT_EQ(got.startNumber, 2);
    EXPECT_EQ(got.endNumber, 40);
    EXPECT_TRUE(got.fitToPage);

    CPrintRangeDlg printing(nullptr, false);
    EXPECT_EQ(printing.GetTitle(), "Print Setting");
    printing.EnableSelectedSamples(true);
    printing.SetChoice(start);
    printing.TransferDataToWindow();
    EXPECT_TRUE(child<wxRadioButton>(&printing, CPrintRangeDlg::IDC_SELECTED_SAMPLES)->GetValue());
    EXPECT_EQ(printing.GetChoice().kind, viewer::SPrintRangeChoice::SelectedSamples);
}

TEST(CellInsertDialog, OkCopiesTheEditedCellsBackAndCancelDiscardsThem)
{
    using viewer::CCellInsertDlg;
    CDisplaySettings application;
    const CString firstHeader = application.GetPacketFieldCell(0)->m_strHeader;

    // Cancel: whatever was edited, the application's settings stay.
    {
        CCellInsertDlg dialog(nullptr);
        dialog.GetSettings().Copy(application);
        endWith(dialog, wxID_CANCEL, [&] {
            child<wxTextCtrl>(&dialog, CCellInsertDlg::IDC_HEADER)->SetValue("Edited");
            send(child<wxButton>(&dialog, CCellInsertDlg::IDC_EDIT), wxEVT_BUTTON);
            EXPECT_EQ(dialog.GetSettings().GetPacketFieldCell(0)->m_strHeader, CString("Edited"));
        });
    }
    EXPECT_EQ(application.GetPacketFieldCell(0)->m_strHeader, firstHeader);

    // OK: the Other Types group, the split header renamed, gap 300.
    CCellInsertDlg dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Cell Insert");
    dialog.GetSettings().Copy(application);
    endWith(dialog, wxID_OK, [&] {
        auto* list = child<wxListBox>(&dialog, CCellInsertDlg::IDC_CELLS);
        EXPECT_EQ(list->GetString(0), wxString(firstHeader.c_str()));
        auto* other = child<wxRadioButton>(&dialog, CCellInsertDlg::IDC_OTHER_TYPES);
        other->SetValue(true);
        send(other, wxEVT_RADIOBUTTON);
        ASSERT_EQ(list->GetCount(), 5u);
        EXPECT_EQ(list->GetString(4), "High Speed EOP");
        list->SetSelection(3);
        send(list, wxEVT_LISTBOX, 3);
        EXPECT_EQ(child<wxTextCtrl>(&dialog, CCellInsertDlg::IDC_HEADER)->GetValue(),
                  wxString(application.GetSplitHeaderCell()->m_strHeader.c_str()));
        child<wxTextCtrl>(&dialog, CCellInsertDlg::IDC_HEADER)->SetValue("Split No");
        child<wxTextCtrl>(&dialog, CCellInsertDlg::IDC_GAP_SIZE)->SetValue("300");
        send(child<wxButton>(&dialog, CCellInsertDlg::IDC_EDIT), wxEVT_BUTTON);
        EXPECT_EQ(list->GetString(3), "Split Header");
        saveCapture(&dialog, "cell-insert.png");
    });
    application.Copy(dialog.GetSettings());
    EXPECT_EQ(application.GetSplitHeaderCell()->m_strHeader, CString("Split No"));
    EXPECT_EQ(application.GetSplitHeaderCell()->m_nGapSize, 44);
}
