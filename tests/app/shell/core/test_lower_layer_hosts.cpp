// What the application object hands the layers below the shell: it is the
// traffic model's host while it lives.
#include "app/model/HeaderFile.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(AppHosts, TheNewestApplicationObjectIsTheModelHostWhileItLives)
{
    ASSERT_EQ(modelhost::Get(), nullptr);
    {
        COstrelvaApp outer;
        EXPECT_EQ(modelhost::Get(), static_cast<IModelHost*>(&outer));
        {
            COstrelvaApp inner;
            EXPECT_EQ(modelhost::Get(), static_cast<IModelHost*>(&inner));
            EXPECT_EQ(modelhost::ProgramDataBlocks(), &inner.GetDataBlocks());
            EXPECT_EQ(modelhost::ProgramDisplaySettings(), &inner.GetSettings().GetDisplaySettings());
        }
        EXPECT_EQ(modelhost::Get(), static_cast<IModelHost*>(&outer));
    }
    EXPECT_EQ(modelhost::Get(), nullptr);
}

TEST(AppHosts, AQuietApplicationTakesAShortHeaderAsAFailureFlagInsteadOfABox)
{
    ostrelva::CHeaderFile written;
    written.Initialize("Trace", "3");
    CMemFile stored;
    {
        CArchive ar(&stored, CArchive::store);
        ASSERT_TRUE(written.Serialize(ar));
        ar.Close();
    }
    auto loadShort = [&] {
        CMemFile file;
        file.Write(stored.GetData(), 20);
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        ostrelva::CHeaderFile reader;
        return reader.Serialize(ar);
    };

    platform::ScriptedMessageBoxes boxes;
    COstrelvaApp app;
    EXPECT_FALSE(loadShort());
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(app.m_bHeaderFailure);

    app.m_bQuiet = TRUE;
    EXPECT_FALSE(loadShort());
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(app.m_bHeaderFailure, 1);
}

} // namespace
