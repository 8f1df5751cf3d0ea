#include "app/model/ItemDecoding.h"

#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/TracePosition.h"
#include "asl/ErrorHandler.h"

namespace itemdecoding {

BOOL IsUserDefined(CHLDInterpreter* interpreter)
{
    const CHLDProtocolEndPoints* entry = interpreter->GetProtocolEntry();
    return entry && entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined && interpreter->RunsScript()
               ? TRUE
               : FALSE;
}

void DecodeUserDefined(CHLDInterpreter* interpreter, const SState& state)
{
    CTracePosition scratch;
    interpreter->InterpretToPackets(state.start, &scratch, &state.items);
    state.result = interpreter->FindItem(state.start);
    state.errors.RemoveAllErrors();
    if (const CErrorHandler* errors = interpreter->GetScriptErrors())
        state.errors = *errors;
}

CHLDTransferInfo* Interpret(CHLDInterpreter* interpreter, const CTracePosition& start)
{
    interpreter->Interpret(start);
    return interpreter->FindItem(start);
}

const SMembers& CMembers::Empty()
{
    static const SMembers empty;
    return empty;
}

void DecodeOnDemand(const SState& state)
{
    if (!state.interpreter || !state.result || !state.items.IsEmpty())
        return;
    CTracePosition scratch;
    state.interpreter->InterpretToPackets(state.start, &scratch, &state.items);
}

void DeleteItems(CObArray& items)
{
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        delete items[i];
    items.RemoveAll();
}

void DeleteLayout(CHLDFieldBlockList* layout)
{
    delete layout;
}

} // namespace itemdecoding
