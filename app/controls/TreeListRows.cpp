/*
 * Keeps a tree of row records next to a flat list of the rows on show, and works out the pixel
 * geometry for drawing and hit-testing one row. The tree owns the records through unique_ptr; the
 * flat list holds raw pointers into it, so the methods that change the tree or its expanded flags
 * finish by rebuilding that list. An index is therefore good only until the next such change,
 * while a record's address lasts until its item is deleted or moved. The geometry functions keep
 * no state and take row rectangles and image sizes from the caller, and drawing and hit-testing
 * agree because both start from the same helpers.
 */
#include "app/controls/TreeListRows.h"

#include <algorithm>

wxString STreeListRow::GetColumnText(int column) const
{
    return column >= 0 && size_t(column) < columnTexts.size() ? columnTexts[size_t(column)] : wxString();
}

void STreeListRow::SetColumnText(int column, const wxString& text)
{
    if (column < 0)
        return;
    // Skipped columns become empty texts: setting column 3 on a row without texts leaves four
    // entries, 0 to 2 empty.
    if (size_t(column) >= columnTexts.size())
        columnTexts.resize(size_t(column) + 1);
    columnTexts[size_t(column)] = text;
}

// --- the tree and its shown rows -------------------------------------------------------------

STreeListRow* CTreeListRows::Add(STreeListRow* parent, std::unique_ptr<STreeListRow> row)
{
    // Only this row gets its parent and level here, so a branch is built from the top down, one
    // call per item.
    row->parent = parent;
    row->level = parent ? parent->level + 1 : 0;
    // The address is taken before the move empties row; it stays valid because the vector moves
    // the pointer, not the record.
    STreeListRow* added = row.get();
    (parent ? parent->children : m_roots).push_back(std::move(row));
    Rebuild();
    return added;
}

void CTreeListRows::Clear()
{
    // The shown list goes first, as its pointers would dangle once the roots are destroyed.
    m_shown.clear();
    m_roots.clear();
}

STreeListRow* CTreeListRows::At(long index) const
{
    return index >= 0 && size_t(index) < m_shown.size() ? m_shown[size_t(index)] : nullptr;
}

long CTreeListRows::IndexOf(const STreeListRow* row) const
{
    if (!row)
        return -1;
    // A linear search that compares addresses only.
    const auto found = std::find(m_shown.begin(), m_shown.end(), row);
    return found == m_shown.end() ? -1 : long(found - m_shown.begin());
}

void CTreeListRows::AppendShown(STreeListRow* row)
{
    // Parent before children, depth first, which is the display order. A closed item ends the
    // descent, whatever flags its descendants carry.
    m_shown.push_back(row);
    if (row->expanded)
        for (const auto& child : row->children)
            AppendShown(child.get());
}

void CTreeListRows::Rebuild()
{
    m_shown.clear();
    for (const auto& root : m_roots)
        AppendShown(root.get());
}

long CTreeListRows::Expand(STreeListRow* row)
{
    const long index = IndexOf(row);
    if (!row || !row->HasChildren() || row->expanded)
        return index;
    row->expanded = true;
    Rebuild();
    // An item at index 3 with 4 children gives 7. One that has only childrenMark set is marked
    // expanded but gives its own index.
    return index < 0 || row->children.empty() ? index : index + long(row->children.size());
}

long CTreeListRows::ExpandAll(STreeListRow* row)
{
    if (!row)
        return -1;
    const std::function<void(STreeListRow*)> open = [&](STreeListRow* item) {
        if (item->HasChildren())
            item->expanded = true;
        for (const auto& child : item->children)
            open(child.get());
    };
    open(row);
    Rebuild();
    // The last row of the opened subtree.
    STreeListRow* last = row;
    // Goes down through the last child at each level, since the lowest row of an open branch is
    // the last child's last descendant.
    while (last->expanded && !last->children.empty())
        last = last->children.back().get();
    return IndexOf(last);
}

void CTreeListRows::Collapse(STreeListRow* row)
{
    if (!row || !row->expanded)
        return;
    // Clearing the flags of the whole subtree means that a later Expand shows the direct children
    // closed.
    const std::function<void(STreeListRow*)> close = [&close](STreeListRow* item) {
        item->expanded = false;
        for (const auto& child : item->children)
            close(child.get());
    };
    close(row);
    Rebuild();
}

long CTreeListRows::Delete(STreeListRow* row)
{
    // The index has to be read before the erase, which frees the record and leaves row dangling.
    const long index = IndexOf(row);
    if (!row)
        return -1;
    auto& siblings = row->parent ? row->parent->children : m_roots;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [row](const std::unique_ptr<STreeListRow>& r) { return r.get() == row; }),
                   siblings.end());
    Rebuild();
    // Also taken for an item hidden in a closed branch, whose index is -1.
    if (index - 1 < 0)
        return -1;
    // With 5 rows, deleting the leaf at index 4 leaves 4 rows and gives 3; deleting the leaf at
    // index 2 gives 2, the row that moved up.
    return index < GetCount() ? index : index - 1;
}

bool CTreeListRows::IsInSubtree(const STreeListRow* root, const STreeListRow* item)
{
    for (; item; item = item->parent)
        if (item == root)
            return true;
    return false;
}

bool CTreeListRows::CanMove(const STreeListRow* source, const STreeListRow* target)
{
    return source && target && source != target && !IsRoot(source) && target != source->parent &&
           !IsInSubtree(source, target);
}

