// A row of the tests that edits two fields of a transfer in place, the way
// the program editor's rows do: a click or a field walk opens the window's
// edit box over the field with its value, the commit writes the typed text
// back. Field 0 is the transfer's byte count (digits only: other text is
// refused and leaves the transfer as it was), field 1 its name. Fields can
// be made read-only (skipped by the walk), and the drop-down hooks only
// note how they were called.
#pragma once

#include "app/model/USBTransfer.h"
#include "app/render/RowControls.h"
#include "app/render/TraceRowRenderer.h"

#include <string>
#include <vector>
#include <wx/dc.h>

namespace testsupport {

class CEditableTestRow : public CTraceRowRenderer
{
public:
    static constexpr int kFields = 2;
    static constexpr int kHeight = 30;
    static constexpr int kFieldLeft = 60;
    static constexpr int kFieldWidth = 100;
    static constexpr int kFieldStep = 120;

    CEditableTestRow(CUSBTransfer* transfer, int index, int page = 0) : m_pItem(transfer)
    {
        SetRecordIndex(index);
        SetPage(page);
    }

    // --- what a row defines -----------------------------------------------------------
    int GetRowLevel(CTraceRowRenderer*& renderer) override
    {
        renderer = this;
        return LevelTransfer;
    }
    void SetRowExpanded(BOOL) override {}
    int GetRowsHeight(int& lines, const CDisplaySettings*) override
    {
        lines = 1;
        return kHeight;
    }
    int GetItemCount() override { return 1; }
    int Layout(int x, int y, BOOL = FALSE) override
    {
        m_ptOrigin = CPoint(x, y);
        m_rcRow = CRect(x, y, x + kFieldLeft + kFields * kFieldStep, y + kHeight);
        return kHeight;
    }
    CUSBTransfer* GetTransfer() const override { return m_pItem; }

    CRect FieldRect(int i) const
    {
        const int left = m_rcRow.left + kFieldLeft + i * kFieldStep;
        return CRect(left, m_rcRow.top + 4, left + kFieldWidth, m_rcRow.bottom - 4);
    }
    CPoint FieldCentre(int i) const
    {
        const CRect r = FieldRect(i);
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    int FieldAt(int x, int y) const
    {
        for (int i = 0; i < kFields; ++i)
            if (FieldRect(i).PtInRect(CPoint(x, y)))
                return i;
        return -1;
    }
    std::string Value(int i) const
    {
        if (!m_pItem)
            return std::string();
        return i == 0 ? std::to_string(m_pItem->GetBytesTransferred()) : m_pItem->GetDefaultName().str();
    }

    // --- editing ------------------------------------------------------------------------
    BOOL EditFirstCell() override
    {
        for (int i = 0; i < kFields; ++i)
            if (open(i))
                return TRUE;
        return FALSE;
    }
    BOOL EditLastCell() override
    {
        for (int i = kFields - 1; i >= 0; --i)
            if (open(i))
                return TRUE;
        return FALSE;
    }
    BOOL EditNextCell(int x, int y) override
    {
        const int at = FieldAt(x, y);
        if (at < 0)
            return FALSE;
        for (int i = at + 1; i < kFields; ++i)
            if (open(i))
                return TRUE;
        return FALSE;
    }
    BOOL EditPreviousCell(int x, int y) override
    {
        const int at = FieldAt(x, y);
        for (int i = at - 1; i >= 0; --i)
            if (open(i))
                return TRUE;
        return FALSE;
    }
    void BeginCellEdit(UINT, int x, int y) override { open(FieldAt(x, y)); }
    void EndCellEdit(int x, int y) override
    {
        ++m_nCommits;
        const int at = FieldAt(x, y);
        CRowEditControl* edit = GetEditControl();
        if (at < 0 || !edit)
            return;
        const std::string text = edit->GetText(0).str();
        edit->Hide();
        if (!m_pItem)
            return;
        if (at == 1) {
            m_pItem->SetDefaultName(CString(text.c_str()));
            return;
        }
        if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
            return;
        m_pItem->SetBytesTransferred(std::stoi(text));
    }
    int OnSelectCommand(int mode) override
    {
        m_choices.push_back(mode);
        return 1;
    }
    void OnComboClosed() override { ++m_nComboClosed; }
    BOOL IsModified() const override { return m_bModified; }
    void Reset() override { ++m_nResets; }
    void RebuildFromTransfer(CUSBTransfer* transfer) override
    {
        ++m_nRebuilds;
        m_pRebuiltFrom = transfer;
    }

    // --- drawing (the fields framed with their values) ------------------------------------
    void Paint(wxDC& dc, const CRect* = nullptr) override
    {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        for (int i = 0; i < kFields; ++i) {
            const CRect r = FieldRect(i);
            dc.DrawRectangle(r.left, r.top, r.Width(), r.Height());
            dc.DrawText(wxString::FromUTF8(Value(i)), r.left + 3, r.top + 2);
        }
    }

    bool m_readOnly[kFields] = {false, false};
    BOOL m_bModified = FALSE;
    int m_nCommits = 0;
    int m_nComboClosed = 0;
    int m_nResets = 0;
    int m_nRebuilds = 0;
    CUSBTransfer* m_pRebuiltFrom = nullptr;
    std::vector<int> m_choices;
    // The field the edit box was opened over last (-1: none yet).
    int m_nOpened = -1;

private:
    BOOL open(int i)
    {
        CRowEditControl* edit = GetEditControl();
        if (i < 0 || i >= kFields || m_readOnly[i] || !edit)
            return FALSE;
        edit->Place(FieldRect(i));
        edit->SetText(CString(Value(i).c_str()));
        edit->Initialize(0, i == 0 ? 0 : 7, -1);
        edit->ShowAndFocus();
        m_nOpened = i;
        return TRUE;
    }

    CUSBTransfer* m_pItem = nullptr;
};

} // namespace testsupport
