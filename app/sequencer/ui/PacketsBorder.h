// CPacketsBorder: the packet byte editor's window. It shows exactly eight
// packet rows, one packet each, field by field: the owner keeps and
// configures the rows, the window lays them out one under the other, paints
// them, passes mouse and keys to them and owns the edit box, the drop-down
// list and the tip they use. Tab and Shift+Tab walk the fields across the
// rows; Escape is always eaten; Enter commits an open field. It also copies
// and pastes one packet through the clipboard and writes the eight packets
// as text.
#pragma once

#include "app/render/RowControls.h"
#include "app/sequencer/ui/PacketsBorderLogic.h"
#include "app/controls/ToolTip.h"
#include "app/viewer/RowEditControls.h"

#include <functional>
#include <wx/window.h>

class CCellEditor;
class CDisplaySettings;
class CPacketRowRenderer;
class CTraceRowRenderer;
class wxPrintout;

// What the window asks of its owner (the project's packet page, the
// mnemonics dialog).
class IPacketsBorderOwner
{
public:
    virtual ~IPacketsBorderOwner() = default;
    // The owner rebuilds its rows after a change of its display settings.
    virtual void ApplySettingsToRows() = 0;
};

class CPacketsBorder : public wxWindow
{
public:
    static constexpr int kWindowId = 2000;

    CPacketsBorder() = default;
    ~CPacketsBorder() override;

    // A visible, bordered child of the owner's window.
    bool Create(wxWindow* parent, wxWindowID id = kWindowId);
    // The owner's eight rows and display settings (not owned), then the
    // child controls, then the owner back-pointer.
    void SetRows(CPacketRowRenderer** rows, CDisplaySettings* settings);
    void CreateChildControls();
    void SetOwner(IPacketsBorderOwner* owner) { m_pOwner = owner; }
    // The program's viewer settings, which take the colours and formats
    // chosen here too (not owned; may be null).
    void SetViewerSettings(CDisplaySettings* settings) { m_pViewerSettings = settings; }
    // Gives each row this window, the settings and the shared controls.
    void ConnectRow(CTraceRowRenderer& row);

    // Lays the rows out and paints them at once.
    void Redraw();
    // Prints the eight rows on one page through the toolkit's printing.
    void Print();
    // Draws the printed page onto a printer's DC (the printout's page).
    void PrintPage(wxDC& dc);
    // In tests: a job that fails before or without the dialog (no
    // printer, a job that cannot start) instead of the toolkit's printer.
    std::function<packetsborder::EPrintResult(wxPrintout& printout)> m_print;
    void CopyToClipboard();
    void PasteFromClipboard();
    // Writes the text export; the platform's file exception on failure.
    void SaveAsText(const CString& path);

    CRowEditBox& GetEditBox() { return m_editBox; }
    CRowComboList& GetComboList() { return m_comboList; }
    CToolTip& GetToolTip() { return m_tip; }
    CPacketRowRenderer* GetActiveRow() const { return m_pActiveRow; }
    std::vector<CTraceRowRenderer*> Rows() const;

    // Carries out a command of the cell menu on the cell the menu was
    // opened on.
    void OnMenuCommand(int command);
    // In tests: answers the context menu instead of the user (the command
    // chosen, or -1) and the colour dialog (false: cancelled).
    std::function<int(const packetsborder::SMenuModel&)> m_chooseCommand;
    std::function<bool(unsigned& colour)> m_chooseColour;

    // Tab and Shift+Tab; FALSE when the walk left the window.
    BOOL NextField();
    BOOL PreviousField();

private:
    // The window as the rows see it.
    class CRowLink : public CRowWindow
    {
    public:
        explicit CRowLink(CPacketsBorder& window) : m_window(window) {}
        CRect GetClientRect() const override;
        void Invalidate() override { m_window.Refresh(false); }
        void CaptureMouse() override;
        void ReleaseMouse() override;
        void Post(Message) override {}
        void RelayoutRows() override { m_window.Redraw(); }
        BOOL AskUserDefinedPattern(CString& bits) override;

        // Whether the rows hold the mouse (the toolkit may take it away).
        bool m_bCaptured = false;

    private:
        CPacketsBorder& m_window;
    };

    class CTipLink : public CRowToolTip
    {
    public:
        explicit CTipLink(CToolTip& tip) : m_tip(tip) {}
        void ShowTipAt(int x, int y, const CString& text) override { m_tip.Set(CPoint(x, y), text); }

    private:
        CToolTip& m_tip;
    };

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void RefreshOwner();
    void BindCombo(CMorvenalComboBox& combo);
    // Tab past the last field: the owner's next (previous) control.
    void FocusSibling(bool forward);
    void PaintRows(wxDC& dc, const wxSize& size);
    void MeasureFont();
    void CommitEdit();
    void CloseComboBox();
    void HideEditor();
    BOOL MoveField(bool forward);
    CPacketRowRenderer* RowAt(const CPoint& point) const;

    CRowLink m_rowLink{*this};
    CToolTip m_tip;
    CTipLink m_tipLink{m_tip};
    CRowEditBox m_editBox;
    CRowComboList m_comboList;
    CPacketRowRenderer** m_pRows = nullptr;
    CDisplaySettings* m_pSettings = nullptr;
    CPacketRowRenderer* m_pActiveRow = nullptr;
    IPacketsBorderOwner* m_pOwner = nullptr;
    CDisplaySettings* m_pViewerSettings = nullptr;
    // The row cell under the last context menu.
    CCellEditor* m_pMenuCell = nullptr;
    bool m_bComboChosen = false;
};
