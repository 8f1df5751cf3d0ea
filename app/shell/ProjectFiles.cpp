#include "app/shell/ProjectFiles.h"

#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/model/ModelHost.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/UpdateOldProjectDlg.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

namespace projectconversion {

namespace {

bool quiet()
{
    IModelHost* host = modelhost::Get();
    return host && host->IsQuiet();
}

void tellPerformanceNotYet()
{
    if (!quiet())
        AfxMessageBox(kPerformanceNotYet, MB_OK | MB_ICONEXCLAMATION);
}

// An easy or advanced capture project as its document loaded it.
class COldProject : public IOldProject
{
public:
    explicit COldProject(std::unique_ptr<CAnalCapDoc> easy) : m_easy(std::move(easy)) {}
    explicit COldProject(std::unique_ptr<CAnalAdvCapDoc> advanced) : m_advanced(std::move(advanced)) {}

    int GetAnalyzerSpeed() const override { return Settings().GetAnalyzerSpeed(); }
    bool IsTimingAnalyzerSelected() const override { return Settings().m_bTimingAnalyzer != 0; }

    const CAnalPrjSettings& Settings() const
    {
        if (m_easy)
            return m_easy->GetSettings();
        return m_advanced->GetSettings();
    }
    CAnalCapDoc* Easy() const { return m_easy.get(); }
    CAnalAdvCapDoc* Advanced() const { return m_advanced.get(); }

private:
    std::unique_ptr<CAnalCapDoc> m_easy;
    std::unique_ptr<CAnalAdvCapDoc> m_advanced;
};

// A copy of easy capture settings made through their stream, so that the
// custom project holds every one of them.
std::unique_ptr<CAnalCapSettings> CopyThroughStream(CAnalCapSettings& from, const SProjectEnvironment& environment)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        from.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    auto copy = std::make_unique<CAnalCapSettings>(environment);
    CArchive ar(&file, CArchive::load);
    copy->Serialize(ar);
    return copy;
}

} // namespace

CProjectFiles::CProjectFiles(std::function<SProjectEnvironment()> environment,
                             std::function<void(const CString&)> savedCustom)
    : m_environment(std::move(environment)), m_savedCustom(std::move(savedCustom))
{
}

std::unique_ptr<IOldProject> CProjectFiles::Load(EOldProject kind, const std::string& path)
{
    const SProjectEnvironment environment = m_environment ? m_environment() : SProjectEnvironment{};
    switch (kind) {
    case EOldProject::EasyCapture: {
        auto doc = std::make_unique<CAnalCapDoc>(environment);
        if (!doc->OnOpenDocument(path.c_str()))
            return nullptr;
        return std::make_unique<COldProject>(std::move(doc));
    }
    case EOldProject::AdvancedCapture: {
        auto doc = std::make_unique<CAnalAdvCapDoc>(environment);
        if (!doc->OnOpenDocument(path.c_str()))
            return nullptr;
        return std::make_unique<COldProject>(std::move(doc));
    }
    case EOldProject::EasyPerformance:
    case EOldProject::AdvancedPerformance:
        break;
    }
    tellPerformanceNotYet();
    return nullptr;
}

bool CProjectFiles::Store(const IOldProject& project, const std::string& path)
{
    const auto* old = dynamic_cast<const COldProject*>(&project);
    if (!old)
        return false;
    if (old->Easy())
        return old->Easy()->OnSaveDocument(path.c_str()) != FALSE;
    return old->Advanced()->OnSaveDocument(path.c_str()) != FALSE;
}

bool CProjectFiles::WriteCustomProject(EOldProject, const IOldProject& project, const CCustomPrjTemplateInfo& info,
                                       const std::string& path)
{
    const auto* old = dynamic_cast<const COldProject*>(&project);
    if (!old)
        return false;
    const SProjectEnvironment environment = m_environment ? m_environment() : SProjectEnvironment{};
    CCustomPrjDoc doc(environment);
    doc.GetData().SetTemplateInfo(info);
    if (!doc.GetData().CanMakeSettings()) {
        tellPerformanceNotYet();
        return false;
    }
    try {
        if (old->Easy()) {
            doc.GetData().SetSettings(CopyThroughStream(old->Easy()->GetSettings(), environment));
        } else {
            // An advanced capture project gives the settings every project
            // shares.
            auto settings = std::make_unique<CAnalCapSettings>(environment);
            static_cast<CAnalPrjSettings&>(*settings) = old->Advanced()->GetSettings();
            doc.GetData().SetSettings(std::move(settings));
        }
    } catch (const CException&) {
        return false;
    }
    if (m_savedCustom)
        doc.SetPathListener(m_savedCustom);
    return doc.OnSaveDocument(path.c_str()) != FALSE;
}

std::optional<int> CProjectFiles::ReadAnalyzerSpeed(int templateIndex, const std::string& path)
{
    const SProjectEnvironment environment = m_environment ? m_environment() : SProjectEnvironment{};
    switch (templateIndex) {
    case ostrelva::TemplateEasyCapture: {
        CAnalCapDoc doc(environment);
        if (!doc.OnOpenDocument(path.c_str()))
            return std::nullopt;
        return doc.GetSettings().GetAnalyzerSpeed();
    }
    case ostrelva::TemplateAdvancedCapture: {
        CAnalAdvCapDoc doc(environment);
        if (!doc.OnOpenDocument(path.c_str()))
            return std::nullopt;
        return doc.GetSettings().GetAnalyzerSpeed();
    }
    case ostrelva::TemplateCustomProject: {
        CCustomPrjDoc doc(environment);
        if (!doc.OnOpenDocument(path.c_str()) || !doc.GetData().GetSettings())
            return std::nullopt;
        return doc.GetData().GetSettings()->GetAnalyzerSpeed();
    }
    case ostrelva::TemplateEasyPerformance:
    case ostrelva::TemplateAdvancedPerformance:
        tellPerformanceNotYet();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

EUpdateChoice CDialogQuestions::AskUpdate()
{
    if (quiet())
        return EUpdateChoice::Cancel;
    CUpdateOldProjectDlg dialog(m_parent);
    if (dialog.ShowModal() != wxID_OK)
        return EUpdateChoice::Cancel;
    return dialog.GetRemoveOld() ? EUpdateChoice::RemoveOld : EUpdateChoice::HoldOld;
}

} // namespace projectconversion
