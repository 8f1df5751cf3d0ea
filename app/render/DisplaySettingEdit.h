// CDisplaySettingEdit: what the "Display Setting" dialog does to its copy of
// the display settings, without any window: the cell groups and their list
// items, the data-format choices of the chosen cell, the edits of a cell,
// the colours and font, and the checks of OK. The dialog shows this state
// and forwards its controls' changes here.
#pragma once

#include "app/model/DisplaySettings.h"

#include <vector>

class CDisplaySettingEdit
{
public:
    // The cell groups in the order of the dialog's radio buttons.
    enum Group
    {
        PacketFields = 0,
        PacketTypes,
        EventTypes,
        TransactionTypes,
        SplitTypes,
        TransferFields,
        OtherFields,
        GroupCount
    };

    struct Item
    {
        CString text;
        int data = 0;  // the cell's index in its group, or its field id
    };
    struct FormatChoice
    {
        const char* text;
        int format;
    };

    CDisplaySettingEdit();

    // Takes a copy of the caller's settings and reads the exchanged values
    // from it; shows the Packet Fields group.
    void Load(const CDisplaySettings& source);
    CDisplaySettings& GetSettings() { return m_settings; }
    const CDisplaySettings& GetSettings() const { return m_settings; }

    // Fills the list with a group's cells and chooses the first one.
    void SelectGroup(int group);
    int GetGroup() const { return m_nGroup; }
    const std::vector<Item>& GetItems() const { return m_items; }
    // Chooses the cell of a list item; nothing for an index out of range.
    void SelectItem(int index);
    int GetSelectedItem() const { return m_nSelected; }
    CDisplayCell* GetSelectedCell() const { return m_pCell; }
    // The caption of a cell in the list and the sample ("Speed" and "Port"
    // for the packet fields with one-letter headers).
    static CString ListText(const CDisplayCell& cell);

    // The Data Format choices for the chosen cell and whether the combo box
    // and the bytes-per-row edit take input.
    const std::vector<FormatChoice>& GetFormatChoices() const { return m_formats; }
    bool IsFormatEnabled() const { return m_bFormatEnabled; }
    bool IsBytesPerRowEnabled() const { return m_bBytesPerRowEnabled; }
    // The choice that shows the cell's format (the don't-care forms show
    // as their radix); -1 when none does.
    int GetFormatIndex() const;
    // Whether the cell's own bit ordering can be chosen: the cell has one
    // and "All Fields Bit Ordering" is off.
    bool IsCellBitOrderingEnabled() const;

    // The chosen format; except for the payload and the two time cells the
    // length follows: enough characters for the field's bits, and at least
    // the header and five.
    void SetFormat(int format);
    void SetFieldLength(int length);
    void SetCellBitOrdering(int ordering);
    // The text colour; the SOF packet type, the Keep_Alive and Reset
    // events pass it on to their transaction types.
    void SetForeground(COLORREF colour);
    void SetBackground(COLORREF colour);
    // The viewer font, with its height held within 2 and 18 pixels.
    void SetFont(const LOGFONT& font);

    // The caption of the bytes-per-row edit, which follows the "Data"
    // cell's format.
    CString GetBytesPerRowLabel() const;
    // The most bytes per data row the "Data" cell's format allows.
    int GetMaxBytesPerRow() const;

    // OK: checks the bytes per row and stores the exchanged values. On a
    // refusal answers the message, shows the Packet Fields group with the
    // "Data" cell chosen and changes nothing else; an empty text on success.
    CString Apply();

    // The values the dialog's controls exchange.
    int m_nDurationUnit = 0;
    int m_nBytesPerRow = 20;
    bool m_bBitOrderingAll = false;
    int m_nBitOrdering = -1;

private:
    void buildFormats();
    bool isDataBinary() const;

    CDisplaySettings m_settings;
    int m_nGroup = PacketFields;
    std::vector<Item> m_items;
    int m_nSelected = -1;
    CDisplayCell* m_pCell = nullptr;
    std::vector<FormatChoice> m_formats;
    bool m_bFormatEnabled = true;
    bool m_bBytesPerRowEnabled = false;
};
