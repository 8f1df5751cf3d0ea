/*
 * Accepts patterns of 1 to 1025 bytes; 1025 plus the don't-care byte fills the 1026.
 */
#include "app/search/HwSearchLimits.h"

#include "app/search/TraceSearcher.h"

namespace hwsearch {

BOOL FitsDataSearch(const CSearchPattern& criterion)
{
    const int bytes = criterion.GetPatternByteCount();
    return bytes >= 1 && bytes + 1 <= kUserPatternBytes ? TRUE : FALSE;
}

} // namespace hwsearch
