// Opening a trace brings the program's script registry up to date and
// keeps only the trace's script assignments whose scripts the registry
// holds compiled, before any view decodes with them.
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/UDDScriptList.h"
#include "app/tracedoc/TransfersDoc.h"
#include "support/ExampleTrace.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class CRegistryHost : public testsupport::CTraceHost
{
public:
    CUDDScriptList* GetScriptRegistry() override { return registry; }
    CUDDScriptList* registry = nullptr;
};

std::string Script(const std::string& name, bool broken = false)
{
    return "[ProductName = QELT]\nProtocolName = \"" + name + "\"\nEnd\n[Decoding]\n{\n  Op = AddField(0, 8, \"Op\", \"op\", \"OP\");\n" +
           (broken ? "  Op = AddField(;\n" : "") + "}\nEnd\n";
}

// The script paths of the trace's user-defined assignments, by file name,
// and the number of built-in ones.
std::vector<std::string> ScriptsAssigned(CHLDAssginProtocolsData& set, int* builtIn = nullptr)
{
    std::vector<std::string> names;
    int others = 0;
    for (int d = 0; d < set.GetDeviceCount(); ++d)
        for (int i = 0; i < set.GetDevice(d)->GetCount(); ++i) {
            const CHLDProtocolEndPoints* entry = set.GetDevice(d)->GetProtocol(i);
            if (entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined)
                names.push_back(fs::path(entry->GetScriptPath().c_str()).filename().string());
            else
                ++others;
        }
    if (builtIn)
        *builtIn = others;
    return names;
}

TEST(ScriptRegistryAtOpen, ChangedScriptsRecompileAndUnusableAssignmentsGo)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    const fs::path trace = testsupport::CopyExampleTrace(folder.Root());
    ASSERT_FALSE(trace.empty());
    CUDDScriptList registry;
    CByteArray none;
    const std::vector<std::string> names = {"kept.asl", "changed.asl", "gone.asl", "unlisted.asl", "failed.asl"};
    for (const std::string& name : names) {
        const std::string path = folder.Write(name, Script(name.substr(0, name.size() - 4)));
        if (name != "unlisted.asl")
            registry.Add(name.c_str(), path.c_str(), name == "failed.asl" ? 0 : 1, none, none);
    }

    CRegistryHost host;
    host.quiet = true;
    {
        CTransfersDoc doc(&host);
        ASSERT_TRUE(doc.OnOpenDocument(trace.string().c_str()));
        CHLDAssginProtocolsData& set = doc.GetDecoderAssignments();
        CByteArray endpoints;
        endpoints.Add(2);
        CByteArray directions;
        directions.Add(2);
        set.AddProtocol(3, endpoints, directions, 0);
        for (const std::string& name : names) {
            SUserAssignment record;
            record.scriptPath = folder.Path(name).c_str();
            set.AddUserProtocol(3, record);
        }
        ASSERT_TRUE(doc.OnSaveDocument(trace.string().c_str()));
        doc.CloseSampleFile();
    }

    // Meanwhile: one script breaks (a new time), one disappears.
    folder.Write("changed.asl", Script("changed", true));
    fs::last_write_time(folder.Path("changed.asl"), fs::file_time_type::clock::now() + std::chrono::seconds(5));
    fs::remove(folder.Path("gone.asl"));

    // A document without a registry keeps the assignments as stored.
    {
        CTransfersDoc doc(&host);
        ASSERT_TRUE(doc.OnOpenDocument(trace.string().c_str()));
        EXPECT_EQ(ScriptsAssigned(doc.GetDecoderAssignments()), names);
        doc.CloseSampleFile();
    }

    host.registry = &registry;
    CTransfersDoc doc(&host);
    ASSERT_TRUE(doc.OnOpenDocument(trace.string().c_str()));
    int builtIn = 0;
    EXPECT_EQ(ScriptsAssigned(doc.GetDecoderAssignments(), &builtIn), std::vector<std::string>{"kept.asl"});
    EXPECT_EQ(builtIn, 1);
    EXPECT_EQ(registry.FindByPath(folder.Path("gone.asl").c_str()), nullptr);
    ASSERT_NE(registry.FindByPath(folder.Path("changed.asl").c_str()), nullptr);
    EXPECT_EQ(registry.FindByPath(folder.Path("changed.asl").c_str())->m_bCompiled, 0);
    EXPECT_TRUE(fs::exists(folder.Path("changed.txt")));
    doc.CloseSampleFile();
}

} // namespace
