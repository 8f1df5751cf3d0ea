// The tables of a packet decoded by a user's script, drawn below the trace
// row of its item: table 0 holds the packet's top-level fields (a row per
// field, its sub-fields as indented child rows shown while the field is
// expanded); a field the script marks separated gets a table of its own,
// shown while the user has it open. Each row shows the field's offset,
// name, size, value (in the format and byte order the script's settings
// hold for it, with the option the script names for it) and description.
//
// Clicks: the expand box of a row with sub-fields opens or closes it (and
// with it its separated table and every separated table hanging below
// it), the error icon of a header row shows the packet's protocol errors.
// What the user chose is kept in the script's settings
// (CUDDScriptFieldFormats), so that the tables look the same when they
// are built again.
//
// Sizes: a cell of w characters and n lines is (cx·w + 6) by (cy·n + 6); a
// row's cells stand 2 units apart from x + cx·indent, its rows 2 units
// apart, a table's header 1 unit below its title. Measure gives what Draw
// draws.
#pragma once

#include "app/model/HLDFieldBlockList.h"
#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"

#include <functional>
#include <memory>
#include <vector>

class CField;
class CUDDPacket;
class CUDDScriptFieldFormats;
class CUDDFieldTable;
class CUDDFieldTree;

// Icons of the tables.
constexpr int kUDDIconCollapsed = 130;
constexpr int kUDDIconExpanded = 900;
constexpr int kUDDIconProtocolErrors = 718;
constexpr int kUDDIconSize = 16;

// Colours by level: titles and header rows, then field rows by indent.
constexpr COLORREF kUDDHeaderFill = 0x00C864C8;  // RGB (200, 100, 200)
constexpr COLORREF kUDDHeaderText = 0x00FAFAFA;  // RGB (250, 250, 250)
COLORREF UDDRowFill(int indent);

class CUDDFieldCell
{
public:
    CString text;
    int width = 1;
    int lines = 1;
    // Lines for the text at its width: ceil(length / width), at least 1.
    void SetText(const CString& t, int w);
    CSize Extent(int cx, int cy) const { return CSize(cx * width + 6, cy * lines + 6); }
};

class CUDDFieldRow : public CObject
{
public:
    static constexpr int kColumns = 5;
    // Column widths in characters; the Offset column narrows by the indent.
    static constexpr int kWidths[kColumns] = {18, 25, 6, 21, 30};

    CUDDFieldRow(CUDDFieldTree* tree, CUDDPacket* packet, CUDDScriptFieldFormats* formats);
    ~CUDDFieldRow() override;

    // The header row: the column titles, the packet's protocol error count.
    void BuildHeader(int indent);
    // A field row for the field at the path (whole, from the packet's top).
    void BuildField(const CByteArray& path, int indent);

    // As drawn at (x, y) with the character size; the row's bottom right
    // (children included when expanded).
    CPoint Draw(IHLDBlockPainter& painter, int x, int y, int cx, int cy);
    // (width, height) as Draw draws it, children included when expanded.
    CSize Measure(int cx, int cy) const;
    // The click in the row or its children (when expanded): 0, 1 or 2.
    int OnClick(int x, int y);
    // The row (or expanded child) whose value cell holds the point.
    CUDDFieldRow* ValueAt(int x, int y);

    BOOL IsExpanded() const;
    // Shows or hides, with the row's own state, the separated tables that
    // hang below it.
    void PropagateShown(BOOL shown);

