// A trace inventory that names devices and their endpoints, as the
// inventory of a trace whose statistics are not merged yet answers: the
// merged page summary names the addresses, the endpoint lists the
// endpoints and directions.
#pragma once

#include "app/capture/TraceContentSummary.h"
#include "app/capture/TraceInventory.h"

#include <initializer_list>
#include <vector>

namespace testsupport {

struct SEndpointUse
{
    int address;
    int endpoint;
    bool in;
};

// Speeds: bit 0 high, bit 1 full, bit 2 low.
inline void FillInventory(CTraceInventory& inventory, std::initializer_list<SEndpointUse> uses, BYTE speeds = 0x02)
{
    CTraceContentSummary summary;
    std::vector<BYTE> table(4096, 0);
    for (const SEndpointUse& use : uses) {
        summary.SetAddress(use.address);
        table[static_cast<size_t>((use.address * 2 + (use.in ? 1 : 0)) * 16 + use.endpoint)] = 1;
    }
    summary.SetSpeeds(speeds);
    inventory.SetPageCount(2);
    inventory.MergePageSummary(summary);
    inventory.BuildEndpointLists(table.data());
}

} // namespace testsupport
