// The choice of the network adapter through which Ethernet boards are
// searched, remembered in "adapter.cfg" (the file the hardware access layer
// reads): the adapter's hardware address as lower-case hexadecimal digits,
// without a line end.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

namespace devselect {

struct SAdapter
{
    CString description;     // the interface name
    CString ip;              // the first IPv4 address, dotted; "0.0.0.0" when none
    std::vector<BYTE> mac;   // the hardware address
};

// Interfaces with an Ethernet address, loopback left out, in index order.
std::vector<SAdapter> ReadHostAdapters();
// The hardware address as "%02x" digits, nothing between them.
CString AdapterAddressText(const SAdapter& adapter);

class CAdapterChoice
{
public:
    using Reader = std::function<std::vector<SAdapter>()>;
    explicit CAdapterChoice(Reader reader = ReadHostAdapters) : m_reader(std::move(reader)) {}

    // "<folder>/adapter.cfg"; an empty folder gives the installation's
    // configuration folder.
    void SetConfigFolder(const CString& folder);
    const CString& GetFilePath() const { return m_path; }

    // Reads the adapters; with one it is saved; nonzero when the user must
    // choose among several and the file names none of them.
    int IsChoiceNeeded();
    const std::vector<SAdapter>& Adapters() const { return m_adapters; }
    // Writes the address text of adapter i over the file; false when it
    // could not be written.
    bool Save(int i);

private:
    Reader m_reader;
    CString m_path;
    std::vector<SAdapter> m_adapters;
};

} // namespace devselect
