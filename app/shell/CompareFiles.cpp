#include "app/shell/CompareFiles.h"

#include "platform/Exceptions.h"
#include "platform/File.h"

#include <array>
#include <cstring>
#include <memory>

SCompareOutcome CompareFileContents(const std::string& firstPath, const std::string& secondPath)
{
    SCompareOutcome outcome;
    try {
        CFile first(firstPath.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
        CFile second(secondPath.c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
        std::array<char, 2048> a{};
        std::array<char, 2048> b{};
        for (;;) {
            const UINT na = first.Read(a.data(), static_cast<UINT>(a.size()));
            const UINT nb = second.Read(b.data(), static_cast<UINT>(b.size()));
            if (na != nb || std::memcmp(a.data(), b.data(), na) != 0) {
                outcome.result = ECompareResult::Different;
                break;
            }
            if (na == 0) {
                outcome.result = ECompareResult::Identical;
                break;
            }
        }
    } catch (const CFileException& e) {
        outcome.result = ECompareResult::Failed;
        outcome.error = static_cast<const char*>(e.GetErrorMessage());
    }
    return outcome;
}

namespace comparefiles {

const char* StatusAfterBrowse(bool firstField, bool otherFieldEmpty)
{
    if (!otherFieldEmpty)
        return kStatusBoth;
    return firstField ? kStatusFirstOnly : kStatusSecondOnly;
}

const char* StatusAfterTyping(bool firstEmpty, bool secondEmpty)
{
    return !firstEmpty && !secondEmpty ? kStatusBoth : kStatusSelect;
}

const char* MissingPathMessage(bool firstEmpty, bool secondEmpty)
{
    if (firstEmpty && secondEmpty)
        return "Select files that you wish to compare";
    if (firstEmpty)
        return "Select first file that you wish to compare";
    if (secondEmpty)
        return "Select second file that you wish to compare";
    return nullptr;
}

} // namespace comparefiles
