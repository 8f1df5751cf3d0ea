// Reads one record of the sample file from bytes, as a trace document does
// when it opens a trace: the content summary of a page or of the trace, the
// content statistics, or the trace inventory (which holds a statistics and
// a summary record of its own). What was read is written again, so that the
// values a damaged record leaves behind are used as well.
//
// Shared by the record readers' fuzz targets and the regression test that
// replays the inputs kept from fuzzing them. Damaged input raises
// CArchiveException or CFileException; nothing else may happen to it.
#pragma once

#include "app/capture/TraceContentStatistics.h"
#include "app/capture/TraceContentSummary.h"
#include "app/capture/TraceInventory.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include <cstddef>

namespace testsupport {

// Loads a T from the bytes with its Serialize, then stores it again.
template <class T>
void ReadRecord(const BYTE* data, size_t size)
{
    CMemFile file;
    file.SetFilePath("record.smp");
    if (size > 0)
        file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    T record;
    {
        CArchive ar(&file, CArchive::load);
        ar.m_strFileName = file.GetFilePath();
        record.Serialize(ar);
    }
    CMemFile again;
    CArchive out(&again, CArchive::store);
    record.Serialize(out);
    out.Close();
}

inline void ReadSummaryRecord(const BYTE* data, size_t size)
{
    ReadRecord<CTraceContentSummary>(data, size);
}

inline void ReadStatisticsRecord(const BYTE* data, size_t size)
{
    ReadRecord<CTraceContentStatistics>(data, size);
}

inline void ReadInventoryRecord(const BYTE* data, size_t size)
{
    ReadRecord<CTraceInventory>(data, size);
}

} // namespace testsupport
