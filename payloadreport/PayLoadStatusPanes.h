// What the payload view tells about its selection (the status panes at the
// window's bottom) and about the byte under the mouse (the item info tip).
// Both are short tables of entries: what to show (a parameter, a
// sub-parameter, an offset or a length) and under which caption. The texts
// are plain logic; the windows only show them.
#pragma once

#include "platform/CString.h"

#include <string>
#include <vector>

class CPayLoadDrawItem;
class CTallyraDoc;

namespace payloadpanes {

enum EEntryKind : int
{
    kindParam = 0,     // a parameter of the group
    kindSubParam = 1,  // a sub-parameter of the payload
    kindOffset = 2,    // the offset in the payload
    kindLength = 3     // the selection's or payload's length
};

struct SEntry
{
    int kind = kindParam;
    CString caption;  // empty for kinds 0 and 1: the document's caption
    int index = 0;    // parameter or sub-parameter index
    int weight = 0;   // share of the status bar's width
};

// The panes of the status bar and the lines of the item info, in order.
const std::vector<SEntry>& StatusEntries();
const std::vector<SEntry>& ItemInfoEntries();

// The pane widths: weight x width / total weight each (none without
// entries or weights).
std::vector<int> PaneWidths(const std::vector<SEntry>& entries, int width);

// One text per entry for a selection from the start item to the end item
// (data items); the offsets are those of the first and last selected byte
// in their payloads.
std::vector<std::string> SelectionTexts(const std::vector<SEntry>& entries, const CTallyraDoc& doc,
                                        const CPayLoadDrawItem& start, const CPayLoadDrawItem& end, int startOffset,
                                        int endOffset, unsigned long long length);
// One text per entry when nothing is selected.
std::vector<std::string> CaptionTexts(const std::vector<SEntry>& entries, const CTallyraDoc& doc);
// The item info of the byte at offset of a data item: one line per entry,
// each ended by a line feed (a sub-parameter the payload has no value of
// is left out).
std::string ItemInfoText(const std::vector<SEntry>& entries, const CTallyraDoc& doc, const CPayLoadDrawItem& item,
                         int offset);

} // namespace payloadpanes
