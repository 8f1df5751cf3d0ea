// The tree-list's rows without a window: which rows expanded branches show,
// what a delete selects next, which drags may move an item, and the
// geometry of indents, tree lines, expand boxes and shortened texts.
#include "app/controls/TreeListRows.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<STreeListRow> Row(const char* text)
{
    auto row = std::make_unique<STreeListRow>();
    row->text = text;
    return row;
}

std::vector<wxString> Texts(const CTreeListRows& rows)
{
    std::vector<wxString> texts;
    for (long i = 0; i < rows.GetCount(); ++i)
        texts.push_back(rows.At(i)->text);
    return texts;
}

using Names = std::vector<wxString>;

// A (B (C, D (E)), F), G
class TreeListRowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        a = rows.Add(nullptr, Row("A"));
        b = rows.Add(a, Row("B"));
        c = rows.Add(b, Row("C"));
        d = rows.Add(b, Row("D"));
        e = rows.Add(d, Row("E"));
        f = rows.Add(a, Row("F"));
        g = rows.Add(nullptr, Row("G"));
    }

    CTreeListRows rows;
    STreeListRow *a, *b, *c, *d, *e, *f, *g;
};

TEST_F(TreeListRowsTest, CollapsingClosesTheWholeSubtreeAndExpandingShowsOnlyDirectChildren)
{
    EXPECT_EQ(Texts(rows), (Names{"A", "G"}));
    EXPECT_EQ(e->level, 3);
    EXPECT_EQ(rows.Expand(a), 2);  // the last row shown: F
    EXPECT_EQ(rows.Expand(b), 3);  // D
    rows.Expand(d);
    EXPECT_EQ(Texts(rows), (Names{"A", "B", "C", "D", "E", "F", "G"}));
    EXPECT_EQ(rows.IndexOf(e), 4);

    rows.Collapse(a);
    EXPECT_EQ(Texts(rows), (Names{"A", "G"}));
    EXPECT_FALSE(b->expanded);
    EXPECT_FALSE(d->expanded);
    EXPECT_EQ(rows.IndexOf(e), -1);
    rows.Expand(a);
    EXPECT_EQ(Texts(rows), (Names{"A", "B", "F", "G"}));

    // A leaf, or an item already open, is left as it is.
    EXPECT_EQ(rows.Expand(c), -1);
    EXPECT_EQ(rows.Expand(a), 0);
    // An item marked as having children expands before it has any.
    g->childrenMark = true;
    EXPECT_EQ(rows.Expand(g), 3);
    EXPECT_TRUE(g->expanded);

    rows.Collapse(a);
    EXPECT_EQ(rows.ExpandAll(a), 5);  // F, after B, C, D, E
    EXPECT_EQ(Texts(rows), (Names{"A", "B", "C", "D", "E", "F", "G"}));
}

TEST_F(TreeListRowsTest, DeletingSelectsTheRowThatTakesItsPlaceOrTheOneBefore)
{
    rows.ExpandAll(a);
    // Deleting D takes E with it; F takes D's row.
    EXPECT_EQ(rows.Delete(d), 3);
    EXPECT_EQ(Texts(rows), (Names{"A", "B", "C", "F", "G"}));
    // The last row: the one before it.
    EXPECT_EQ(rows.Delete(g), 3);
    EXPECT_EQ(Texts(rows), (Names{"A", "B", "C", "F"}));
    // The first row: nothing new.
    EXPECT_EQ(rows.Delete(a), -1);
    EXPECT_EQ(rows.GetCount(), 0);
}

TEST_F(TreeListRowsTest, DragRulesRefuseRootsParentsAndOwnSubtrees)
{
    struct Case
    {
        const char* name;
        STreeListRow* source;
        STreeListRow* target;
        bool allowed;
    };
    const Case cases[] = {
        {"a root", a, g, false},
        {"onto itself", d, d, false},
        {"onto its parent", d, b, false},
        {"onto its child", d, e, false},
        {"onto a deeper descendant", b, e, false},
        {"onto a sibling", d, c, true},
        {"onto its grandparent", e, b, true},
        {"onto another root", f, g, true},
    };
    for (const Case& t : cases)
        EXPECT_EQ(CTreeListRows::CanMove(t.source, t.target), t.allowed) << t.name;
    EXPECT_EQ(rows.Move(d, b, CTreeListRows::Copier()), nullptr);
}

TEST_F(TreeListRowsTest, AMovedItemTakesItsSubtreeAndDataUnderTheTarget)
{
    rows.ExpandAll(a);
    d->columnTexts = {"12 01"};
    int copies = 0;
    const auto copy = [&copies](const STreeListRow& from) {
        ++copies;
        auto to = std::make_unique<STreeListRow>();
        to->text = from.text;
        to->columnTexts = from.columnTexts;
        to->expanded = from.expanded;
        return to;
    };
    STreeListRow* moved = rows.Move(d, g, copy);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(copies, 2);  // D and E
    EXPECT_EQ(moved->parent, g);
    EXPECT_EQ(moved->level, 1);
    EXPECT_EQ(moved->GetColumnText(0), "12 01");
    ASSERT_EQ(moved->children.size(), 1u);
    EXPECT_EQ(moved->children[0]->level, 2);
    EXPECT_EQ(moved->children[0]->parent, moved);
    EXPECT_EQ(b->children.size(), 1u);
    // G was collapsed: the moved rows stay hidden until it opens.
    EXPECT_EQ(Texts(rows), (Names{"A", "B", "C", "F", "G"}));
    rows.Expand(g);
    EXPECT_EQ(Texts(rows), (Names{"A", "B", "C", "F", "G", "D", "E"}));
}

