// The rows of a program as the editor's scroll bar and row refresh need
// them: the row count of every transfer kept as running totals, so that the
// total, the transfer that holds a row and the rows before a transfer are
// answered without walking the program. The totals are counted once after
// the program or its expansion changed, and reused while the view only
// scrolls.
#pragma once

#include <vector>

class CDisplaySettings;
class CTransferList;

namespace exreditor {

class CProgramRows
{
public:
    // Counts every transfer's rows under the display settings.
    void Count(CTransferList& list, const CDisplaySettings* settings);
    // The counts no longer hold (the program or its rows changed).
    void Invalidate() { m_valid = false; }
    // Whether the counts were made and still fit a list of that many
    // transfers.
    bool IsValid(const CTransferList& list) const;
    // Counts again unless the counts are valid for the list.
    void EnsureCounted(CTransferList& list, const CDisplaySettings* settings);

    int Total() const { return m_starts.empty() ? 0 : m_starts.back(); }
    int TransferCount() const { return m_starts.empty() ? 0 : static_cast<int>(m_starts.size()) - 1; }
    // Rows of the transfers before transfer t (t clamped to 0..count).
    int RowsBefore(int transfer) const;
    // The transfer that holds a row and the row's offset inside it; -1 when
    // no transfer holds it (offset 0). Transfers without rows hold none.
    int TransferOfRow(int row, int& offset) const;

private:
    // m_starts[t]: rows before transfer t; the last entry is the total.
    std::vector<int> m_starts;
    bool m_valid = false;
};

} // namespace exreditor
