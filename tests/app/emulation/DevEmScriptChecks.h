// One input run through the device-emulation script compiler and the
// import: any bytes are compiled; a script that compiles is imported into
// an easy, an advanced and an OTG dual-role document, each reset to its
// default device first as the windows do, and the result must be a
// document that stores and reads back to the same bytes. A failed compile
// must name its place. Shared by the fuzz target and the replay of its kept
// inputs; a failed check throws std::logic_error.
#pragma once

#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/EmulationScript.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace devemscriptchecks {

inline std::vector<BYTE> StoreDocument(CAnalAdvDevModeDoc& doc)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

inline void LoadDocument(const std::vector<BYTE>& bytes, CAnalAdvDevModeDoc& doc)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    doc.Serialize(ar);
}

template <class Doc>
void ImportInto(const BYTE* data, size_t size)
{
    auto script = std::make_unique<CScriptInterface>();
    if (!script->CompileText(reinterpret_cast<const char*>(data), size))
        return;
    Doc doc;
    doc.LoadDefaultDevice(1);
    doc.ClearTables();
    doc.InitDefaultTables();
    doc.AdoptScript(std::move(script));
    doc.ImportScript();
    if (!doc.GetFirstDevice())
        return; // a device speed the document has no device for
    const std::vector<BYTE> stored = StoreDocument(doc);
    Doc again;
    LoadDocument(stored, again);
    if (StoreDocument(again) != stored)
        throw std::logic_error("an imported document does not read back to the same bytes");
}

inline void CheckScript(const BYTE* data, size_t size)
{
    platform::ScriptedMessageBoxes boxes;
    CScriptInterface script;
    if (!script.CompileText(reinterpret_cast<const char*>(data), size)) {
        if (script.GetErrorsNo() != 1 || script.GetErrorString(0).str().rfind("line ", 0) != 0)
            throw std::logic_error("a compile error without its line: " + script.GetErrorString(0).str());
        if (script.GetTreeItemData())
            throw std::logic_error("a failed compile left a tree");
        return;
    }
    ImportInto<CAnalAdvDevModeDoc>(data, size);
    ImportInto<CAnalAdvAdvDevModeDoc>(data, size);
    ImportInto<CAnalAdvOTGDualRoleExrDoc>(data, size);
}

} // namespace devemscriptchecks
