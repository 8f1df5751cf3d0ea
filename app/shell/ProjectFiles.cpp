/*
 * Carries out the file side of the project conversion with the project document classes. Load
 * opens an old file in the document of its kind and hands it back wrapped as an IOldProject; Store
 * and WriteCustomProject later unwrap it to reach that document and its settings. For a custom
 * project the settings are copied into a new document, which is then saved. ReadAnalyzerSpeed
 * works apart from this, opening a document just long enough to read one value. Each operation
 * asks anew for the environment that supplies the settings' defaults.
 */
#include "app/shell/ProjectFiles.h"

#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/model/ModelHost.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/UpdateOldProjectDlg.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <typeinfo>

namespace projectconversion {

namespace {

bool quiet()
{
    // Without a model host the program does not count as quiet, and questions are asked.
    IModelHost* host = modelhost::Get();
    return host && host->IsQuiet();
}

// An easy or advanced capture project as its document loaded it.
class COldProject : public IOldProject
{
public:
    // Each constructor fills one of the three pointers and leaves the others null. The accessors
    // below rely on this to tell the kinds apart, so a new kind needs its own pointer and a branch
    // in Held and Store.
    explicit COldProject(std::unique_ptr<CAnalCapDoc> easy) : m_easy(std::move(easy)) {}
    explicit COldProject(std::unique_ptr<CAnalAdvCapDoc> advanced) : m_advanced(std::move(advanced)) {}
    explicit COldProject(std::unique_ptr<CPerfProjectDoc> performance) : m_performance(std::move(performance)) {}

    int GetAnalyzerSpeed() const override { return Settings().GetAnalyzerSpeed(); }
    bool IsTimingAnalyzerSelected() const override { return Settings().m_bTimingAnalyzer != 0; }

