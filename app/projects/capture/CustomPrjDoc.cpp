/*
 * Loads and stores a custom project: a version number, the template information, then the settings
 * stream that this information selects. CCustomPrjData owns the settings and creates them on first
 * request, while CCustomPrjDoc wraps the record in the project file's header and handles opening
 * and saving. Opening reads into a fresh record and puts the old one back on refusal; saving goes
 * through memory before the output stream is touched.
 */
#include "app/projects/capture/CustomPrjDoc.h"

#include "app/model/ModelHost.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <filesystem>

// --- the project record --------------------------------------------------------------

CCustomPrjData::CCustomPrjData(const SProjectEnvironment& environment, PerformanceSettingsMaker performance)
    : m_environment(environment), m_performance(std::move(performance))
{
}

CCustomPrjData::~CCustomPrjData() = default;

// Capture kinds can always be made; a performance project needs the maker given to the
// constructor. OnOpenDocument uses this to tell a missing maker from a damaged file.
bool CCustomPrjData::CanMakeSettings() const
{
    return m_templateInfo.GetProjectKind() != kPerformanceKind || static_cast<bool>(m_performance);
}

// The choice is made once: settings that exist are returned even if the template information has
// changed since. Null comes back for a performance project without a maker, so callers have to
// check.
CAnalPrjSettings* CCustomPrjData::GetSettings()
{
    if (m_settings)
        return m_settings.get();
    if (m_templateInfo.GetProjectKind() == kPerformanceKind) {
        if (m_performance)
            m_settings = m_performance(m_templateInfo.IsComponentEnabled(kAdvancedPerformanceComponent));
    } else {
        m_settings = std::make_unique<CAnalCapSettings>(m_environment);
    }
    return m_settings.get();
}

void CCustomPrjData::SetSettings(std::unique_ptr<CAnalPrjSettings> settings)
{
    m_settings = std::move(settings);
}

void CCustomPrjData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << DWORD(0);
    } else {
        DWORD version = 0;  // read and ignored
        ar >> version;
    }
    m_templateInfo.Serialize(ar);
    // Chosen only now, so that the kind and component 6 just read decide
    // which stream follows.
    CAnalPrjSettings* settings = GetSettings();
    // Without settings the length and layout of the rest are unknown, so the archive is refused
    // instead of being read or written in part.
    if (!settings)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName.c_str());
    settings->Serialize(ar);
}

// --- the document ----------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(CCustomPrjDoc, wxDocument);

namespace {

// A quiet model host suppresses the message box; with no host at all the box is still shown.
void tell(const char* text)
{
    IModelHost* host = modelhost::Get();
    if (host && host->IsQuiet())
        return;
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

} // namespace

// The record takes a copy of the maker and the document keeps another, so that OnOpenDocument can
// build new records. This holds only while m_data is declared ahead of m_performance, since
// members are initialised in declaration order and the parameter is moved from last.
CCustomPrjDoc::CCustomPrjDoc(const SProjectEnvironment& environment, PerformanceSettingsMaker performance)
    : CProjectFileDoc(kType, kVersion, false),
      m_data(std::make_unique<CCustomPrjData>(environment, performance)),
      m_environment(environment),
      m_performance(std::move(performance))
{
}

CCustomPrjDoc::~CCustomPrjDoc() = default;

void CCustomPrjDoc::serializeProject(CArchive& ar)
{
    m_data->Serialize(ar);
}

BOOL CCustomPrjDoc::OnOpenDocument(const char* path)
{
    // A project path may come from anywhere: only a plain file is read,
    // never a pipe or a device that would keep the reader waiting.
    std::error_code ec;
    // The overload with an error code does not throw on a missing or unreachable path; it returns
    // false, which leads to the same refusal.
    if (path == nullptr || !std::filesystem::is_regular_file(path, ec)) {
        tell(kTextOpenFailed);
        return FALSE;
    }
    // The file is read into a record of its own: a refused or short file
    // leaves the document as it was.
    std::unique_ptr<CCustomPrjData> held = std::move(m_data);
    // A fresh record is also needed because GetSettings keeps settings once made: reading a
    // performance project into a record that holds capture settings would use the wrong stream.
    m_data = std::make_unique<CCustomPrjData>(m_environment, m_performance);
    const ostrelva::CHeaderFile heldHeader = m_header;
    // Restores both the record and the header, as Serialize may already have overwritten them. A
    // null text means that no further message is shown here.
    const auto refuse = [&](const char* text) {
        m_data = std::move(held);
        m_header = heldHeader;
        if (text)
            tell(text);
        return FALSE;
    };
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return refuse(kTextOpenFailed);
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path;
        Serialize(ar);
        // A file shorter than its header has been refused by the header.
        if (!m_bHeaderRead)
            return refuse(nullptr);
    } catch (const CArchiveException& e) {
        // Has to be asked before refuse runs, because m_data is still the record just read and
        // refuse swaps the old one back in.
        if (e.m_cause == CArchiveException::badSchema && !m_data->CanMakeSettings())
            return refuse(kTextPerformanceNotYet);
        return refuse(kTextOpenFailed);
    } catch (const CFileException&) {
        return refuse(kTextOpenFailed);
    }
    if (!m_header.CheckAndShowMessage(kType, kVersion))
        return refuse(nullptr);
    // The path and the modified flag change only once everything has been accepted.
    SetPathName(path);
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The project is serialized into memory first, so an exception on the way sets failbit without
// having written a partial project to the stream.
std::ostream& CCustomPrjDoc::SaveObject(std::ostream& stream)
{
    try {
        CMemFile memory;
        {
            CArchive ar(&memory, CArchive::store, 4096);
            Serialize(ar);
            // Closing flushes what the archive still buffers, so the length and data read below
            // are complete.
            ar.Close();
        }
        const auto size = static_cast<std::streamsize>(memory.GetLength());
        // An empty result is treated as a failed save.
        if (size > 0)
            stream.write(reinterpret_cast<const char*>(memory.GetData()), size);
        else
            stream.setstate(std::ios::failbit);
    } catch (const CException&) {
        stream.setstate(std::ios::failbit);
    }
    return stream;
}
