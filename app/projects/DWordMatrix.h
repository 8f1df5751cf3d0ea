// CDWordMatrix: a small matrix of words, row-major, which a splitter
// window uses as its table of pane windows. The entries are as wide as a
// pointer so that a window's address fits one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CDWordMatrix
{
public:
    using Entry = std::uintptr_t;

    CDWordMatrix() = default;
    virtual ~CDWordMatrix() = default;
    CDWordMatrix(const CDWordMatrix&) = delete;
    CDWordMatrix& operator=(const CDWordMatrix&) = delete;

    // Records both counts and makes rows x columns entries, all 0 (any
    // earlier entries go). Negative counts, or more entries than
    // kMaxEntries, leave the matrix empty and give false.
    bool Create(int rows, int columns)
    {
        m_storage.reset();
        m_nRows = 0;
        m_nColumns = 0;
        if (rows < 0 || columns < 0 || (columns != 0 && rows > kMaxEntries / columns))
            return false;
        m_nRows = rows;
        m_nColumns = columns;
        if (rows * columns > 0)
            m_storage = std::make_unique<Entry[]>(static_cast<size_t>(rows * columns));
        return true;
    }

    int GetRows() const { return m_nRows; }
    int GetColumns() const { return m_nColumns; }
    // The storage (nullptr while empty): entry (r, c) is data[r x columns + c].
    Entry* GetData() { return m_storage.get(); }
    const Entry* GetData() const { return m_storage.get(); }
    // Entry (r, c); nullptr outside the matrix.
    Entry* At(int row, int column)
    {
        if (row < 0 || row >= m_nRows || column < 0 || column >= m_nColumns)
            return nullptr;
        return &m_storage[static_cast<size_t>(row * m_nColumns + column)];
    }

    static constexpr int kMaxEntries = 1 << 20;

private:
    std::unique_ptr<Entry[]> m_storage;
    int m_nRows = 0;
    int m_nColumns = 0;
};
