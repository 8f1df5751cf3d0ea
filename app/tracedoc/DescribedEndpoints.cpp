#include "app/tracedoc/DescribedEndpoints.h"

#include "app/capture/TraceInventory.h"
#include "app/capture/TransferList.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/Collections.h"

#include <array>

namespace {

constexpr WORD kGetDescriptorRequest = 0x8006;
constexpr BYTE kConfigurationDescriptor = 2;

// The data endpoints (1 to 15) the inventory lists, by address; false
// once all of them are described.
class CEndpointsWanted
{
public:
    explicit CEndpointsWanted(const CTraceInventory* inventory)
    {
        if (!inventory)
            return;
        for (int a = 0; a < 128; ++a) {
            if (!inventory->IsAddressPresent(a))
                continue;
            for (int e = 1; e < 16; ++e)
                if (inventory->IsEndpointPresent(a, e)) {
                    m_wanted[static_cast<size_t>(a)][static_cast<size_t>(e)] = true;
                    ++m_left;
                }
        }
        m_known = true;
    }
    void Described(const hldassign::SDescribedEndpoint& endpoint)
    {
        bool& wanted = m_wanted[endpoint.address & 0x7F][endpoint.endpoint & 0x0F];
        if (wanted) {
            wanted = false;
            --m_left;
        }
    }
    bool AllDescribed() const { return m_known && m_left == 0; }

private:
    std::array<std::array<bool, 16>, 128> m_wanted{};
    int m_left = 0;
    bool m_known = false;
};

} // namespace

std::vector<hldassign::SDescribedEndpoint> DescribedEndpointsOfTrace(CTraceEngine& engine,
                                                                     const CTraceInventory* inventory)
{
    std::vector<hldassign::SDescribedEndpoint> described;
    CEndpointsWanted wanted(inventory);
    const int pages = engine.GetPageCount();
    for (int p = 0; p < pages && !wanted.AllDescribed(); ++p) {
        CTransferList* list = engine.GetPageTransfers(p, CTraceEngine::HoldSave, FALSE);
        const int count = list ? list->GetCount() : 0;
        for (int t = 0; t < count; ++t) {
            const CUSBTransfer* transfer = list->GetAt(t);
            if (!transfer || transfer->GetType() != CUSBTransfer::TypeControl || transfer->GetEndpoint() != 0 ||
                transfer->GetSetupRequestWord() != kGetDescriptorRequest ||
                transfer->GetSetupDescriptorType() != kConfigurationDescriptor)
                continue;
            CByteArray stage;
            transfer->GetControlDataStage(stage);
            const std::vector<hldassign::SDescribedEndpoint> endpoints = hldassign::EndpointsOfConfiguration(
                transfer->GetDeviceAddress(), stage.GetData(), static_cast<size_t>(stage.GetSize()));
            for (const hldassign::SDescribedEndpoint& endpoint : endpoints) {
                wanted.Described(endpoint);
                described.push_back(endpoint);
            }
        }
        engine.ReleasePage(p, CTraceEngine::HoldSave);
    }
    return described;
}
