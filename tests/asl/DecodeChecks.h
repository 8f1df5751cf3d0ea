// Decoding any bytes with the sample scripts, and what every decoding must
// keep: shared by the decoding tests and the ASL decoding fuzz target.
#pragma once

#include "asl/ErrorTexts.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDPacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace asltest {

class SampleEngines
{
public:
    // Compiles every script of the folder, each into an engine of its own.
    explicit SampleEngines(const std::string& folder)
    {
        std::vector<std::string> paths;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".asl")
                paths.push_back(entry.path().string());
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) {
            auto engine = std::make_unique<CUDDInterpreterEngine>();
            engine->Reset();
            engine->LoadAndCompileScript(path.c_str(), "", 0);
            m_engines.push_back(std::move(engine));
        }
    }
    size_t Count() const { return m_engines.size(); }

    // The first way a decoding of input breaks the rules, or empty:
    // - the result is 0 or 1;
    // - every error has a text and a line of the script (from 1);
    // - every field lies within the widest field the language allows, and
    //   its data is no longer than the field;
    // - decoding the same input again gives the same packet.
    std::string DecodeFault(const uint8_t* data, size_t size)
    {
        CByteArray array;
        for (size_t i = 0; i < size; ++i)
            array.Add(data[i]);
        const CAdvAnlzData input(array);
        const BYTE interfaceClass = size ? data[0] : 0xFF;
        for (size_t e = 0; e < m_engines.size(); ++e) {
            CUDDInterpreterEngine& engine = *m_engines[e];
            const std::string which = "script " + std::to_string(e) + ": ";
            std::string first;
            for (int pass = 0; pass < 2; ++pass) {
                std::string text;
                CUDDPacket packet;
                const int result = engine.InterpretPacket(input, packet);
                std::string fault = check(engine, packet, result, text);
                for (int type = 0; type < 256 && fault.empty(); ++type) {
                    if (!engine.IsDescriptorTypeDefined(static_cast<BYTE>(type)))
                        continue;
                    CUDDPacket descriptor;
                    const int r = engine.InterpretDescriptor(input, descriptor, static_cast<BYTE>(type),
                                                             interfaceClass, 0xFF, 0xFF);
                    fault = check(engine, descriptor, r, text);
                }
                if (!fault.empty())
                    return which + fault;
                if (pass == 0)
                    first = text;
                else if (text != first)
                    return which + "a second decoding of the same input differs";
            }
        }
        return std::string();
    }

private:
    static std::string fields(const CFieldArray& list, std::string& text)
    {
        for (const auto& f : list) {
            if (f->GetLength() > 80000)
                return "a field wider than 80,000 bits";
            if (f->GetSubFieldData().GetLength() > f->GetLength())
                return "field data longer than its field";
            text += f->GetId().str() + " " + std::to_string(f->GetStartBit()) + " " +
                    std::to_string(f->GetLength()) + " " + f->GetName().str() + " " +
                    f->GetSubFieldData().ToString(RadixHex, BitTextMsbLeft).str() + "\n";
            const std::string fault = fields(f->GetArrayOfSubfields(), text);
            if (!fault.empty())
                return fault;
        }
        return std::string();
    }

    static std::string check(CUDDInterpreterEngine& engine, const CUDDPacket& packet, int result, std::string& text)
    {
        if (result != 0 && result != 1)
            return "result " + std::to_string(result);
        const CErrorHandler& errors = *engine.GetErrorHandler();
        for (int i = 0; i < errors.GetNumberOfErrors(); ++i) {
            if (!FindAslErrorText(errors.GetErrorCode(i)))
                return "error " + std::to_string(errors.GetErrorCode(i)) + " without a text";
            if (errors.GetErrorLineNumber(i) < 1)
                return "error " + std::to_string(errors.GetErrorCode(i)) + " at line " +
                       std::to_string(errors.GetErrorLineNumber(i));
            text += "error " + std::to_string(errors.GetErrorCode(i)) + "\n";
        }
        text += "result " + std::to_string(result) + " " + packet.GetPacketName().str() + "\n";
        return fields(packet.GetArrayOfFields(), text);
    }

    std::vector<std::unique_ptr<CUDDInterpreterEngine>> m_engines;
};

} // namespace asltest
