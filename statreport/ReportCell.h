// One cell of a statistical report page: a stored value, how it is shown
// and how it is computed from the cells it links to (sums, totals,
// percentages).
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"

#include <memory>
#include <vector>

class CColumnData;

enum ValueType
{
    vtInteger = 0,
    vtDouble = 1,
    vtString = 2
};

enum CellType
{
    ctPlain = 0,     // shows its stored value
    ctTotal = 1,     // computed from the linked cells of the rows shown
    ctIdName = 2,    // integer shown through the column's id-name table
    ctComputed = 3   // computed from its links, shown rows or not
};

enum Operation
{
    opAdd = 0,
    opSubtract = 1,
    opMultiply = 2,
    opDivide = 3,
    opPercent = 4   // last link as a percentage of the first link's total
};

enum Units
{
    unSeconds = 0,  // a time in seconds, shown in a scaled unit
    unNone = 1
};

// A value passed by value: the integer, double and text parts.
class CCellValue
{
public:
    CCellValue() = default;
    CCellValue(int value) : m_nValue(value) {}
    CCellValue(double value) : m_dValue(value) {}
    CCellValue(const CString& text) : m_strValue(text) {}
    CCellValue(const char* text) : m_strValue(text) {}

    int m_nValue = 0;
    double m_dValue = 0.0;
    CString m_strValue;
};

// A link to another cell of the same report.
class CCellIndex : public CObject
{
public:
    CCellIndex(int column, int row, int page) : m_nColumn(column), m_nRow(row), m_nPage(page) {}
    int m_nColumn;
    int m_nRow;
    int m_nPage;
};

class CCellData : public CObject
{
public:
    CCellData();
    ~CCellData() override;
    CCellData(const CCellData& other);
    // Copies everything but the links, the parent and the object number.
    CCellData& operator=(const CCellData& other);
    // Compares stored values of the same cell and value type.
    bool operator==(const CCellData& other) const;

    // Filter-pass 1, operation add, unit none, length 8, no comment, no
    // links; type, value type, link flag and value are kept.
    void DeleteAll();

    // Stores into the part of the current value type.
    void SetCellData(const CCellValue& value);
    const CCellValue& GetCellData() const { return m_value; }
    void SetCellType(CellType type) { m_nCellType = type; }
    CellType GetCellType() const { return m_nCellType; }
    void SetCellValType(ValueType type) { m_nValueType = type; }
    ValueType GetCellValType() const { return m_nValueType; }
    void SetCellOperation(Operation op) { m_nOperation = op; }
    Operation GetCellOperation() const { return m_nOperation; }
    void SetCellHasLink(int link) { m_nHasLink = link; }
    int GetCellHasLink() const { return m_nHasLink; }
    void SetCellUnit(Units unit) { m_nUnit = unit; }
    Units GetCellUnit() const { return m_nUnit; }
    void SetBitFracLen(int length) { m_nLength = length; }
    int GetBitFracLen() const { return m_nLength; }
    void SetCommentString(const CString& comment) { m_strComment = comment; }
    const CString& GetCommentSring() const { return m_strComment; }
    void SetFilterPass(int pass) { m_nFilterPass = pass; }
    int GetFilterPass() const { return m_nFilterPass; }
    void SetParent(CColumnData* column) { m_pParent = column; }
    CColumnData* GetParent() const { return m_pParent; }
    // The next GetValue computes afresh.
    void SetDirty() { m_bDirty = true; }

    // Links: the cell owns them.
    void AddCellIndexs(CCellIndex* index);
    void DeleteAllIndexs() { m_links.clear(); }
    int GetCellIndexesSize() const { return static_cast<int>(m_links.size()); }
    const CCellIndex* GetCellIndex(int i) const { return m_links[static_cast<size_t>(i)].get(); }

    // The computed value (the stored one for plain and id-name cells).
    CCellValue GetValue();
    // The sum of the stored values of the cells that first's links name.
    double GetValueTotal(const CCellData* first) const;
    // The text shown in the grid.
    CString GetValueStr();
    // The object of the row (1 for the first) that the report's go-to last
    // went to from this link cell.
    int GetObjectNumber() const { return m_nObjectNumber; }
    void SetObjectNumber(int number) { m_nObjectNumber = number; }
    // The text of a spreadsheet export.
    CString GetDataStr();

private:
    // The cell a link names in this cell's report; nullptr when it is not
    // there.
    CCellData* resolve(const CCellIndex& link) const;

    int m_nFilterPass = 1;
    int m_nLength = 8;
    CString m_strComment;
    int m_nHasLink = 0;
    CColumnData* m_pParent = nullptr;
    CCellValue m_value{-1};
    Operation m_nOperation = opAdd;
    CellType m_nCellType = ctIdName;
    ValueType m_nValueType = vtInteger;
    std::vector<std::unique_ptr<CCellIndex>> m_links;
    Units m_nUnit = unNone;
    bool m_bDirty = true;
    int m_nObjectNumber = 1;
    CCellValue m_cached;
};
