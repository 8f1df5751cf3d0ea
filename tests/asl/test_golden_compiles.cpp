// Every script of tests/data/asl/compile compiles to exactly the error list
// of its ".errors" file (one "code line" pair a line, in order), with LF
// and with CR LF line ends; and every position the compiler records points
// at the text it names in both copies.
#include "asl/CompileScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

namespace {

using asltest::ErrorList;

ErrorList ReadExpected(const std::string& path)
{
    ErrorList list;
    std::istringstream in(asltest::ReadFile(path));
    UINT code = 0;
    int line = 0;
    while (in >> code >> line)
        list.emplace_back(code, line);
    return list;
}

std::string Describe(const ErrorList& list)
{
    std::string text;
    for (const auto& [code, line] : list)
        text += std::to_string(code) + "@" + std::to_string(line) + " ";
    return text;
}

// Where a position lies in the text: the start of line (line - 1, from 0)
// plus column - 2; npos for a position outside the text.
size_t OffsetOf(const std::string& text, const SAslPosition& pos)
{
    size_t offset = 0;
    for (int line = 1; line < pos.nLine; ++line) {
        const size_t end = text.find_first_of("\r\n", offset);
        if (end == std::string::npos)
            return std::string::npos;
        offset = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    offset += static_cast<size_t>(pos.nColumn - 2);
    return offset <= text.size() ? offset : std::string::npos;
}

bool StartsWithNoCase(const std::string& text, size_t offset, const std::string& word)
{
    if (offset == std::string::npos || offset + word.size() > text.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[offset + i])) !=
            std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// Each recorded position of the layout names the text it should.
void CheckPositions(const std::string& text, const CAslScriptLayout& layout, const std::string& label)
{
    auto at = [&](const SAslPosition& pos, const std::string& word, const char* what) {
        if (!pos.IsSet())
            return;
        EXPECT_TRUE(StartsWithNoCase(text, OffsetOf(text, pos), word))
            << label << ": " << what << " at " << pos.nLine << ":" << pos.nColumn << " is not '" << word << "'";
    };
    auto before = [&](const SAslPosition& pos, const std::string& word, const char* what) {
        if (!pos.IsSet())
            return;
        const size_t offset = OffsetOf(text, pos);
        EXPECT_TRUE(offset != std::string::npos && offset >= word.size() &&
                    StartsWithNoCase(text, offset - word.size(), word))
            << label << ": " << what << " does not follow '" << word << "'";
    };
    auto written = [&](const SAslWritten& w, const char* what) {
        if (w.pos.IsSet())
            at(w.pos, w.strText.str(), what);
    };
    at(layout.transferRequirement, "ProtocolTransferRequirement", "transfer requirement");
    at(layout.transferDefinition, "ProtocolTransferDefinition", "transfer definition");
    if (!layout.strSecondCommandName.IsEmpty())
        at(layout.protocolCommand, layout.strSecondCommandName.str(), "protocol command");
    before(layout.extractionEnd, "End", "extraction end");
    at(layout.decodingHeaderStart, "Decoding", "decoding header");
    before(layout.decodingHeaderEnd, "]", "decoding header end");
    for (const SAslSectionLayout* section : {&layout.decoding, &layout.descriptors}) {
        at(section->optionsStart, "DefineOptions", "options");
        at(section->optionsEnd, "EndOptions", "options end");
        at(section->rangesStart, "ValidRanges", "ranges");
        at(section->rangesEnd, "EndValidRanges", "ranges end");
        at(section->blockOpen, "{", "block");
        at(section->blockClose, "}", "block end");
        for (const SAslLookUpLayout& entry : section->lookUps) {
            written(entry.fieldId, "option field");
            written(entry.rangeFieldId, "range field");
            written(entry.rangeLow, "range low");
            written(entry.rangeHigh, "range high");
            for (const SAslOptionLayout& option : entry.options) {
                at(option.name.pos, "\"" + option.name.strText.str() + "\"", "option name");
                written(option.low, "option low");
                written(option.high, "option high");
            }
        }
    }
    for (const SAslEndpointLayout& endpoint : layout.endpoints) {
        written(endpoint.id, "endpoint id");
        at(endpoint.numberKeyword, "EndpointNumber", "number keyword");
        at(endpoint.typeKeyword, "EndpointType", "type keyword");
        at(endpoint.maxPacketSizeKeyword, "MaximumPacketSize", "size keyword");
        at(endpoint.directionKeyword, "Direction", "direction keyword");
        written(endpoint.number, "number");
        written(endpoint.type, "type");
        written(endpoint.maxPacketSize, "size");
        written(endpoint.direction, "direction");
    }
}

TEST(AslGoldenCompiles, EveryScriptGivesItsErrorListWithEitherLineEnd)
{
    const std::filesystem::path folder = std::filesystem::path(asltest::TestDataFolder()) / "asl" / "compile";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".asl")
            scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    ASSERT_FALSE(scripts.empty());

    testsupport::TempFolder temp;
    for (const auto& script : scripts) {
        const std::string name = script.stem().string();
        const std::string source = asltest::ReadFile(script.string());
        const ErrorList expected = ReadExpected((folder / (name + ".errors")).string());
        for (bool crlf : {false, true}) {
            const std::string text = asltest::WithLineEnds(source, crlf);
            const std::string label = name + (crlf ? " (CR LF)" : " (LF)");
            asltest::CompiledScript compiled(temp, text, name);
            EXPECT_EQ(compiled.Errors(), expected)
                << label << ": got " << Describe(compiled.Errors()) << ", expected " << Describe(expected);
            // The result counts only whole parts; an error-free script has
            // compiled whole.
            if (expected.empty()) {
                EXPECT_EQ(compiled.Result(), 1) << label;
            }
            CheckPositions(text, compiled.Layout(), label);
        }
    }
}

} // namespace
