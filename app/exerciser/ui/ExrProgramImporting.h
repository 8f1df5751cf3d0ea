// The program editor's import of a sample file: the trace's pages as the
// import walks them (a document opened for the import alone), and the
// pane's command that asks for the file, imports it and shows the result.
#pragma once

#include "app/exerciser/ExrProgramImport.h"

class CTraceEngine;
class CExrProgramPane;

namespace exrimporting {

// Said (with Retry and Cancel) while another opener holds the chosen file.
inline constexpr const char* kFileHeld = "this sample file is already opened, please close it for import.";

// The pages of an open trace, loaded one at a time for the walk.
class CEnginePages : public exrimport::IPages
{
public:
    explicit CEnginePages(CTraceEngine& engine) : m_engine(engine) {}
    int GetPageCount() override;
    CTransferList* LoadPage(int page) override;
    void ReleasePage(int page) override;

private:
    CTraceEngine& m_engine;
};

// Imports the sample file at path into the pane's program (the file
// dialog is the caller's). 1 when imported, 0 when the file did not open
// or the user cancelled (also when the file is held open elsewhere). The imported program is built in a list of its
// own and replaces the pane's program only when the whole file is read, so
// a cancel or a damaged file leaves the pane's program as it was.
int ImportFile(CExrProgramPane& pane, const char* path, int interfaceKind);

// The whole command: the file dialog, then ImportFile.
int ImportWithDialog(CExrProgramPane& pane, int interfaceKind);

} // namespace exrimporting
