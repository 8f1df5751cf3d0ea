#include "app/exerciser/ExrProgramRows.h"

#include "app/capture/TransferList.h"
#include "app/model/USBTransfer.h"

#include <algorithm>

namespace exreditor {

void CProgramRows::Count(CTransferList& list, const CDisplaySettings* settings)
{
    const int count = list.GetCount();
    m_starts.assign(static_cast<size_t>(count) + 1, 0);
    int total = 0;
    for (int t = 0; t < count; ++t) {
        m_starts[static_cast<size_t>(t)] = total;
        if (CUSBTransfer* transfer = list.GetAt(t))
            total += std::max(transfer->GetRowCount(settings, nullptr), 0);
    }
    m_starts[static_cast<size_t>(count)] = total;
    m_valid = true;
}

bool CProgramRows::IsValid(const CTransferList& list) const
{
    return m_valid && TransferCount() == list.GetCount();
}

void CProgramRows::EnsureCounted(CTransferList& list, const CDisplaySettings* settings)
{
    if (!IsValid(list))
        Count(list, settings);
}

int CProgramRows::RowsBefore(int transfer) const
{
    if (m_starts.empty())
        return 0;
    const int t = std::clamp(transfer, 0, TransferCount());
    return m_starts[static_cast<size_t>(t)];
}

int CProgramRows::TransferOfRow(int row, int& offset) const
{
    offset = 0;
    if (row < 0 || row >= Total())
        return -1;
    // The first transfer whose end lies beyond the row.
    const auto end = std::upper_bound(m_starts.begin() + 1, m_starts.end(), row);
    const int t = static_cast<int>(end - m_starts.begin()) - 1;
    offset = row - m_starts[static_cast<size_t>(t)];
    return t;
}

} // namespace exreditor
