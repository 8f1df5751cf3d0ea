#include "app/shell/DocumentSaving.h"

#include "app/shell/DocumentRefusal.h"

#include "platform/HeldNotices.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>

namespace saving {

const std::vector<SSaveType>& SaveTypes()
{
    static const std::vector<SSaveType> types = {
        {"CTransfersDoc", "Sample Files (*.smp)|*.smp|", "smp"},
        {"CCustomPrjDoc", "Analyzer/Host Exerciser Project File (*.cpr)|*.cpr|", "cpr"},
        {"CQELTTallyraDoc", "Data Report Files (*.rpt)|*.rpt|", "rpt"},
        {"CAnalAdvDevModeDoc", "Device Emulation File (*.adm)|*.adm|", "adm"},
        {"CAnalAdvOTGDualRoleExrDoc", "Advance OTG Exerciser File (*.aoe)|*.aoe|", "aoe"},
        {"CAnalAdvAdvDevModeDoc", "Advanced Device Emulation File (*.ade)|*.ade|", "ade"},
        {"CAnalCapDoc", "Easy Data Capture File (*.ecp)|*.ecp|", "ecp"},
        {"CAnalAdvCapDoc", "Advanced Data Capture File(*.acp)|*.acp|", "acp"},
        {"CAnalPADoc", "Easy Performance Analyzer File (*.epp)|*.epp|", "epp"},
        {"CAnalAdvPADoc", "Advanced Performance Analyzer File(*.app)|*.app|", "app"},
        {"CTADocument", "Timing Analyzer Sample File(*.tas)|*.tas|", "tas"},
        {"CDBsDoc", "Data Block File (*.dat)|*.dat|", "dat"},
        {"CVBusDroopCurveDoc", "VBus Droop File (*.vbd)|*.vbd|", "vbd"},
        {"CCurveDoc", "Inrush Current File (*.irc)|*.irc|", "irc"},
        {"CUSBDeviceViewDoc", "Scan Descriptor File (*.sdv)|*.sdv|", "sdv"},
        {"CDataReportDoc", "Viewer Data Report File (*.vdr)|*.vdr|", "vdr"},
        {"CReportsDoc", "Report Files (*.rpt)|*.rpt|", "rpt"},
    };
    return types;
}

SSaveType SaveTypeOf(const std::vector<std::string>& classChain)
{
    for (const std::string& name : classChain) {
        for (const SSaveType& type : SaveTypes()) {
            if (name == type.documentClass)
                return type;
        }
    }
    return {"", "All (*.*)|*.*||", ""};
}

bool IsNeverSaved(const std::vector<std::string>& classChain)
{
    return std::any_of(classChain.begin(), classChain.end(),
                       [](const std::string& name) { return name == "CChartDoc"; });
}

std::string PathWithExtension(const std::string& chosen, const std::string& extension)
{
    if (extension.empty())
        return chosen;
    std::string ext = platform::PathExtension(chosen);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == extension ? chosen : chosen + "." + extension;
}

namespace {

bool isDeviceEmulation(const std::vector<std::string>& chain)
{
    return std::any_of(chain.begin(), chain.end(), [](const std::string& name) {
        return name == "CAnalAdvOTGDualRoleExrDoc" || name == "CAnalAdvDevModeDoc" || name == "CAnalAdvAdvDevModeDoc";
    });
}

} // namespace

bool CDocumentSaver::SaveDocument(ISaveDocument* document, const std::string& givenPath, ISaveHost& host)
{
    if (m_bSaving) {
        AfxMessageBox(kSavingInProgress, MB_OK);
        return false;
    }
    m_bSaving = true;
    struct SClear
    {
        bool& flag;
        ~SClear() { flag = false; }
    } clear{m_bSaving};

    host.CommitEdits();
    if (!document)
        return false;
    const std::vector<std::string> chain = document->ClassChain();
    if (IsNeverSaved(chain))
        return false;
    const SSaveType type = SaveTypeOf(chain);

    std::string path = givenPath;
    if (path.empty()) {
        if (document->IsTrace()) {
            document->SetTraceSaveMode(1);
            path = document->AskTracePath();
            if (path.empty())
                return false;
        } else {
            const std::optional<std::string> chosen = host.AskSavePath(type.filter, type.extension);
            if (!chosen)
                return false;
            path = PathWithExtension(*chosen, type.extension);
        }
    } else if (document->IsTrace()) {
        document->SetTraceSaveMode(host.IsSimulation() ? 1 : 0);
    }

    // A path that takes no file is told before the document writes.
    const bool wasModified = document->IsModified();
    if (const std::string why = host.WhyNotWritable(path); !why.empty()) {
        AfxMessageBox(docrefusal::SaveRefusalText(path, why, {}, wasModified).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    // What the document says on its way is held: a save that fails is told
    // once, here; one that succeeds shows it after all.
    platform::CHeldNotices held;
    const bool saved = document->SaveTo(path);
    // A trace in save mode 1 has named, written and reported itself.
    const bool selfManaged = document->IsTrace() && document->GetTraceSaveMode() == 1;
    if (saved || selfManaged)
        held.Release();
    if (saved && !selfManaged) {
        document->SetPathName(path);
        document->SetModified(false);
    }
    if (!saved && !selfManaged) {
        // Nothing was written: the document keeps its file and its state.
        document->SetModified(wasModified);
        std::string said = document->FailureText();
        for (const platform::MessageBoxRequest& notice : held.Notices())
            said += (said.empty() ? "" : "\n") + notice.text;
        held.Drop();
        AfxMessageBox(docrefusal::SaveRefusalText(path, host.WhyNotWritable(path), said, wasModified).c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
    }
    if (isDeviceEmulation(chain))
        document->AfterSave();
    return saved;
}

} // namespace saving
