/*
 * Works out what a report cell holds and the text it is shown as. A computed cell keeps no
 * pointers to its operands: each link is a page, column and row number looked up through the
 * cell's column, page and report at evaluation, so a cell must sit in a report before its links
 * count. GetValue folds the linked values into the stored one and caches the result until
 * SetDirty. GetValueStr and GetDataStr both start from GetValue, and differ in whether unit and
 * display format are applied.
 */
#include "statreport/ReportCell.h"

#include "statreport/ReportData.h"

#include <cstdlib>
#include <string>

CCellData::CCellData()
{
    m_value.m_nValue = -1;
    // The member initialiser puts -1 only in the integer part; a cell switched to double before it
    // is filled has to read -1 as well.
    m_value.m_dValue = -1.0;
}

CCellData::~CCellData() = default;

CCellData::CCellData(const CCellData& other) : CObject()
{
    *this = other;
}

// A copy made while m_bDirty is false goes on returning the source's cached result. A dirty one
// computes from the links of the target, which stay in place.
CCellData& CCellData::operator=(const CCellData& other)
{
    if (this == &other)
        return *this;
    m_nCellType = other.m_nCellType;
    m_nOperation = other.m_nOperation;
    m_nValueType = other.m_nValueType;
    m_nHasLink = other.m_nHasLink;
    m_nFilterPass = other.m_nFilterPass;
    m_value = other.m_value;
    m_nUnit = other.m_nUnit;
    m_nLength = other.m_nLength;
    m_strComment = other.m_strComment;
    m_bDirty = other.m_bDirty;
    m_cached = other.m_cached;
    return *this;
}

bool CCellData::operator==(const CCellData& other) const
{
    if (m_nCellType != other.m_nCellType || m_nValueType != other.m_nValueType)
        return false;
    switch (m_nValueType) {
    case vtInteger:
        return m_value.m_nValue == other.m_value.m_nValue;
    case vtDouble:
        return m_value.m_dValue == other.m_value.m_dValue;
    default:
        // Changing the value type keeps the other parts, so two cells of equal text still differ
        // when their double parts do.
        return m_value.m_strValue == other.m_value.m_strValue && m_value.m_dValue == other.m_value.m_dValue;
    }
}

void CCellData::DeleteAll()
{
    m_nFilterPass = 1;
    m_nOperation = opAdd;
    m_nUnit = unNone;
    m_nLength = 8;
    m_strComment.Empty();
    m_links.clear();
}

// Neither the other parts nor the cached result change, so a cell already evaluated needs SetDirty
// before GetValue returns the new value.
void CCellData::SetCellData(const CCellValue& value)
{
    switch (m_nValueType) {
    case vtInteger:
        m_value.m_nValue = value.m_nValue;
        break;
    case vtString:
        m_value.m_strValue = value.m_strValue;
        break;
    default:
        m_value.m_dValue = value.m_dValue;
        break;
    }
}

void CCellData::AddCellIndexs(CCellIndex* index)
{
    m_links.emplace_back(index);
}

// A cell without a column, page or report above it finds nothing, and GetValue then passes over
// the link.
CCellData* CCellData::resolve(const CCellIndex& link) const
{
    const CSTRReportDataItem* page = m_pParent ? m_pParent->m_pParent : nullptr;
    const CSTRReportItems* report = page ? page->GetParent() : nullptr;
    return report ? report->GetCell(link.m_nPage, link.m_nColumn, link.m_nRow) : nullptr;
}

namespace {

// The value is passed apart from its cell because GetValue hands in a computed value and
// GetValueTotal a stored one.
double numberOf(const CCellData& cell, const CCellValue& value)
{
    return cell.GetCellValType() == vtInteger ? static_cast<double>(value.m_nValue) : value.m_dValue;
}

} // namespace

CCellValue CCellData::GetValue()
{
    if (!m_bDirty)
        return m_cached;
    // Cleared before the links are followed: a chain of links that leads back here then gets the
    // previous cached value instead of recursing without end.
    m_bDirty = false;
    if (!m_nFilterPass || (m_nCellType != ctTotal && m_nCellType != ctComputed)) {
        m_cached = m_value;
        return m_cached;
    }
    // The stored value is the starting operand. With 10 stored, subtracting links of 3 and 2 gives
    // 5; a fresh integer cell holds -1, so adding 4 and 5 gives 8 unless 0 is stored first.
    CCellValue sum = m_value;
    float total = 0.0f;
    const size_t n = m_links.size();
    for (size_t k = 0; k < n; ++k) {
        if (!m_links[k])
            continue;
        const CCellIndex& link = *m_links[k];
        CCellData* target = resolve(link);
        if (!target)
            continue;
        // The link names the row, so its page answers for the row's filters
        // and grouping without searching the column.
        const CSTRReportDataItem* page = target->m_pParent ? target->m_pParent->m_pParent : nullptr;
        // One cell failing its filter anywhere in the row takes the whole row out of the result.
        if (page ? !page->RowPasses(link.m_nRow) : !target->m_nFilterPass)
            continue;
        if (m_nCellType == ctTotal && page && !page->IsRowShown(link.m_nRow))
            continue;
        const CCellValue v = target->GetValue();
        const bool targetText = target->m_nValueType == vtString;
        switch (m_nOperation) {
        case opSubtract:
        case opMultiply:
        case opDivide:
            // Integer division truncates, 7 / 2 giving 3, and a zero divisor is passed over
            // because dividing by it is undefined. Text operands have no part in double
            // arithmetic.
            if (m_nValueType == vtInteger) {
                if (m_nOperation == opSubtract)
                    sum.m_nValue -= v.m_nValue;
                else if (m_nOperation == opMultiply)
                    sum.m_nValue *= v.m_nValue;
                else if (v.m_nValue != 0)
                    sum.m_nValue /= v.m_nValue;
            } else if (m_nValueType == vtDouble && !targetText) {
                const double d = numberOf(*target, v);
                if (m_nOperation == opSubtract)
                    sum.m_dValue -= d;
                else if (m_nOperation == opMultiply)
                    sum.m_dValue *= d;
                else
                    sum.m_dValue /= d;
            }
            break;
        // The first link supplies the total through its own links, the last one the share. If the
        // first links to stored values 20, 30 and 50 and the last is worth 25, the result is 25.0.
        // It replaces the double part, so the stored value does not enter.
        case opPercent:
            if (k == 0)
                total = static_cast<float>(GetValueTotal(target));
            if (k == n - 1)
                sum.m_dValue = numberOf(*target, v) / total * 100.0;
            break;
        default:
            if (m_nValueType == vtInteger)
                sum.m_nValue += v.m_nValue;
            else if (m_nValueType == vtDouble && !targetText)
                sum.m_dValue += numberOf(*target, v);
            break;
        }
    }
    m_cached = sum;
    return m_cached;
}

