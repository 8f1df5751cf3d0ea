// Dialog data exchange of 64-bit values shown in hexadecimal.
#include "common/AfxFunctions.h"
#include "platform/wx/DataExchange.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kValueEdit = 1001;
constexpr int kCaption = 1002;

class DdxText : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dialog = new wxDialog(nullptr, wxID_ANY, "Exchange");
        m_edit = new wxTextCtrl(m_dialog, kValueEdit);
        m_caption = new wxStaticText(m_dialog, kCaption, "Address");
    }
    // The edit and the caption are children of the dialog and go with it.
    void TearDown() override { m_dialog->Destroy(); }

    wxDialog* m_dialog = nullptr;
    wxTextCtrl* m_edit = nullptr;
    wxStaticText* m_caption = nullptr;
};

TEST_F(DdxText, ShowsAndReadsHexadecimal)
{
    // FALSE carries the value to the control; the TRUE exchange below carries the control's text
    // to the value.
    CDataExchange show(m_dialog, FALSE);
    ULONGLONG value = 0;
    DDX_Text(&show, kValueEdit, value);
    EXPECT_EQ("0", m_edit->GetValue());
    // Uses all 64 bits and every hexadecimal digit: a 32-bit conversion would lose the upper half,
    // FEDCBA98.
    value = 0xFEDCBA9876543210ull;
    DDX_Text(&show, kValueEdit, value);
    EXPECT_EQ("FEDCBA9876543210", m_edit->GetValue());

    CDataExchange read(m_dialog, TRUE);
    m_edit->ChangeValue("FF");
    DDX_Text(&read, kValueEdit, value);
    EXPECT_EQ(255u, value);
    // Lower case is read too, and sixteen digits fill the 64 bits exactly.
    m_edit->ChangeValue("ffffffffffffffff");
    DDX_Text(&read, kValueEdit, value);
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, value);
}

TEST_F(DdxText, ControlsFoundByTheirIds)
{
    CDataExchange exchange(m_dialog, FALSE);
    EXPECT_EQ(m_edit, exchange.PrepareEditCtrl(kValueEdit));
    // A control without an entry field exchanges its label.
    EXPECT_STREQ("Address", exchange.GetControlText(kCaption));
    // The bytes FC and DF are ü and ß in Latin-1 but not valid UTF-8, so the label comes out right
    // only if they are converted from the single-byte code page.
    exchange.SetControlText(kCaption, "Gr\xFC\xDF");
    EXPECT_EQ(wxString::FromUTF8("Grüß"), m_caption->GetLabel());
    // Asking for a control the dialog lacks is a program error.
    ULONGLONG value = 1;
    EXPECT_THROW(DDX_Text(&exchange, 4242, value), std::invalid_argument);
}

} // namespace
