// What the program's file dialogs carry from one prompt to the next: the
// folder of the name the user confirmed last and the filter entry chosen.
//
// The application object keeps both in its settings; it implements the
// interface and installs itself for its lifetime. Without a memory (a
// tool, a test without an application object) the dialogs start in the
// chooser's default folder with their first entry and remember nothing.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class IFileDialogMemory
{
public:
    // The folder the next dialog starts in.
    virtual CString GetRememberedFolder() const = 0;
    // The filter entry the next dialog selects (1 for the first).
    virtual DWORD GetRememberedFilterIndex() const = 0;
    // Keeps the folder and the entry of a confirmed prompt.
    virtual void Remember(const CString& folder, DWORD filterIndex) = 0;

protected:
    ~IFileDialogMemory() = default;
};

namespace filedialogmemory {

// The installed memory, or nullptr.
IFileDialogMemory* Get();
// Installs a memory (nullptr: none) and returns the one installed before.
IFileDialogMemory* Install(IFileDialogMemory* memory);

} // namespace filedialogmemory
