// The texts of the ASL errors: one row per error code, the code being the
// identifier of the text in the engine's own string table.
//
// Codes fall into three bands:
//   15449 to 15454  lexer and script file;
//   15455 + t       the parser's "expected token" errors, t being the
//                   expected EnumTokenType (asl/Lexical.h); only some token
//                   kinds have a text;
//   15700 to 15787  grammar and semantic errors of the parser, run-time
//                   errors of the statements and of the decoded packet.
// Some texts end in blanks or hold double blanks; they are part of the
// text and are kept byte for byte.
#pragma once

#include "platform/Types.h"

#include <span>

struct SAslErrorText
{
    UINT nCode;
    const char* pszText;
};

// The codes the engine raises by name.
enum AslError : UINT
{
    AslErrInvalidNumber = 15449,
    AslErrInvalidCharacter = 15451,
    AslErrCantOpenFile = 15452,
    AslErrInvalidExtension = 15453,
    AslErrUndeclaredIdentifier = 15454,
    // Plus the expected token's EnumTokenType.
    AslErrExpectedTokenBase = 15455,
    AslErrInvalidRange = 15716,
    AslErrUndeclaredSectionType = 15755,
    AslErrStartBitUsed = 15758,
    AslErrSubFieldLength = 15759,
    AslErrUndeclaredField = 15779
};

// The parser's error for an expected token of the kind (an EnumTokenType).
constexpr UINT AslExpectedTokenError(int kind)
{
    return AslErrExpectedTokenBase + static_cast<UINT>(kind);
}

// Every row, in ascending code order.
std::span<const SAslErrorText> AslErrorTexts();

// The text of the code, or nullptr when the code has none.
const char* FindAslErrorText(UINT code);
