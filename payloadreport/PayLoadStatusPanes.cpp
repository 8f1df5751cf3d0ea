/*
 * Holds the two entry tables and turns them into pane widths, selection texts, captions and the
 * item info. The text functions walk the entries in order, take a caption from the entry or else
 * from the document, and find the value in an item's id arrays by the entry's index. The tables
 * are built on first use and shared by all callers; the functions keep no other state.
 */
#include "payloadreport/PayLoadStatusPanes.h"

#include "payloadreport/PayLoadRowBuilder.h"
#include "payloadreport/TallyraDoc.h"

namespace payloadpanes {

namespace {

// A value of an item's id array; -1 outside it (no value).
int idAt(const CDWordArray& ids, int index)
{
    return index >= 0 && index < static_cast<int>(ids.GetSize()) ? static_cast<int>(ids[index]) : -1;
}

std::string captionOf(const SEntry& entry, const CTallyraDoc& doc)
{
    // The entry's own caption wins. An offset or length entry without one gets an empty string,
    // since the document is asked only about parameters and sub-parameters.
    if (!entry.caption.IsEmpty())
        return entry.caption.str();
    if (entry.kind == kindParam)
        return doc.GetParamCaption(entry.index).str();
    if (entry.kind == kindSubParam)
        return doc.GetSubParamCaption(entry.index).str();
    return std::string();
}

std::string subValue(const CTallyraDoc& doc, int index, int id)
{
    // The panes show X for a missing value, where ItemInfoText leaves the whole line out.
    return id == -1 ? std::string("X") : doc.GetSubParamName(index, id).str();
}

} // namespace

const std::vector<SEntry>& StatusEntries()
{
    // The weights add up to 42, so a width of 840 gives panes of 120, 120, 140, 160, 100 and 200.
    static const std::vector<SEntry> entries = {
        {kindParam, "", 0, 6},
        {kindParam, " Endpoint No.", 1, 6},
        {kindSubParam, " Transfer No.", 0, 7},
        {kindSubParam, " Transaction No.", 1, 8},
        {kindOffset, " Offset", 0, 5},
        {kindLength, " Selection Length", 0, 10},
    };
    return entries;
}

const std::vector<SEntry>& ItemInfoEntries()
{
    // These entries become lines, not panes, so their weights are 0.
    static const std::vector<SEntry> entries = {
        {kindSubParam, "", 3, 0},
        {kindParam, "", 0, 0},
        {kindParam, "Endpoint No.", 1, 0},
        {kindSubParam, "Transfer No.", 0, 0},
        {kindSubParam, "Transaction No.", 1, 0},
        {kindSubParam, "", 2, 0},
        {kindOffset, "Offset within payload", 0, 0},
        {kindLength, "Payload Length", 0, 0},
    };
    return entries;
}

std::vector<int> PaneWidths(const std::vector<SEntry>& entries, int width)
{
    long long total = 0;
    for (const SEntry& e : entries)
        total += e.weight;
    std::vector<int> widths;
    // A zero total must not reach the division below.
    if (total == 0 || entries.empty())
        return widths;
    // The product is formed in 64 bits and each share is rounded down, so the sum can fall short
    // of width: 100 gives the status entries 14, 14, 16, 19, 11 and 23, which is 97.
    for (const SEntry& e : entries)
        widths.push_back(static_cast<int>(static_cast<long long>(e.weight) * width / total));
    return widths;
}

std::vector<std::string> SelectionTexts(const std::vector<SEntry>& entries, const CTallyraDoc& doc,
                                        const CPayLoadDrawItem& start, const CPayLoadDrawItem& end, int startOffset,
                                        int endOffset, unsigned long long length)
{
    std::vector<std::string> texts;
    for (const SEntry& e : entries) {
        std::string text = captionOf(e, doc) + " : ";
        switch (e.kind) {
        case kindParam: {
            // Only the two end items are compared; other values between them do not show. Equal
            // ids give one name, different ids two names joined by a dash.
            const int a = idAt(start.m_paramIDs, e.index), b = idAt(end.m_paramIDs, e.index);
            text += doc.GetParamName(e.index, a).str();
            if (b != a)
                text += " - " + std::string(doc.GetParamName(e.index, b).str());
            break;
        }
        case kindSubParam: {
            const int a = idAt(start.m_subParamIDs, e.index), b = idAt(end.m_subParamIDs, e.index);
            text += subValue(doc, e.index, a);
            if (b != a)
                text += " - " + subValue(doc, e.index, b);
            break;
        }
        case kindOffset:
            text += std::to_string(startOffset);
            // A single byte has one offset. Any other length shows both, so 4 bytes from offset 2
            // read "2 - 5" within one payload.
            if (length != 1)
                text += " - " + std::to_string(endOffset);
            break;
        default:
            text += std::to_string(length) + " Byte(s)";
            break;
        }
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> CaptionTexts(const std::vector<SEntry>& entries, const CTallyraDoc& doc)
{
    std::vector<std::string> texts;
    for (const SEntry& e : entries) {
        // Offset and length have captions of their own here, longer or differently spaced than
        // those in the table.
        if (e.kind == kindOffset)
            texts.push_back("Payload Offset : ");
        else if (e.kind == kindLength)
            texts.push_back("Selection Length : ");
        else
            texts.push_back(captionOf(e, doc) + " : ");
    }
    return texts;
}

std::string ItemInfoText(const std::vector<SEntry>& entries, const CTallyraDoc& doc, const CPayLoadDrawItem& item,
                         int offset)
{
    std::string text;
    for (const SEntry& e : entries) {
        switch (e.kind) {
        case kindParam:
            text += captionOf(e, doc) + " : " + doc.GetParamName(e.index, idAt(item.m_paramIDs, e.index)).str();
            break;
        case kindSubParam: {
            const int id = idAt(item.m_subParamIDs, e.index);
            // This continues the for loop, so the line feed after the switch is skipped too and no
            // blank line appears.
            if (id == -1)
                continue;
            text += captionOf(e, doc) + " : " + doc.GetSubParamName(e.index, id).str();
            break;
        }
        case kindOffset:
            text += captionOf(e, doc) + " : " + std::to_string(offset);
            break;
        default:
            // The length is that of the item here, not of a selection.
            text += captionOf(e, doc) + " : " + std::to_string(item.m_nLength);
            break;
        }
        text += "\n";
    }
    return text;
}

} // namespace payloadpanes
