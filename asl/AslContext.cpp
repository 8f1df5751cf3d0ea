#include "asl/AslContext.h"

CAslContext::CAslContext() : m_pOwnErrors(std::make_unique<CErrorHandler>()), m_pErrors(m_pOwnErrors.get()) {}

CAslContext::CAslContext(CErrorHandler& errors) : m_pErrors(&errors) {}

CAslContext& CAslContext::Program()
{
    static CAslContext context(CErrorHandler::Shared());
    return context;
}

const SMemValue* CAslContext::FindMemValue(const CString& name) const
{
    for (const SMemValue& record : m_MemValues)
        if (record.strName.CompareNoCase(name) == 0)
            return &record;
    return nullptr;
}

void CAslContext::SetMemValue(const CString& name, const CAdvAnlzData& value)
{
    for (SMemValue& record : m_MemValues)
        if (record.strName.CompareNoCase(name) == 0) {
            record.strName = name;
            record.value = value;
            return;
        }
    m_MemValues.push_back(SMemValue{name, value});
}
