#include "app/tracedoc/TxtViewerDoc.h"

#include "app/hardware/MemoryImages.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/ReplaceFile.h"

namespace {

CTxtViewerDoc* g_openDocument = nullptr;
CTxtViewerDoc::CloseHandler g_closeHandler;

// Image kinds the sampling images are reset with.
constexpr int kFirstImageKind = 1;
constexpr int kSecondImageKind = 2;

} // namespace

CSampleRamImages::CSampleRamImages()
    : m_pFirst(new CSamplingRam)
    , m_pSecond(new CSamplingRam)
    , m_pErrors(new CProtocolErrorRam)
{
}

CSampleRamImages::~CSampleRamImages()
{
    if (!m_bOwnsImages)
        return;
    delete m_pFirst;
    delete m_pSecond;
    delete m_pErrors;
}

void CSampleRamImages::SetSecondImageWord(DWORD word)
{
    m_dwSecondImage = word;
    if (word != 0 && !m_pSecond)
        m_pSecond = new CSamplingRam;
}

void CSampleRamImages::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwSecondImage;
    } else {
        ar >> m_dwSecondImage;
        m_pFirst->Allocate();
        m_pFirst->Reset(kFirstImageKind, m_dwSecondImage != 0 ? TRUE : FALSE);
        m_pErrors->Allocate();
        m_pErrors->Clear();
        if (m_dwSecondImage != 0) {
            if (!m_pSecond)
                m_pSecond = new CSamplingRam;
            m_pSecond->Allocate();
            m_pSecond->Reset(kSecondImageKind, TRUE);
        }
    }
    m_pFirst->Serialize(ar);
    m_pErrors->Serialize(ar);
    if (m_dwSecondImage == 0) {
        if (m_bOwnsImages)
            delete m_pSecond;
        m_pSecond = nullptr;
    } else {
        m_pSecond->Serialize(ar);
    }
}

CTxtViewerDoc::CTxtViewerDoc()
{
    m_header.Initialize(kType, kVersion);
}

CTxtViewerDoc::~CTxtViewerDoc()
{
    if (g_openDocument == this)
        g_openDocument = nullptr;
}

void CTxtViewerDoc::Serialize(CArchive& ar)
{
    m_bHoldsImages = FALSE;
    if (!m_header.Serialize(ar))
        return;
    if (m_header.Check(kType, kVersion)) {
        m_images.Serialize(ar);
        m_bHoldsImages = TRUE;
    }
}

BOOL CTxtViewerDoc::OnOpenDocument(const char* path)
{
    {
        CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
        ar.Close();
    }
    if (!m_header.CheckAndShowMessage(kType, kVersion))
        return FALSE;
    SetPathName(path);
    SetModifiedFlag(FALSE);
    CTxtViewerDoc* earlier = g_openDocument;
    g_openDocument = this;
    if (earlier && earlier != this && g_closeHandler)
        g_closeHandler(earlier);
    return TRUE;
}

BOOL CTxtViewerDoc::OnSaveDocument(const char* path)
{
    // Written beside the file and put in its place whole: a failed save
    // leaves the file as it was.
    CFileException error;
    if (!platform::SaveArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }, false, &error))
        throw error;
    SetModifiedFlag(FALSE);
    return TRUE;
}

bool CTxtViewerDoc::OnOpenDocument(const wxString& path)
{
    try {
        return OnOpenDocument(static_cast<const char*>(path.utf8_str())) != FALSE;
    } catch (const CException&) {
        return false;
    }
}

bool CTxtViewerDoc::OnSaveDocument(const wxString& path)
{
    try {
        return OnSaveDocument(static_cast<const char*>(path.utf8_str())) != FALSE;
    } catch (const CException&) {
        return false;
    }
}

CTxtViewerDoc::CloseHandler CTxtViewerDoc::SetCloseHandler(CloseHandler handler)
{
    CloseHandler previous = std::move(g_closeHandler);
    g_closeHandler = std::move(handler);
    return previous;
}

CTxtViewerDoc* CTxtViewerDoc::GetOpenDocument()
{
    return g_openDocument;
}
