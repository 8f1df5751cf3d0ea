// CCustomTransactionDlg: the pane that edits the custom transaction an easy
// capture project triggers on and captures. It draws the transaction as one
// transaction row with a packet row per packet (CustomPatternRows.h) and
// edits their cells in place with one numeric edit and one combo box, the
// combo box made again on each cell it edits. Every change lands in the
// transaction at once and the owner's modified hook runs. A right click on a
// packet's cell offers "Bookmark" and, for the PID, check, address,
// endpoint and CRC cells, the "Format" of that field.
#pragma once

#include "app/render/CustomPatternRows.h"

#include <functional>
#include <memory>
#include <wx/panel.h>

class CDataBlockList;
class CDisplaySettings;
class CUSBTransaction;
class wxComboBox;
class wxTextCtrl;

class CCustomTransactionDlg : public wxPanel
{
public:
    enum : int
    {
        ID_PANE = 992,
        ID_NUMERIC_EDIT = 1032,
        ID_COMBO = 10000,
        // The context menu's entries (the toolkit's menu ids stay below
        // 0x7FFF).
        ID_BOOKMARK = 3625,
        ID_HEX = 3626,
        ID_BIN = 3627,
        ID_DEC = 3628
    };
    static constexpr unsigned kBackground = 0xE2E2E2;

    explicit CCustomTransactionDlg(wxWindow* parent);
    ~CCustomTransactionDlg() override;

    // What the owner hands over before Init: the transaction (kept in the
    // project's settings), the data blocks payloads may refer to, the hook
    // that marks the document modified, and how a bookmark comment is asked
    // (true on OK).
    void SetTransaction(CUSBTransaction* transaction) { m_pTransaction = transaction; }
    void SetDataBlocks(CDataBlockList* blocks) { m_pBlocks = blocks; }
    void SetModifiedHook(std::function<void()> hook) { m_modified = std::move(hook); }
    void SetBookmarkAsker(std::function<bool(CString&)> ask) { m_askComment = std::move(ask); }
    // The viewer's display settings are copied (nullptr: the defaults) and
    // adjusted for the pane; the transaction gets one of the six types.
    void Init(const CDisplaySettings* viewerSettings);
    // The project's analyzer speed (3 automatic: high speed) for every
    // packet, with the speed's PID rules.
    void SetSpeed(int analyzerSpeed);
    int GetSpeed() const { return m_nSpeed; }

    CCustomTransactionRowRenderer& GetRow() { return m_row; }
    CDisplaySettings& GetDisplaySettings() { return *m_pSettings; }
    wxComboBox* GetComboBox() const { return m_pCombo; }
    wxTextCtrl* GetNumericEdit() const { return m_pEdit; }
    bool IsTypeComboMode() const { return m_bTypeCombo; }
    bool AreTipsEnabled() const { return m_bTipsEnabled; }
    // The rows laid out again and drawn.
    void Rebuild();

private:
    // What the in-place control edits.
    struct SEdit
    {
        enum Kind
        {
            None,
            OwnField,     // the transaction row's address or endpoint
            PacketField,  // a packet's field cell
            PacketName,
            PacketType,
            PacketData
        };
        Kind kind = None;
        int packet = -1;
        int field = 0;
        int format = 3;
    };

    void applyTransactionType(int code);
    void showTypeCombo();
    void beginEdit(const CPoint& point);
    void placeCombo(const CRect& rect, bool editable);
    void showCombo(bool openList);
    void placeEdit(const SPatternCell& cell, const CString& text, bool upperCase);
    void commitEdit();
    void endComboEdit(int reason);
    void chooseType();
    void choosePid(int reason);
    void chooseData(int reason);
    void openPacketTypeDialog(CUSBPacket& packet);
    int packetIndexOf(const CCustomPacketRowRenderer* row) const;
    void changed();

    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftDouble(wxMouseEvent& event);
    void onRightDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onMenu(wxCommandEvent& event);

    CUSBTransaction* m_pTransaction = nullptr;
    CDataBlockList* m_pBlocks = nullptr;
    std::unique_ptr<CDisplaySettings> m_pSettings;
    CCustomTransactionRowRenderer m_row;
    std::function<void()> m_modified;
    std::function<bool(CString&)> m_askComment;
    int m_nSpeed = 0;
    wxTextCtrl* m_pEdit = nullptr;
    wxComboBox* m_pCombo = nullptr;
    bool m_bTypeCombo = false;
    bool m_bTipsEnabled = true;
    bool m_bEnding = false;
    // Counts the combo boxes made; whether the current one's list is open.
    int m_nComboGeneration = 0;
    bool m_bListOpen = false;
    SEdit m_edit;
    // The context menu's point and the field of its cell.
    CPoint m_menuPoint;
    int m_nMenuPacket = -1;
    int m_nMenuField = -1;
    CString m_strTip;
};
