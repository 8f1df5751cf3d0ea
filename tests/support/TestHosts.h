// What the program hands the layers below its shell, as tests hand it:
// hosts that hold their own settings, data blocks and flags, so that the
// model, the trace store and the trace document run without an application
// object.
#pragma once

#include "app/model/ModelHost.h"
#include "app/render/DisplaySettings.h"
#include "app/reports/DataBlockList.h"

namespace testsupport {

// The model host for the life of the object: program-wide data blocks and
// display settings of its own, and the quiet flag with the count of
// header failures noted.
class CModelHost : public IModelHost
{
public:
    CModelHost() : m_previous(modelhost::Install(this)) {}
    ~CModelHost() { modelhost::Install(m_previous); }
    CModelHost(const CModelHost&) = delete;
    CModelHost& operator=(const CModelHost&) = delete;

    CDataBlockList* GetProgramDataBlocks() override { return &dataBlocks; }
    const CDisplaySettings& GetProgramDisplaySettings() override { return displaySettings; }
    bool IsQuiet() const override { return quiet; }
    void NoteHeaderFailure() override { ++headerFailures; }

    CDataBlockList dataBlocks;
    CDisplaySettings displaySettings;
    bool quiet = false;
    int headerFailures = 0;

private:
    IModelHost* m_previous;
};

} // namespace testsupport
