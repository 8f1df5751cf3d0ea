#include "asl/Statements.h"

CBlock::~CBlock()
{
    // Statements go from the last to the first.
    while (!m_Statements.empty())
        m_Statements.pop_back();
}

void CBlock::AddStatement(std::unique_ptr<CStatement> statement)
{
    m_Statements.push_back(std::move(statement));
}

CIfBranch* CIfStatement::AddBranch()
{
    m_Branches.push_back(std::make_unique<CIfBranch>());
    return m_Branches.back().get();
}
