// Trace documents over scripted captures, saved to real files in a
// temporary folder, for the tests of the trace document and its files.
//
//   capture_test::CTraceFiles files;               // temporary folder, user data there
//   auto doc = files.FreshCapture(ScriptMixedSession, 400);
//   ASSERT_TRUE(doc->OnSaveDocument(files.Path("a.smp")));
#pragma once

#include "app/capture/TracePage.h"
#include "app/tracedoc/TransfersDoc.h"
#include "support/StoreFixture.h"
#include "support/UserDataFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace capture_test {

class CTraceFiles : public CStoreFixture
{
public:
    CTraceFiles() { std::filesystem::create_directories(Dir()); }

    std::filesystem::path Dir() const { return m_user.Root() / "traces"; }
    CString Path(const char* name) const { return CString((Dir() / name).string().c_str()); }

    // A document of a fresh capture of the script cut into pages of about
    // perPage records, on the board (no page read yet), with its working
    // file made for path.
    std::unique_ptr<CTransfersDoc> FreshCapture(void (*script)(CCaptureBuilder&), size_t perPage,
                                                const char* name = "capture.smp")
    {
        script(m_script);
        Place(perPage);
        auto doc = std::make_unique<CTransfersDoc>(&m_host);
        for (const auto& board : m_boardPages) {
            auto page = std::make_unique<CTracePage>();
            CopyBoardValues(*board, *page);
            doc->GetStore().AddPage(page.release());
        }
        doc->GetStore().SetRunEngine(&m_engine);
        doc->GetInventory().SetPageCount(doc->GetStore().GetPageCount());
        doc->GetStatistics().Reset(doc->GetStore().GetPageCount());
        if (!doc->CreateWorkingFile(Path(name)))
            return nullptr;
        return doc;
    }

    // The digest of every page of a document, pages read as the store
    // reads them.
    static std::vector<std::string> Digests(CTransfersDoc& doc)
    {
        std::vector<std::string> out;
        for (int p = 0; p < doc.GetStore().GetPageCount(); ++p) {
            doc.GetStore().LoadPage(p, 2);
            out.push_back(Digest(doc.GetStore().GetPageTransfers(p)));
            doc.GetEngine().ReleasePage(p, 2);
        }
        return out;
    }

    static std::vector<BYTE> ReadAll(const CString& path)
    {
        std::ifstream in(static_cast<const char*>(path), std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    testsupport::CUserDataFolder m_user;
};

} // namespace capture_test
