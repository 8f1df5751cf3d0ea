// The sample file's summary, statistics and inventory readers over the
// inputs kept from fuzzing them: each loads, or raises a clear error of the
// file layer, and never crashes, hangs or takes memory beyond the input's
// measure.
#include "platform/Exceptions.h"
#include "support/KeptInputs.h"
#include "support/RecordReaders.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordReaderRegressions, EveryKeptInputLoadsOrGivesAClearError)
{
    struct Reader
    {
        const char* folder;
        void (*read)(const BYTE*, size_t);
    };
    const Reader readers[] = {
        {"summary-reader-regressions", testsupport::ReadSummaryRecord},
        {"statistics-reader-regressions", testsupport::ReadStatisticsRecord},
        {"inventory-reader-regressions", testsupport::ReadInventoryRecord},
    };
    for (const Reader& reader : readers) {
        int loaded = 0;
        const int inputs = testsupport::ForEachKeptInput(reader.folder, [&](const auto& path, const auto& bytes) {
            try {
                reader.read(bytes.data(), bytes.size());
                ++loaded;
            } catch (const CArchiveException& e) {
                EXPECT_NE(e.m_cause, CArchiveException::none) << path;
            } catch (const CFileException& e) {
                EXPECT_NE(e.m_cause, CFileException::none) << path;
            }
        });
        EXPECT_GT(inputs, 0) << reader.folder;
        EXPECT_GT(loaded, 0) << reader.folder << ": the records of saved traces among them load";
    }
}

} // namespace
