// The two bit-width dialogs of a program packet at full or low speed:
// "Bit Width" (a slider per bit of one field, from the editor's Bit Width
// command) and "Bit width" (four option buttons per bit, from the
// builder's Bit Width command). Both edit a copy and write it back on OK.
#pragma once

#include "app/exerciser/ExrDialogRules.h"
#include "app/model/USBPacket.h"

#include <array>
#include <vector>
#include <wx/dialog.h>

class wxChoice;
class wxRadioButton;
class wxSlider;
class wxStaticText;

class CBitWidthDlg : public wxDialog
{
public:
    static constexpr const char* kCaption = "Bit Width";
    static constexpr int kFieldListId = 1007;
    static constexpr int kAllBitsId = 2733;
    static constexpr int kFirstLabelId = 2748;
    // The ids of the bit sliders 0 to 15.
    static int SliderId(int bit) { return bit == 0 ? 2732 : bit == 1 ? 1006 : 2732 + bit; }

    explicit CBitWidthDlg(wxWindow* parent);
    // The packet edited (nullptr: an empty dialog).
    void SetPacket(CUSBPacket* packet) { m_pPacket = packet; }

    bool TransferDataToWindow() override;
    void ShowField(int entry);
    const CUSBPacket& GetWorkingCopy() const { return m_copy; }
    wxSlider* GetSlider(int bit) const { return m_sliders[bit]; }
    wxSlider* GetAllBits() const { return m_allBits; }
    wxChoice* GetFieldList() const { return m_fieldList; }

private:
    void onBitSlider(int bit);
    void onAllBits();
    const exrdialogs::SBitField* currentField() const;

    CUSBPacket* m_pPacket = nullptr;
    CUSBPacket m_copy;
    bool m_bEditable = false;
    std::vector<exrdialogs::SBitField> m_fields;
    wxSlider* m_allBits = nullptr;
    wxChoice* m_fieldList = nullptr;
    std::array<wxStaticText*, 16> m_labels{};
    std::array<wxSlider*, 16> m_sliders{};
};

class CBitWidthFieldDlg : public wxDialog
{
public:
    static constexpr const char* kCaption = "Bit width";
    static constexpr int kFieldListId = 1007;
    static constexpr int kKindId = 1273;
    // The id of the option button of a row (0 to 15) and column (code 0 to 3).
    static int ButtonId(int row, int column);

    explicit CBitWidthFieldDlg(wxWindow* parent);
    void SetPacket(CUSBPacket* packet) { m_pPacket = packet; }

    bool TransferDataToWindow() override;
    void ShowField(int entry);
    const CUSBPacket& GetWorkingCopy() const { return m_copy; }
    wxChoice* GetFieldList() const { return m_fieldList; }
    wxRadioButton* GetButton(int row, int column) const { return m_buttons[row][column]; }

private:
    void onButton(int row, int column);

    CUSBPacket* m_pPacket = nullptr;
    CUSBPacket m_copy;
    std::vector<exrdialogs::SBitField> m_fields;
    wxChoice* m_fieldList = nullptr;
    wxStaticText* m_kind = nullptr;
    std::array<wxStaticText*, 16> m_labels{};
    std::array<std::array<wxRadioButton*, 4>, 16> m_buttons{};
};
