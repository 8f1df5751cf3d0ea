// The rows of the tree-list control without a window: the tree of records,
// the rows that expanded branches show, and the geometry the control draws
// and hit-tests with (indents, images, tree lines, expand boxes, texts cut
// short with "...").
#pragma once

#include "platform/Types.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// One tree item and its data.
struct STreeListRow
{
    wxString text;                                      // the first column
    std::vector<wxString> columnTexts;                  // the further columns, from 0
    int image = -1;                                     // -1: none of its own
    bool checked = false;                               // its check box
    wxColour itemColour;                                // the label's background; invalid: none
    std::map<int, int> choiceFlags;                     // further column -> 1: a choice cell
    std::map<int, std::vector<wxString>> choiceLists;   // further column -> its choices
    std::map<int, DWORD> columnValues;                  // further column -> a value
    std::map<int, wxColour> cellColours;                // further column -> its background
    std::map<int, int> cellImages;                      // further column -> an image of the cell images
    bool childrenMark = false;                          // counts as having children before any exists
    bool expanded = false;
    int level = 0;                                      // roots 0
    STreeListRow* parent = nullptr;
    std::vector<std::unique_ptr<STreeListRow>> children;

    // "" for a column beyond the stored texts.
    wxString GetColumnText(int column) const;
    void SetColumnText(int column, const wxString& text);
    bool HasChildren() const { return childrenMark || !children.empty(); }
};

// The whole tree and the rows it shows: a row for every item whose
// ancestors are all expanded, in display order.
class CTreeListRows
{
public:
    using Copier = std::function<std::unique_ptr<STreeListRow>(const STreeListRow&)>;

    // Appends a row under parent (a root when null); returns it.
    STreeListRow* Add(STreeListRow* parent, std::unique_ptr<STreeListRow> row);
    void Clear();

    long GetCount() const { return long(m_shown.size()); }
    STreeListRow* At(long index) const;
    // The row an item has; -1 when it lies in a collapsed branch.
    long IndexOf(const STreeListRow* row) const;
    const std::vector<std::unique_ptr<STreeListRow>>& Roots() const { return m_roots; }

    // Shows the direct children of a collapsed item (each stays as it was);
    // the index of the last row shown, or the item's own index.
    long Expand(STreeListRow* row);
    // Expands the item and every descendant that has children.
    long ExpandAll(STreeListRow* row);
    // Hides the item's subtree, marking every expanded item in it collapsed.
    void Collapse(STreeListRow* row);
    // Deletes an item with its subtree; the row to select afterwards: none
    // (-1) when the first row went, else the row that took its place or the
    // one before it.
    long Delete(STreeListRow* row);

    static bool IsRoot(const STreeListRow* row) { return row && !row->parent; }
    // Whether item is root or one of its descendants.
    static bool IsInSubtree(const STreeListRow* root, const STreeListRow* item);
    // A drag may move an item that is not a root onto another item that is
    // neither its parent nor inside its own subtree.
    static bool CanMove(const STreeListRow* source, const STreeListRow* target);
    // Moves source under target: a copy of it and of its subtree (each made
    // by copy) is appended to target's children, then source is deleted.
    // The copy, or null when the move is not allowed.
    STreeListRow* Move(STreeListRow* source, STreeListRow* target, const Copier& copy);

    // Builds the shown rows again from the tree.
    void Rebuild();

private:
    void AppendShown(STreeListRow* row);

    std::vector<std::unique_ptr<STreeListRow>> m_roots;
    std::vector<STreeListRow*> m_shown;
};

namespace treelist {

// A straight line of the tree drawing, in client coordinates.
struct SLine
{
    wxPoint from;
    wxPoint to;
    bool operator==(const SLine& o) const { return from == o.from && to == o.to; }
};

// The height of a row for a font's text height and external leading.
int RowHeight(int textHeight, int externalLeading, int imageHeight);
// The top of an image centred vertically in a row.
int ImageTop(const wxRect& row, int imageHeight);
// The left edge of the first column's label of a row at a level.
int LabelLeft(const wxRect& row, int level, int imageWidth);
// The item image's left edge (the indent of the level).
inline int ImageLeft(const wxRect& row, int level, int imageWidth) { return row.x + level * imageWidth; }
// The expand box of a row at a level: 11 pixels wide, on the connector of
// the item's level; a root's box stands on its image's centre.
wxRect ExpandBox(const wxRect& row, int level, int imageWidth, int imageHeight);
// The connectors of a row: to its own item (and on down when a later
// sibling follows), and through the row for each ancestor with a later
// sibling. Nothing for a root. Clipped at the first column's right edge.
std::vector<SLine> TreeLines(const STreeListRow& row, const wxRect& rect, int imageWidth, int imageHeight,
                             int firstColumnRight);

// What a point of a row's first column hits: the expand box of an item
// with children, the check box (when the rows have them) left of the
// label, or the cell itself.
enum class EHit
{
    Cell,
    ExpandBox,
    CheckBox,
};
constexpr int kCheckBoxWidth = 16;
EHit HitZone(const STreeListRow& row, const wxRect& rect, const wxPoint& point, int imageWidth, int imageHeight,
             int firstColumnWidth, bool checkBoxes);

// A text cut to fit width (offset pixels of it taken already): as it is
// when it fits, else a prefix followed by "..." (at least one character).
wxString MakeShortString(const wxString& text, int width, int offset,
                         const std::function<int(const wxString&)>& extent);

// The column (index from 0) at x in a row of columns of these widths that
// starts at left; -1 outside.
int ColumnAt(const std::vector<int>& widths, int left, int x);

} // namespace treelist
