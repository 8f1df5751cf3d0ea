// The logic under the IP Definition dialog: the chosen Ethernet boards with
// their addresses, the check of an address the user typed for the selected
// board (and its second board when it is a dual board), and handing the
// accepted addresses to the device manager. Messages go to the sink the
// dialog gives (a message box there).
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"

#include <functional>
#include <vector>

class CZEMDeviceManager;

namespace devselect {

struct SIpRow
{
    int board = -1;        // device index
    CString device;        // MAC, twelve upper-case digits
    CString first;         // dotted address
    CString second;        // dotted address of the second board, or "Not required"
};

class CIpDefinition
{
public:
    using MessageSink = std::function<void(const CString&)>;
    CIpDefinition(CZEMDeviceManager& dm, MessageSink sink) : m_dm(dm), m_sink(std::move(sink)) {}

    void SetBoards(const CByteArray& boards);
    // 1: automatic; 0, 2, 4, 8: manual; anything else leaves the method.
    void SetMethod(int code);
    void SetManual(bool manual) { m_manual = manual; }
    bool IsManual() const { return m_manual; }
    int IsAutomatic() const { return m_manual ? 0 : 1; }

    // Rebuilds the rows; the row to select (0 when r is outside them).
    int Fill(int r);
    const std::vector<SIpRow>& Rows() const { return m_rows; }
    // The selected row changed: the boards it edits.
    void SelectRow(int r);
    int SelectedRow() const { return m_selected; }
    bool IsDual() const { return m_dual; }
    // The addresses the controls show for the selected row.
    DWORD FirstAddress() const;
    DWORD SecondAddress() const;

    // Whether no other board holds the address (message when one does).
    bool IsFree(DWORD address);
    // Applies the two addresses to the selected row: 1 when both were
    // accepted (or there is no selected row), else 0.
    int SetToList(DWORD first, DWORD second);

    struct OkResult
    {
        bool close = false;
        int refillRow = -1;  // the rejected row, to show selected
    };
    OkResult Ok(DWORD first, DWORD second);

private:
    // SetManuallyIP with the message of its refusal; true when accepted.
    bool Apply(int board, DWORD address, bool silentOther);
    int SecondBoardOf(int board) const;

    CZEMDeviceManager& m_dm;
    MessageSink m_sink;
    std::vector<BYTE> m_boards;
    std::vector<SIpRow> m_rows;
    int m_selected = -1;
    int m_first = -1;
    int m_second = -1;
    bool m_dual = true;
    bool m_manual = false;
};

} // namespace devselect
