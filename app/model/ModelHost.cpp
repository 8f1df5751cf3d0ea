#include "app/model/ModelHost.h"

#include <atomic>

namespace {

std::atomic<IModelHost*> g_host{nullptr};

} // namespace

namespace modelhost {

IModelHost* Get()
{
    return g_host.load();
}

IModelHost* Install(IModelHost* host)
{
    return g_host.exchange(host);
}

CDataBlockList* ProgramDataBlocks()
{
    IModelHost* host = Get();
    return host ? host->GetProgramDataBlocks() : nullptr;
}

const CDisplaySettings* ProgramDisplaySettings()
{
    IModelHost* host = Get();
    return host ? &host->GetProgramDisplaySettings() : nullptr;
}

} // namespace modelhost
