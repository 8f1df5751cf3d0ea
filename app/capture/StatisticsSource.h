// The trace's statistics as the capture layer reads them, declared here and
// implemented above it:
//
// - IStatisticsSource: the whole trace's statistics (the document's
//   CTraceStatistics) as the inventory reads them (whether every page is
//   counted, and the merged total) and as the store feeds them (every page
//   it reads from the board or saves is counted, once).
// - IStatisticsPages: where a statistics collection takes a page's
//   transfers from while it counts the page, and gives them back (the
//   trace engine, which holds the page for statistics meanwhile).
#pragma once

#include "platform/Types.h"

class CStatisticsCollection;
class CTransferList;

class IStatisticsSource
{
public:
    // TRUE when every page is counted.
    virtual BOOL IsComplete() const = 0;
    // The merged total of the pages counted.
    virtual const CStatisticsCollection* GetTotalStatistics() const = 0;
    // Whether the page is counted.
    virtual BOOL IsPageCollected(int page) const = 0;
    // Counts a page once and merges it into the total.
    virtual void AddPage(int page, const CTransferList* transfers) = 0;

protected:
    ~IStatisticsSource() = default;
};

class IStatisticsPages
{
public:
    // The page's transfers, held until ReleaseStatisticsPage; nullptr when
    // the page cannot be delivered.
    virtual const CTransferList* HoldStatisticsPage(int page) = 0;
    virtual void ReleaseStatisticsPage(int page) = 0;

protected:
    ~IStatisticsPages() = default;
};