    const CAnalPrjSettings& Settings() const { return Held(); }
    // Returns a changeable reference from a const method, which works because a const unique_ptr
    // does not make its object const. The stream copies need it, as they take the settings by
    // non-const reference.
    CAnalPrjSettings& Held() const
    {
        if (m_easy)
            return m_easy->GetSettings();
        if (m_performance)
            return m_performance->GetProjectSettings();
        // Reached only when the other two pointers are null, so the advanced document is the one
        // held.
        return m_advanced->GetSettings();
    }
    CAnalCapDoc* Easy() const { return m_easy.get(); }
    CAnalAdvCapDoc* Advanced() const { return m_advanced.get(); }
    CPerfProjectDoc* Performance() const { return m_performance.get(); }

private:
    std::unique_ptr<CAnalCapDoc> m_easy;
    std::unique_ptr<CAnalAdvCapDoc> m_advanced;
    std::unique_ptr<CPerfProjectDoc> m_performance;
};

// The settings a performance custom project makes for its template, holding
// the old project's: through their stream when they are of one class (so
// that every value comes along), else the part the classes share.
std::unique_ptr<CAnalPrjSettings> PerformanceSettingsFrom(CAnalPrjSettings& from, const PerformanceSettingsMaker& make,
                                                          bool advanced)
{
    std::unique_ptr<CAnalPrjSettings> to = make(advanced);
    const CAnalPrjSettings& made = *to;
    // typeid on a reference to a polymorphic object compares the actual classes, not the declared
    // base. When they differ, the assignment below goes through CAnalPrjSettings and copies just
    // that part; the other values stay as the maker set them.
    if (typeid(made) != typeid(from)) {
        *to = from;
        return to;
    }
    CMemFile file;
    {
        // The inner block ends the storing archive before the file is rewound, so all bytes are in
        // the file and loading starts at the first one.
        CArchive ar(&file, CArchive::store);
        from.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    to->Serialize(ar);
    return to;
}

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
    // The copy starts with the environment's defaults, then takes its values from the stream.
    // Loading must read what storing wrote, in the same order, so a change to Serialize has to
    // keep both directions in step.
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
    // An empty std::function throws when called, so without a provider a default environment is
    // used.
    const SProjectEnvironment environment = m_environment ? m_environment() : SProjectEnvironment{};
    switch (kind) {
    case EOldProject::EasyCapture: {
        auto doc = std::make_unique<CAnalCapDoc>(environment);
        // When opening fails, the document is freed on return and the caller gets null. Otherwise
        // the returned project owns it.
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
    case EOldProject::AdvancedPerformance: {
        // Both performance documents share this base class, so one pointer serves either kind and
        // COldProject needs no separate case for them.
        std::unique_ptr<CPerfProjectDoc> doc;
        if (kind == EOldProject::EasyPerformance)
            doc = std::make_unique<CAnalPADoc>(environment);
        else
            doc = std::make_unique<CAnalAdvPADoc>(environment);
        if (!doc->OnOpenDocument(path.c_str()))
            return nullptr;
        return std::make_unique<COldProject>(std::move(doc));
    }
    }
    return nullptr;
}

bool CProjectFiles::Store(const IOldProject& project, const std::string& path)
{
    // Only projects made by Load can be stored; another implementation of IOldProject is refused
    // with false.
    const auto* old = dynamic_cast<const COldProject*>(&project);
    if (!old)
        return false;
    if (old->Easy())
        return old->Easy()->OnSaveDocument(path.c_str()) != FALSE;
    if (old->Performance())
        return old->Performance()->OnSaveDocument(path.c_str()) != FALSE;
    return old->Advanced()->OnSaveDocument(path.c_str()) != FALSE;
}

// The kind argument is unnamed and not used: the project kind in the template information and the
// document held by the project decide how the settings are made.
bool CProjectFiles::WriteCustomProject(EOldProject, const IOldProject& project, const CCustomPrjTemplateInfo& info,
                                       const std::string& path)
{
    const auto* old = dynamic_cast<const COldProject*>(&project);
    if (!old)
        return false;
    const SProjectEnvironment environment = m_environment ? m_environment() : SProjectEnvironment{};
    const PerformanceSettingsMaker performance = MakePerformanceSettingsMaker(environment);
    CCustomPrjDoc doc(environment, performance);
    // The template information goes in before the settings, and both must be in place before the
    // document is saved.
    doc.GetData().SetTemplateInfo(info);
    try {
        if (info.GetProjectKind() == CCustomPrjData::kPerformanceKind) {
            // The template's component flag, not the old document's class, chooses between
            // advanced and easy performance settings. If the maker returns the same class as the
            // old settings, every streamed value is carried over.
            doc.GetData().SetSettings(PerformanceSettingsFrom(
                old->Held(), performance, info.IsComponentEnabled(CCustomPrjData::kAdvancedPerformanceComponent)));
        } else if (old->Easy()) {
            doc.GetData().SetSettings(CopyThroughStream(old->Easy()->GetSettings(), environment));
        } else {
            // An advanced capture or a performance project gives the
            // settings every project shares.
            auto settings = std::make_unique<CAnalCapSettings>(environment);
            // The cast makes this an assignment of the shared base part only. The values that
            // CAnalCapSettings adds keep what its constructor gave them from the environment.
            static_cast<CAnalPrjSettings&>(*settings) = old->Settings();
            doc.GetData().SetSettings(std::move(settings));
        }
    } catch (const CException&) {
        // Copying settings through an archive can throw. The document has not been saved at this
        // point, so nothing has been written to the path.
        return false;
    }
    // The listener is attached before saving so that it is there to hear this save's path.
    if (m_savedCustom)
        doc.SetPathListener(m_savedCustom);
    return doc.OnSaveDocument(path.c_str()) != FALSE;
}

std::optional<int> CProjectFiles::ReadAnalyzerSpeed(int templateIndex, const std::string& path)
{
    const SProjectEnvironment environment = m_environment ? m_environment() : SProjectEnvironment{};
    // Each case opens a local document that is discarded on return, so reading the speed leaves no
    // document open. An unreadable file gives nothing, which callers must keep apart from speed 0,
    // a valid value meaning high.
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
        CCustomPrjDoc doc(environment, MakePerformanceSettingsMaker(environment));
        // A custom project may open and still hold no settings, so the pointer is tested before it
        // is used. The test runs only after a successful open.
        if (!doc.OnOpenDocument(path.c_str()) || !doc.GetData().GetSettings())
            return std::nullopt;
        return doc.GetData().GetSettings()->GetAnalyzerSpeed();
    }
    case ostrelva::TemplateEasyPerformance: {
        CAnalPADoc doc(environment);
        if (!doc.OnOpenDocument(path.c_str()))
            return std::nullopt;
        return doc.GetSettings().GetAnalyzerSpeed();
    }
    case ostrelva::TemplateAdvancedPerformance: {
        CAnalAdvPADoc doc(environment);
        if (!doc.OnOpenDocument(path.c_str()))
            return std::nullopt;
        return doc.GetSettings().GetAnalyzerSpeed();
    }
    default:
        // Templates other than the five project ones have no speed to report.
        return std::nullopt;
    }
}

EUpdateChoice CDialogQuestions::AskUpdate()
{
    // Cancel makes ConvertProject stop before it makes the temporary copy, so a quiet run writes
    // no files.
    if (quiet())
        return EUpdateChoice::Cancel;
    CUpdateOldProjectDlg dialog(m_parent);
    // Leaving the dialog by anything but OK counts as Cancel, so the remove choice is read only
    // after the user has confirmed it.
    if (dialog.ShowModal() != wxID_OK)
        return EUpdateChoice::Cancel;
    return dialog.GetRemoveOld() ? EUpdateChoice::RemoveOld : EUpdateChoice::HoldOld;
}

} // namespace projectconversion