TEST(TreeListGeometry, TextsTooWideEndInDotsDownToOneCharacter)
{
    const auto tenPerChar = [](const wxString& text) { return int(text.length()) * 10; };
    struct Case
    {
        const char* text;
        int width;
        int offset;
        const char* shown;
    };
    const Case cases[] = {
        {"", 5, 2, ""},
        {"abcdef", 61, 0, "abcdef"},   // 60 + 0 < 61 + 1
        {"abcdef", 59, 0, "ab..."},    // 20 + 30 < 59
        {"abcdef", 61, 2, "ab..."},    // the offset counts: 30 + 30 + 2 >= 61
        {"abcdef", 5, 2, "a..."},
    };
    for (const Case& t : cases)
        EXPECT_EQ(treelist::MakeShortString(t.text, t.width, t.offset, tenPerChar), t.shown)
            << t.text << " in " << t.width;
}

TEST(TreeListGeometry, RowsBoxesAndLines)
{
    EXPECT_EQ(treelist::RowHeight(15, 2, 16), 21);
    EXPECT_EQ(treelist::RowHeight(10, 0, 16), 16);  // never below an image
    const wxRect row(0, 40, 300, 20);
    EXPECT_EQ(treelist::ImageTop(row, 16), 42);
    EXPECT_EQ(treelist::LabelLeft(row, 2, 16), 50);
    // Level 2, 16-pixel images: centred on the level's connector (x 24)
    // and on the row's middle.
    EXPECT_EQ(treelist::ExpandBox(row, 2, 16, 16), wxRect(19, 44, 11, 11));
    // A root's box stands on its image.
    EXPECT_EQ(treelist::ExpandBox(row, 0, 16, 16), wxRect(3, 44, 11, 11));

    // A (B (C, D), E): C has a later sibling, D has not; B's own later
    // sibling E draws a line through the rows of C and D.
    STreeListRow a, b, c, d, e;
    a.children.push_back(std::unique_ptr<STreeListRow>(&b));
    a.children.push_back(std::unique_ptr<STreeListRow>(&e));
    b.children.push_back(std::unique_ptr<STreeListRow>(&c));
    b.children.push_back(std::unique_ptr<STreeListRow>(&d));
    b.parent = e.parent = &a;
    c.parent = d.parent = &b;
    b.level = e.level = 1;
    c.level = d.level = 2;
    const int mid = 40 + (20 - 16) / 2 + 8;
    using treelist::SLine;
    EXPECT_TRUE(treelist::TreeLines(a, row, 16, 16, 200).empty());
    EXPECT_EQ(treelist::TreeLines(c, row, 16, 16, 200),
              (std::vector<SLine>{{{24, 40}, {24, 60}}, {{24, mid}, {32, mid}}, {{8, 40}, {8, 60}}}));
    EXPECT_EQ(treelist::TreeLines(d, row, 16, 16, 200),
              (std::vector<SLine>{{{24, 40}, {24, mid}}, {{24, mid}, {32, mid}}, {{8, 40}, {8, 60}}}));
    EXPECT_EQ(treelist::TreeLines(e, row, 16, 16, 200),
              (std::vector<SLine>{{{8, 40}, {8, mid}}, {{8, mid}, {16, mid}}}));
    // The stroke stops at the first column's right edge.
    EXPECT_EQ(treelist::TreeLines(e, row, 16, 16, 12)[1], (SLine{{8, mid}, {12, mid}}));
    for (STreeListRow* parent : {&a, &b})
        for (auto& child : parent->children)
            child.release();

    // Hits on a level-2 item with children in a 100-pixel first column.
    c.children.push_back(std::make_unique<STreeListRow>());
    using treelist::EHit;
    struct Hit
    {
        const char* name;
        const STreeListRow* item;
        wxPoint point;
        bool checkBoxes;
        EHit hit;
    };
    const Hit hits[] = {
        {"the box's centre", &c, {24, 50}, false, EHit::ExpandBox},
        {"the box's corner", &c, {19, 45}, false, EHit::ExpandBox},
        {"just left of the box", &c, {18, 50}, false, EHit::Cell},
        {"a leaf's box place", &d, {24, 50}, false, EHit::Cell},
        {"the label", &c, {60, 50}, false, EHit::Cell},
        {"the check box left of the label", &c, {52, 50}, true, EHit::CheckBox},
        {"the label without check boxes", &c, {52, 50}, false, EHit::Cell},
        {"past the first column", &c, {130, 50}, true, EHit::Cell},
    };
    for (const Hit& t : hits)
        EXPECT_EQ(treelist::HitZone(*t.item, row, t.point, 16, 16, 100, t.checkBoxes), t.hit) << t.name;
    c.children.clear();

    EXPECT_EQ(treelist::ColumnAt({100, 50}, -20, 0), 0);
    EXPECT_EQ(treelist::ColumnAt({100, 50}, -20, 80), 1);
    EXPECT_EQ(treelist::ColumnAt({100, 50}, -20, 130), -1);
}

} // namespace