    bool IsHeader() const { return m_bHeader; }
    bool HasSubFields() const { return m_bHasSubFields; }
    bool IsMultiByte() const { return m_bMultiByte; }
    int GetIndent() const { return m_nIndent; }
    const CString& GetId() const { return m_strId; }
    const CUDDFieldCell& GetCell(int i) const { return m_cells[static_cast<size_t>(i)]; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CUDDFieldRow* GetChild(int i) const { return m_children[static_cast<size_t>(i)].get(); }
    CUDDFieldTable* GetSeparatedTable() const { return m_pSeparated; }
    CRect GetExpandBox() const { return m_expandBox; }
    CRect GetErrorIcon() const { return m_errorIcon; }
    CRect GetValueRect() const { return m_valueRect; }
    int GetLineCount() const;

private:
    void fillCells(CField* field);
    static CString valueText(const CByteArray& data, DWORD bits, BYTE format, BOOL msbFirst);

    CUDDFieldTree* m_pTree;
    CUDDPacket* m_pPacket;
    CUDDScriptFieldFormats* m_pFormats;
    CByteArray m_path;
    CString m_strId;
    bool m_bHeader = false;
    bool m_bHasSubFields = false;
    bool m_bMultiByte = false;
    int m_nProtocolErrors = 0;
    int m_nIndent = 0;
    CUDDFieldCell m_cells[kColumns];
    std::vector<std::unique_ptr<CUDDFieldRow>> m_children;
    CUDDFieldTable* m_pSeparated = nullptr;
    CRect m_expandBox;
    CRect m_errorIcon;
    CRect m_valueRect;
};

class CUDDFieldTable : public CObject
{
public:
    CUDDFieldTable(CUDDFieldTree* tree, CUDDPacket* packet, CUDDScriptFieldFormats* formats);
    ~CUDDFieldTable() override;

    // Table 0: the packet's title ("No Name" when it has none), shown.
    void BuildTop();
    // The separated table of the field at the path.
    void BuildSeparated(const CByteArray& path, CField* field);

    CSize Measure(int cx, int cy) const;
    CPoint Draw(IHLDBlockPainter& painter, int x, int y);
    int OnClick(int x, int y);
    CUDDFieldRow* ValueAt(int x, int y);

    const CString& GetTitle() const { return m_strTitle; }
    const CString& GetKey() const { return m_strKey; }
    BOOL IsShown() const { return m_bShown; }
    void SetShown(BOOL shown);
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CUDDFieldRow* GetRow(int i) const { return m_rows[static_cast<size_t>(i)].get(); }
    CUDDPacket* GetPacket() const { return m_pPacket; }

private:
    // The title cell's width: its text's extent + 6, at least a third of
    // the header row's width.
    int titleWidth(int textWidth, int cx, int cy) const;

    CUDDFieldTree* m_pTree;
    CUDDPacket* m_pPacket;
    CUDDScriptFieldFormats* m_pFormats;
    CString m_strTitle;
    CString m_strKey;
    BOOL m_bShown = FALSE;
    CUDDFieldCell m_title;
    std::vector<std::unique_ptr<CUDDFieldRow>> m_rows;
};

class CUDDFieldTree : public CObject, public IHLDFieldTree
{
public:
    // Shows the packet's protocol errors (the "Protocol Error" dialog).
    using ErrorShower = std::function<void(CUDDPacket&)>;

    CUDDFieldTree();
    ~CUDDFieldTree() override;

    // Builds table 0 from the packet, and the separated tables its fields
    // name; formats may be null (every field then in hex, MSB first,
    // collapsed).
    void Build(CUDDPacket* packet, CUDDScriptFieldFormats* formats);
    void RemoveAll() { m_tables.clear(); }

    CSize Measure(int charWidth, int lineHeight) override;
    CPoint Draw(IHLDBlockPainter& painter, int x, int y) override;
    int OnClick(int x, int y) override;
    BOOL FieldAtPoint(int x, int y, CString& fieldId, CUDDScriptFieldFormats*& formats, BOOL& multiByte) override;

    int GetTableCount() const { return static_cast<int>(m_tables.size()); }
    CUDDFieldTable* GetTable(int i) const { return m_tables[static_cast<size_t>(i)].get(); }
    // Appends a table (rows build their separated tables through it).
    CUDDFieldTable* AddTable();
    // Whether the table is shown: table 0 always, the others by the
    // settings (or their own flag without settings).
    BOOL IsTableShown(int i) const;
    void ShowErrors(CUDDPacket& packet);

    // What shows the protocol errors; the program's dialog by default.
    static void SetErrorShower(ErrorShower shower);
    // The maker the block list uses for user-defined packets.
    static IHLDFieldTree* Make(CObject* packet, CUDDScriptFieldFormats* formats);

private:
    CUDDPacket* m_pPacket = nullptr;
    CUDDScriptFieldFormats* m_pFormats = nullptr;
    std::vector<std::unique_ptr<CUDDFieldTable>> m_tables;
};
