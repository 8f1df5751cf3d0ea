// What the traffic model takes from the program around it when an item was
// handed nothing of its own: the program-wide data blocks that payloads and
// patterns refer to by index, the program-wide display settings that rows
// are measured with, and whether the program is quiet (started for
// automation: a refused file signature header shows no message box and is
// noted instead).
//
// Items are pooled and made everywhere, so no creator can hand them these;
// the application object implements the interface and installs itself for
// its lifetime. Without a host (tools, tests) the model has no data blocks,
// measures rows with the built-in display defaults and is not quiet.
#pragma once

class CDataBlockList;
class CDisplaySettings;

class IModelHost
{
public:
    // The program-wide data blocks; nullptr for none.
    virtual CDataBlockList* GetProgramDataBlocks() = 0;
    // The program-wide display settings.
    virtual const CDisplaySettings& GetProgramDisplaySettings() = 0;
    // Whether no message box may be shown.
    virtual bool IsQuiet() const = 0;
    // A file signature header came short while quiet: the caller of the
    // load reports the failure in its own way.
    virtual void NoteHeaderFailure() = 0;

protected:
    ~IModelHost() = default;
};

namespace modelhost {

// The installed host, or nullptr.
IModelHost* Get();
// Installs a host (nullptr: none) and returns the one installed before.
IModelHost* Install(IModelHost* host);

// The program-wide data blocks of the host; nullptr without one.
CDataBlockList* ProgramDataBlocks();
// The program-wide display settings of the host; nullptr without one.
const CDisplaySettings* ProgramDisplaySettings();

} // namespace modelhost
