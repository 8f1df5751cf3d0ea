#include "app/reports/SaveAsNrziRules.h"

#include "app/reports/SaveRangeChoice.h"

#include <algorithm>

namespace nrzidialog {

SFormatControls FormatControls(int fileType, const CNrziExportOptions& options)
{
    SFormatControls c;
    const bool nrzi = options.m_nNrzi != 0;
    c.ignoreStuffing = nrzi;
    c.radixChoice = options.m_nRadix == 1 ? 1 : 0;
    if (fileType != kTextType) {
        c.textFormat = c.caption = c.radix = c.binary = c.hex = false;
        return c;
    }
    const bool none = options.m_nTextBase != 0 && options.m_nTextBase != 1;
    c.caption = !none;
    // Hexadecimal digits are offered for the bits of a packet or
    // transaction base only, never for line levels.
    c.hex = !nrzi && !none;
    if (!c.hex)
        c.radixChoice = 0;
    return c;
}

SRangeControls RangeControls(const SRangeOffer& offer)
{
    SRangeControls c;
    const bool set[3] = {offer.triggerSet, offer.xSet, offer.ySet};
    for (int i = 0; i < 3; ++i)
        if (set[i])
            c.cursors.push_back({SSaveRangeChoice::kCursorNames[i], i});
    for (int level = 0; level < 5; ++level)
        if (offer.itemCounts[static_cast<size_t>(level)] > 0)
            c.levels.push_back({SSaveRangeChoice::kLevelNames[level], level});
    // With no cursor set there is nothing to take a range from.
    c.cursorRange = !c.cursors.empty();
    c.numberRange = !c.levels.empty();
    c.selected = offer.hasSelection;
    return c;
}

void PrepareOptions(CNrziExportOptions& options, const SRangeControls& controls)
{
    if (controls.selected)
        options.m_nRange = 3;
    else if (options.m_nRange == 3)
        options.m_nRange = 0;
    if ((options.m_nRange == 1 && !controls.cursorRange) || (options.m_nRange == 2 && !controls.numberRange) ||
        options.m_nRange < 0 || options.m_nRange > 3)
        options.m_nRange = 0;
    auto offered = [](const std::vector<SListEntry>& list, int& word) {
        if (list.empty())
            return;
        if (std::none_of(list.begin(), list.end(), [word](const SListEntry& e) { return e.data == (word & 0xFF); }))
            word = list.front().data;
    };
    offered(controls.cursors, options.m_nFirstStartCursor);
    offered(controls.cursors, options.m_nFirstEndCursor);
    offered(controls.levels, options.m_nSecondStartKind);
    offered(controls.levels, options.m_nSecondEndKind);
}

std::vector<CString> FilesWritten(const CString& path, bool textFile, bool nrzi)
{
    if (textFile || !nrzi)
        return {path};
    const CString base = path.GetLength() > 4 ? path.Left(path.GetLength() - 4) : CString();
    return {base + "D+.bin", base + "D-.bin"};
}

CString ReplaceQuestion(const std::vector<CString>& existing)
{
    auto nameOf = [](const CString& path) {
        const int slash = path.ReverseFind('/');
        return slash < 0 ? path : path.Mid(slash + 1);
    };
    CString text;
    if (existing.size() == 1)
        text.Format("%s already exists.\nDo you want to replace it?", nameOf(existing[0]).c_str());
    else if (existing.size() == 2)
        text.Format("%s and %s already exist.\nDo you want to replace them?", nameOf(existing[0]).c_str(),
                    nameOf(existing[1]).c_str());
    return text;
}

} // namespace nrzidialog