STreeListRow* CTreeListRows::Move(STreeListRow* source, STreeListRow* target, const Copier& copy)
{
    if (!CanMove(source, target))
        return nullptr;
    const std::function<std::unique_ptr<STreeListRow>(const STreeListRow&, STreeListRow*)> copyTree =
        [&](const STreeListRow& from, STreeListRow* parent) {
            // The copier must return a record, never null. Parent, level and children are then set
            // here, so whatever it put in them is dropped.
            std::unique_ptr<STreeListRow> to = copy(from);
            to->parent = parent;
            to->level = parent->level + 1;
            to->children.clear();
            for (const auto& child : from.children)
                to->children.push_back(copyTree(*child, to.get()));
            return to;
        };
    std::unique_ptr<STreeListRow> moved = copyTree(*source, target);
    STreeListRow* result = moved.get();
    target->children.push_back(std::move(moved));
    // Deleting comes last because the copies are read from source. The target survives, as CanMove
    // refuses one inside source's subtree, and the rebuild in Delete also brings in the new copy.
    Delete(source);
    return result;
}

// --- geometry --------------------------------------------------------------------------------

namespace treelist {

int RowHeight(int textHeight, int externalLeading, int imageHeight)
{
    return std::max(textHeight + externalLeading + 4, imageHeight);
}

int ImageTop(const wxRect& row, int imageHeight)
{
    const int bottom = row.y + row.height;
    // A row at y 100, 20 high, with a 16 pixel image gives 104 - 4 / 2 = 102. An odd spare pixel
    // goes above the image.
    return (bottom - imageHeight) - ((bottom - imageHeight) - row.y) / 2;
}

int LabelLeft(const wxRect& row, int level, int imageWidth)
{
    // One step past the item's image plus a 2 pixel gap: level 2 with 16 pixel images starts at
    // 50.
    return row.x + 2 + (level + 1) * imageWidth;
}

wxRect ExpandBox(const wxRect& row, int level, int imageWidth, int imageHeight)
{
    // At level 2 with 16 pixel images the centre is 24 and the box spans 19 to 29. A root and a
    // level 1 item share the centre 8.
    const int x = level > 0 ? level * imageWidth + row.x - imageWidth / 2 : row.x + imageWidth / 2;
    const int y = (row.height - 17) / 2 + row.y + 8;
    const int height = imageHeight / 2 + 3;
    return wxRect(x - 5, y - height / 2, 11, height);
}

std::vector<SLine> TreeLines(const STreeListRow& row, const wxRect& rect, int imageWidth, int imageHeight,
                             int firstColumnRight)
{
    std::vector<SLine> lines;
    if (!row.parent)
        return lines;
    const int mid = (rect.y + rect.height - imageHeight - rect.y) / 2 + imageWidth / 2 + rect.y;
    const int bottom = rect.y + rect.height;
    // Must give the same x as ExpandBox does below the roots, so that the box sits on its line.
    const auto connector = [&](int level) { return imageWidth * level - imageWidth / 2 + rect.x; };
    const auto hasLaterSibling = [](const STreeListRow& item) {
        if (!item.parent)
            return false;
        const auto& siblings = item.parent->children;
        return !siblings.empty() && siblings.back().get() != &item;
    };
    const int x = connector(row.level);
    if (x <= firstColumnRight) {
        lines.push_back({{x, rect.y}, {x, hasLaterSibling(row) ? bottom : mid}});
        // The stub ends at the left edge of the item's image, or at the column's edge if that
        // comes first.
        lines.push_back({{x, mid}, {std::min(x + imageWidth / 2, firstColumnRight), mid}});
    }
    // Stops before the root, so no line joins one root to the next.
    for (const STreeListRow* ancestor = row.parent; ancestor && ancestor->parent; ancestor = ancestor->parent) {
        const int ax = connector(ancestor->level);
        if (hasLaterSibling(*ancestor) && ax <= firstColumnRight)
            lines.push_back({{ax, rect.y}, {ax, bottom}});
    }
    return lines;
}

EHit HitZone(const STreeListRow& row, const wxRect& rect, const wxPoint& point, int imageWidth, int imageHeight,
             int firstColumnWidth, bool checkBoxes)
{
    if (!rect.Contains(point) || point.x >= rect.x + firstColumnWidth)
        return EHit::Cell;
    // The check box zone starts at the label's left edge and takes the full row height.
    const int left = LabelLeft(rect, row.level, imageWidth);
    if (checkBoxes && point.x >= left && point.x < left + kCheckBoxWidth)
        return EHit::CheckBox;
    if (row.HasChildren() && ExpandBox(rect, row.level, imageWidth, imageHeight).Contains(point))
        return EHit::ExpandBox;
    return EHit::Cell;
}

wxString MakeShortString(const wxString& text, int width, int offset,
                         const std::function<int(const wxString&)>& extent)
{
    // A text that fills the width exactly still counts as fitting.
    if (text.empty() || extent(text) + offset < width + 1)
        return text;
    const int dots = extent("...");
    size_t length = text.length();
    // With 10 pixels per character, width 50 and offset 0, "abcdef" shrinks to "a...": two
    // characters and the dots make 50, which is not below the width. The loop stops at one
    // character even if that is still too wide.
    while (length > 1 && extent(text.Left(length)) + dots + offset >= width)
        --length;
    return text.Left(length) + "...";
}

int ColumnAt(const std::vector<int>& widths, int left, int x)
{
    for (size_t c = 0; c < widths.size(); ++c) {
        // Each column takes its left edge but not its right: widths 50 and 30 from left 10 give
        // column 0 at x 59, column 1 at 60 and -1 at 90.
        if (x >= left && x < left + widths[c])
            return int(c);
        left += widths[c];
    }
    return -1;
}

} // namespace treelist
