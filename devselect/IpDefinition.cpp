/*
 * Keeps the chosen boards as rows of display text and passes typed addresses to the device
 * manager, which holds the real ones. SetBoards supplies the device indexes, Fill turns them into
 * rows, and SelectRow picks the one or two boards that SetToList then edits. Ok runs SetToList for
 * the selected row and afterwards hands every row's address to the manager again, stopping at the
 * first one refused.
 */
#include "devselect/IpDefinition.h"

#include "devselect/DeviceRows.h"
#include "hal/ZEMDeviceManager.h"

#include <algorithm>

namespace devselect {

void CIpDefinition::SetBoards(const CByteArray& boards)
{
    for (INT_PTR i = 0; i < boards.GetSize(); ++i)
        m_boards.push_back(boards[i]);
}

void CIpDefinition::SetMethod(int code)
{
    if (code == 1)
        m_manual = false;
    else if (code == 0 || code == 2 || code == 4 || code == 8)
        m_manual = true;
}

// The second board is found by device id, not by position: its id is that of the first board plus
// one.
int CIpDefinition::SecondBoardOf(int board) const
{
    return m_dm.GetDeviceIndex(m_dm.GetDeviceId(board) + 1);
}

int CIpDefinition::Fill(int r)
{
    // A row that no longer exists falls back to 0, so r = 3 with two boards gives 0. An empty list
    // also gives 0, which SelectRow then finds out of range.
    if (r < 0 || r >= static_cast<int>(m_boards.size()))
        r = 0;
    m_rows.clear();
    for (BYTE board : m_boards) {
        SIpRow row;
        row.board = board;
        m_dm.GetMacAddress(static_cast<int>(board), row.device);
        row.first = AddressText(m_dm.GetIP(static_cast<int>(board)));
        if (m_dm.IsDualBoard(m_dm.GetProductId(static_cast<int>(board))))
            row.second = AddressText(m_dm.GetIP(SecondBoardOf(board)));
        else
            row.second = "Not required";
        m_rows.push_back(row);
    }
    return r;
}

void CIpDefinition::SelectRow(int r)
{
    m_selected = r;
    // Outside the rows only m_selected changes; the boards of the earlier selection stay set,
    // which is why SetToList tests m_selected itself.
    if (r < 0 || r >= static_cast<int>(m_rows.size()))
        return;
    m_first = m_rows[static_cast<size_t>(r)].board;
    if (m_dm.IsDualBoard(m_dm.GetProductId(m_first))) {
        m_dual = true;
        m_second = SecondBoardOf(m_first);
    } else {
        m_dual = false;
        m_second = -1;
    }
}

DWORD CIpDefinition::FirstAddress() const
{
    return m_first >= 0 ? m_dm.GetIP(m_first) : 0;
}

DWORD CIpDefinition::SecondAddress() const
{
    return m_dual && m_second >= 0 ? m_dm.GetIP(m_second) : 0;
}

bool CIpDefinition::IsFree(DWORD address)
{
    const int count = m_dm.GetMaxDevices();
    for (int i = 0; i < count; ++i) {
        if (m_dm.GetIP(i) != address)
            continue;
        // An address already held by either board being edited counts as free, so leaving a field
        // unchanged passes.
        if (i == m_first || i == m_second)
            return true;
        m_sink(MessageWithAddress(m_dm, "IDE_REDEFINE_IP", address));
        return false;
    }
    return true;
}

bool CIpDefinition::Apply(int board, DWORD address, bool silentOther)
{
    const DWORD result = m_dm.SetManuallyIP(board, address);
    // Only 17, 18 and 20 have a message. Any other nonzero result is silent, and silentOther
    // decides it: a 5 is accepted for SetToList, which passes false, but refused for Ok, which
    // passes true.
    const char* id = result == 17 ? "IDE_INVALID_IP"
                     : result == 18 ? "IDE_CONFLICT_IP"
                     : result == 20 ? "IDE_OUT_OF_SUBNET_IP_IN_LIST"
                                    : nullptr;
    if (id)
        m_sink(MessageWithAddress(m_dm, id, address));
    if (silentOther)
        return result == 0;
    return id == nullptr;
}

int CIpDefinition::SetToList(DWORD first, DWORD second)
{
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rows.size()))
        return 1;
    SIpRow& row = m_rows[static_cast<size_t>(m_selected)];
    if (first == second && first != 0) {
        m_sink(MessageWithAddress(m_dm, "IDE_REPEATED_IP", first));
        return 0;
    }
    int result = 1;
    // An address refused here still lets the second one be tried, whereas a refusal by Apply ends
    // the operation at once.
    if (IsFree(first)) {
        if (!Apply(m_first, first, false))
            return 0;
        row.first = AddressText(first);
    } else {
        result = 0;
    }
    if (m_dual) {
        // A refused second address fails the whole operation: OK must not
        // close with the second board left on its old address.
        if (IsFree(second)) {
            if (!Apply(m_second, second, false))
                return 0;
            row.second = AddressText(second);
        } else {
            result = 0;
        }
    }
    return result;
}

CIpDefinition::OkResult CIpDefinition::Ok(DWORD first, DWORD second)
{
    OkResult out;
    if (!m_manual) {
        out.close = true;
        return out;
    }
    if (SetToList(first, second) == 0)
        return out;
    std::vector<DWORD> seen;
    auto accept = [&](int board) {
        const DWORD address = m_dm.GetIP(board);
        if (std::find(seen.begin(), seen.end(), address) != seen.end()) {
            m_sink(MessageWithAddress(m_dm, "IDE_REDEFINE_IP", address));
            return false;
        }
        seen.push_back(address);
        return Apply(board, address, true);
    };
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const int board = m_rows[i].board;
        bool accepted = accept(board);
        if (accepted && m_dm.IsDualBoard(m_dm.GetProductId(board)))
            accepted = accept(SecondBoardOf(board));
        if (!accepted) {
            out.refillRow = static_cast<int>(i);
            return out;
        }
    }
    out.close = true;
    return out;
}

} // namespace devselect
