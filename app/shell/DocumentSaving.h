// Saving the active document: the filter and extension come from the
// document's class, a name is asked for when the document has none (or for
// Save As), and the document writes itself. Every document kind saves
// through this one routine. Before the document writes, the chosen path is
// tried: a folder that takes no file there is told with the system's
// reason and the document is not asked to write. A save that fails is told
// in one message naming the chosen path and the reason (what the document
// would have said on its way is held back and becomes that reason); the
// document keeps its file and its modified state: one without changes is
// not marked changed. The routine works through an interface, so it runs
// without a display; the main frame adapts the active wx document to it.
#pragma once

#include "platform/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace saving {

struct SSaveType
{
    const char* documentClass;
    const char* filter;
    const char* extension;
};

// The rows of the document classes that save through the routine.
const std::vector<SSaveType>& SaveTypes();
// The row of a document, given its class and its base classes from the
// most derived on: the first class with a row wins. The row "All (*.*)"
// without extension for a document of none of these classes.
SSaveType SaveTypeOf(const std::vector<std::string>& classChain);
// Chart documents are not saved by the routine.
bool IsNeverSaved(const std::vector<std::string>& classChain);

// The path for a chosen name: ".ext" appended when the name's extension
// (compared without regard to case) is not the document's.
std::string PathWithExtension(const std::string& chosen, const std::string& extension);

constexpr const char* kSavingInProgress = "File saving is in progress ...";

// The document the routine saves.
class ISaveDocument
{
public:
    virtual ~ISaveDocument() = default;
    virtual std::vector<std::string> ClassChain() const = 0;
    virtual std::string GetPathName() const = 0;
    virtual bool IsTrace() const = 0;
    // Trace documents: the save mode (1: the trace asks and saves itself).
    virtual void SetTraceSaveMode(int mode) = 0;
    virtual int GetTraceSaveMode() const = 0;
    // Trace documents ask for their path themselves; "" when cancelled.
    virtual std::string AskTracePath() = 0;
    // The document writes itself; false when it failed.
    virtual bool SaveTo(const std::string& path) = 0;
    // Why the last SaveTo failed, as the document would have said it; the
    // routine says it in its own message. Empty when the document says
    // nothing.
    virtual std::string FailureText() const { return {}; }
    virtual void SetPathName(const std::string& path) = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // After the save (device-emulation projects put their title back).
    virtual void AfterSave() = 0;
};

// What the routine asks of the program around it.
class ISaveHost
{
public:
    virtual ~ISaveHost() = default;
    // The file dialog in save mode; nothing when cancelled.
    virtual std::optional<std::string> AskSavePath(const std::string& filter, const std::string& extension) = 0;
    // Commits an edit in progress (the focus leaves it).
    virtual void CommitEdits() = 0;
    // Why no file can be saved at the path, in the system's words; empty
    // when one can (platform::WhyNotWritable).
    virtual std::string WhyNotWritable(const std::string& path) = 0;
    virtual bool IsSimulation() const = 0;
};

class CDocumentSaver
{
public:
    // Saves the document to the path ("" asks for one). Returns true when
    // it was written.
    bool SaveDocument(ISaveDocument* document, const std::string& path, ISaveHost& host);
    bool IsSaving() const { return m_bSaving; }

private:
    bool m_bSaving = false;
};

} // namespace saving
