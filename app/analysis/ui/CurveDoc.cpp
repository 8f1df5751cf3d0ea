/*
 * Reads and writes a curve file as a header followed by a curve record, and changes the open
 * document only after the whole file was accepted. Loading and storing both run through
 * serializeCurve, so the two directions keep one order of parts. The wxString overrides pass the
 * path on to the const char* overloads, which do the file work and tell the user what was refused.
 */
#include "app/analysis/ui/CurveDoc.h"

#include "app/analysis/CurvePlot.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <cstdio>
#include <filesystem>
#include <string>

wxIMPLEMENT_DYNAMIC_CLASS(CCurveDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CVBusDroopCurveDoc, CCurveDoc);

CCurveDoc::CCurveDoc()
{
    m_header.Initialize(kHeaderType, kHeaderVersion);
}

CCurveDoc::~CCurveDoc() = default;

namespace {

// The header, then the record when the header is a curve's; false when a
// loaded header came short (the header has said so).
bool serializeCurve(CArchive& ar, ostrelva::CHeaderFile& header, CCurveData& curve)
{
    if (!header.Serialize(ar))
        return false;
    if (header.Check(CCurveDoc::kHeaderType, CCurveDoc::kHeaderVersion))
        curve.Serialize(ar);
    return true;
}

} // namespace

void CCurveDoc::Serialize(CArchive& ar)
{
    serializeCurve(ar, m_header, m_curve);
}

BOOL CCurveDoc::OnOpenDocument(const char* path)
{
    std::error_code ec;
    // With an error_code the check returns false instead of throwing, so a missing file, a folder
    // and an unreadable path all end in this message.
    if (path == nullptr || !std::filesystem::is_regular_file(path, ec)) {
        char text[4200];
        std::snprintf(text, sizeof text, kTextDamaged, path ? path : "");
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // Read into fresh parts, kept only when read whole.
    ostrelva::CHeaderFile header = m_header;
    CCurveData curve;
    bool headerRead = true;
    bool damaged = false;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
            damaged = true;
        } else {
            CArchive ar(&file, CArchive::load, 4096);
            ar.m_strFileName = path;
            headerRead = serializeCurve(ar, header, curve);
        }
    } catch (const CArchiveException&) {
        damaged = true;
    } catch (const CFileException&) {
        damaged = true;
    }
    // A header that came short has already told the user, so this returns without a second
    // message.
    if (!headerRead)
        return FALSE;
    if (damaged) {
        char text[4200];
        std::snprintf(text, sizeof text, kTextDamaged, path);
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // serializeCurve returns true for a header of another type and merely skips the record, so the
    // refusal and its message come from here, before the members are touched.
    if (!header.CheckAndShowMessage(kHeaderType, kHeaderVersion))
        return FALSE;
    m_header = header;
    m_curve = curve;
    SetPathName(path);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CCurveDoc::OnSaveDocument(const char* path)
{
    // Serialize runs inside the callback, on the archive that SaveArchiveFile hands over; the
    // modified flag is cleared only when the save succeeded.
    if (!platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }))
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

bool CCurveDoc::OnOpenDocument(const wxString& path)
{
    return OpenThrough(path, [this](const char* p) { return OnOpenDocument(p); });
}

bool CCurveDoc::OnSaveDocument(const wxString& path)
{
    return SaveThrough(path, [this](const char* p) { return OnSaveDocument(p); });
}

CVBusDroopCurveDoc::CVBusDroopCurveDoc()
{
    m_header.Initialize("VBus Droop Measurment", kHeaderVersion);
}

CString CVBusDroopCurveDoc::GetDroopVoltageText() const
{
    return curveplot::DroopVoltageText(m_curve);
}

double CVBusDroopCurveDoc::GetPeakToPeakDroop() const
{
    return curveplot::DroopPeakToPeakMillivolts(m_curve);
}
