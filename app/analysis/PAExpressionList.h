// The performance analyzer's variables and expressions.
//
// After a performance run the project settings put the measured values
// into the variables (slots 0 to 3 the counts of counters 1 to 4, 4 to 7
// the times of timers 1 to 4, 8 the run's time interval) and evaluate the
// enabled expressions. An expression keeps its text in a stored form in
// which every variable is "P" and its slot number, so renaming a variable
// renames it in every expression at once.
//
// The list owns 32 expression slots; the count says how many leading slots
// are in use. Variable names, values and flags are not part of the stream.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>

class CArchive;

class CPAExpression
{
public:
    CPAExpression() = default;
    virtual ~CPAExpression() = default;
    CPAExpression(const CPAExpression& other) { *this = other; }
    // Copies name, stored form, enabled flag and unit (not the format word).
    CPAExpression& operator=(const CPAExpression& other);

    // One record: u32 format word, name, stored form, unit, u32 enabled.
    void Serialize(CArchive& ar);

    const CString& GetName() const { return m_strName; }
    const CString& GetStoredForm() const { return m_strStored; }
    const CString& GetUnit() const { return m_strUnit; }
    DWORD IsEnabled() const { return m_bEnabled; }

private:
    DWORD m_dwFormat = 1;
    DWORD m_bEnabled = 1;
    CString m_strUnit;
    CString m_strStored;
    CString m_strName;
};

class CPAExpressionList
{
public:
    static constexpr int kVariableSlots = 40;
    static constexpr int kMaxExpressions = 32;

    // Nine named variables ("P1Count" to "P4Count", "P1Time" to "P4Time",
    // "TimeInterval"), every variable flag set, no expression.
    CPAExpressionList();
    virtual ~CPAExpressionList();

    // Copies the variable count, names, values and flags, the expression
    // count and every expression slot; the list format word stays.
    CPAExpressionList& operator=(const CPAExpressionList& other);
    CPAExpressionList(const CPAExpressionList&) = delete;

    // u32 list format word, i32 expression count n, then n expression
    // records, read into slots 0 to n - 1. A count outside 0 to 32, or one
    // the archive cannot hold, throws CArchiveException before anything is
    // read into the slots.
    void Serialize(CArchive& ar);

    // How many leading variable slots take part in name look-up.
    int GetVariableCount() const { return m_nVariableCount; }
    // Slots outside 0 to 39 are ignored (getters give "", 0.0 and 0).
    CString GetVariableName(int slot) const;
    void SetVariableName(int slot, const CString& name);
    double GetVariableValue(int slot) const;
    // Returns the previous value.
    double SetVariableValue(int slot, double value);
    DWORD IsVariableEnabled(int slot) const;
    // Returns the previous flag.
    DWORD SetVariableEnabled(int slot, DWORD enabled);

    int GetExpressionCount() const { return m_nExpressionCount; }
    // Expression slot index (0 to 31, in use or not); nullptr outside.
    const CPAExpression* GetExpression(int index) const;

private:
    static bool isSlot(int slot) { return slot >= 0 && slot < kVariableSlots; }

    int m_nVariableCount = 9;
    std::array<CString, kVariableSlots> m_names;
    std::array<double, kVariableSlots> m_values{};
    int m_nExpressionCount = 0;
    std::array<CPAExpression, kMaxExpressions> m_expressions;
    DWORD m_dwFormat = 1;
    std::array<DWORD, kVariableSlots> m_variableEnabled;
};
