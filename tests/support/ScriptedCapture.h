// A scripted capture in the board's memories: the script's port-1 records,
// its protocol-error words and, when it wrote to port 2, that port's
// records; with the steps that attach them to a transaction recognizer or a
// split and transfer builder.
//
//   capture_test::CScriptedCapture capture(capture_test::ScriptMixedSession);
//   ASSERT_TRUE(capture.IsInstalled());
//   CTransactionRecognizer r;
//   ASSERT_EQ(capture.Recognize(r), 1);
#pragma once

#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TransactionRecognizer.h"
#include "app/hardware/MemoryImages.h"
#include "support/CaptureBuilder.h"

#include <functional>

namespace capture_test {

class CScriptedCapture
{
public:
    using Script = std::function<void(CCaptureBuilder&)>;

    explicit CScriptedCapture(const Script& write)
    {
        write(script);
        script.Finish();
        m_bInstalled = script.Install(port1, 1) && script.InstallErrors(errors) &&
                       (script.Records(2).empty() || script.Install(port2, 2));
    }

    bool IsInstalled() const { return m_bInstalled; }
    CSamplingRam* Port2() { return script.Records(2).empty() ? nullptr : &port2; }

    // The recognizer attached, indexed and its table built.
    int Recognize(CTransactionRecognizer& r, const SCaptureParameters* parameters = nullptr)
    {
        r.GetDecoder()->AttachStored(parameters, &errors, &port1, Port2());
        if (!r.GetDecoder()->BuildIndexes(1, TRUE))
            return 0;
        r.ConfigureStored(parameters);
        return r.BuildTable();
    }
    int Build(CSplitTransferBuilder& builder, const SCaptureParameters* parameters = nullptr)
    {
        return builder.BuildStored(parameters, &errors, &port1, Port2());
    }

    CCaptureBuilder script;
    CSamplingRam port1;
    CSamplingRam port2;
    CProtocolErrorRam errors;

private:
    bool m_bInstalled = false;
};

} // namespace capture_test