// Reads stored values directly, so nothing is evaluated and neither filters nor hidden rows
// matter. The links of first are looked up in this cell's report.
double CCellData::GetValueTotal(const CCellData* first) const
{
    if (!first)
        return 0.0;
    float total = 0.0f;
    for (const auto& link : first->m_links) {
        const CCellData* cell = link ? resolve(*link) : nullptr;
        if (!cell || cell->m_nValueType == vtString)
            continue;
        total = static_cast<float>(total + numberOf(*cell, cell->m_value));
    }
    return total;
}

CString CCellData::GetValueStr()
{
    const CCellValue v = GetValue();
    CString text;
    if (m_nValueType == vtInteger) {
        text.Format("%i", v.m_nValue);
    } else if (m_nValueType == vtString) {
        text = v.m_strValue;
    } else if (m_nUnit != unSeconds) {
        const int n = m_nLength;
        if (m_nOperation == opPercent && v.m_dValue < 0.01) {
            // The exponent without leading zeros: 2.50e-3.
            CString raw;
            raw.Format("%.*e", n, v.m_dValue);
            const std::string s = raw.str();
            const size_t e = s.find('e');
            std::string mantissa = s.substr(0, e);
            std::string exponent = s.substr(e + 1);
            std::string sign;
            if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
                if (exponent[0] == '-')
                    sign = "-";
                exponent.erase(0, 1);
            }
            // The last digit is kept, so an exponent of +00 becomes 0 and a zero percentage with
            // two decimals reads 0.00e0.
            while (exponent.size() > 1 && exponent[0] == '0')
                exponent.erase(0, 1);
            text = CString(mantissa + "e" + sign + exponent);
        } else {
            text.Format("%.*f", n, v.m_dValue);
        }
    } else {
        const double d = v.m_dValue;
        const char* unit;
        double f;
        // The comparisons are strict: 0.0025 shows as 2.5 ms, and exactly 1.0 as 1000 ms.
        if (d > 1.0) {
            unit = " s ";
            f = d;
        } else if (d / 0.001 > 1.0) {
            unit = " ms ";
            f = d / 0.001;
        } else if (d / 1e-6 > 1.0) {
            unit = " us ";
            f = d / 1e-6;
        } else if (d / 1e-9 > 1.0) {
            unit = " ns ";
            f = d / 1e-9;
        } else {
            f = d / 1e-12;
            // Zero fails every comparison above and would otherwise be shown in picoseconds.
            unit = f == 0.0 ? " s " : " ps ";
        }
        text.Format("%.*f%s", m_nLength, static_cast<double>(static_cast<float>(f)), unit);
    }
    const int format = m_pParent ? m_pParent->m_nDisplayFormat : 4;
    if (format == 1) {
        // The number is read back from the text built above, so decimals and unit fall away. Only
        // the low byte is shown: 300 gives 0x2C.
        const long long value = std::atoll(text);
        text.Format("0x%02X", static_cast<unsigned>(value & 0xFF));
    } else if (format == 3) {
        unsigned long long value = static_cast<unsigned long long>(std::atoll(text));
        std::string bits;
        // Runs at least once so that zero still yields a digit.
        do {
            bits.insert(bits.begin(), static_cast<char>('0' + (value & 1)));
            value >>= 1;
        } while (value);
        // The length serves as the bit count here: 5 shows as 00000101 b with length 8 and as 01 b
        // with length 2.
        const size_t n = static_cast<size_t>(m_nLength > 0 ? m_nLength : 1);
        if (bits.size() < n)
            bits.insert(0, n - bits.size(), '0');
        else
            bits = bits.substr(bits.size() - n);
        text = CString(bits + " b");
    }
    return text;
}

// Skips unit scaling and display format, so 0.0025 seconds is exported as 0.002500000000.
CString CCellData::GetDataStr()
{
    const CCellValue v = GetValue();
    CString text;
    if (m_nValueType == vtInteger)
        text.Format("%i", v.m_nValue);
    else if (m_nValueType == vtDouble)
        text.Format("%.12f", v.m_dValue);
    else
        text = v.m_strValue;
    return text;
}
