// The names and explanations of the protocol errors of every level of the
// item tree, one record per error code. The codes are numbered across the
// levels: packets and bus events 0 to 31, transactions 32 to 38, splits 39
// to 42, transfers 43 to 47. The rows' error cells show the names, the
// "Protocol Errors" dialog lists names and explanations.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <span>

struct ProtocolErrorText
{
    int code;
    const char* name;
    const char* description;
};

enum class ErrorLevel
{
    Packet,
    Transaction,
    Split,
    Transfer
};

struct ErrorCodeRange
{
    int first;
    int last;
};

// Every record, in code order (the code of row i is i).
std::span<const ProtocolErrorText> ProtocolErrorTexts();

// The codes of a level, and its records (row i has code first + i).
ErrorCodeRange ErrorCodesOf(ErrorLevel level);
std::span<const ProtocolErrorText> ProtocolErrorsOf(ErrorLevel level);

// The name and explanation of a code of a level; an empty text for a code
// outside the level.
const char* ProtocolErrorName(ErrorLevel level, int code);
const char* ProtocolErrorDescription(ErrorLevel level, int code);

// The value of a row's protocol-error cell: one code gives "#", the code,
// " - " and its name ("#35 - ACK not found"); several give "#" and each
// code joined by "," ("#32,#37"). Empty without codes.
CString ProtocolErrorCellText(ErrorLevel level, const WORD* codes, int count);
