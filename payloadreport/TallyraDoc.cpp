/*
 * Keeps a report document in step with the file beneath it, either building a new report or
 * reading an existing one. Building runs SetTallyraFilePathName, AddDataPayLoad, then Finish, with
 * the engine writing into a replacement file that is committed at the end. Opening copies the
 * chosen file to a temporary working copy and reads that copy through the engine; saving copies
 * its bytes back out to a path. The engine holds a bare pointer to whichever file is current, so
 * it is detached before that file goes. The remaining methods describe parameters and pages, and
 * fetch data blocks from the host.
 */
#include "payloadreport/TallyraDoc.h"
#include "payloadreport/TallyraView.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

wxIMPLEMENT_DYNAMIC_CLASS(CTallyraDoc, wxDocument);

const int CTallyraDoc::nTallyraFrameID = 1008;
const int CTallyraDoc::nTallyraToolBarID = 5130;

namespace {

// Pieces in which a working copy is copied over the saved path.
constexpr UINT kSaveChunk = 1u << 20;

// A file descriptor closed when it goes.
class UniqueFd
{
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    // Closes now; the error of close, or 0.
    int close()
    {
        // The member is cleared before the call, so neither a second close nor the destructor can
        // close the same descriptor twice, even when this close fails.
        int fd = m_fd;
        m_fd = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int m_fd;
};

// Loops because write may take fewer bytes than offered; data and count advance by what was taken.
// An interrupted call is repeated, and any other error is thrown with the path in it.
void WriteAll(int fd, const BYTE* data, size_t count, const char* path)
{
    while (count > 0) {
        ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            CFileException::ThrowOsError(errno, path);
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
}

// lstat doesn't follow links, so a link whose target is gone still counts as a name in use.
bool PathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace

CTallyraDoc::CTallyraDoc(ITallyraHost* host) : m_engine(std::make_unique<CDataReportEngine>()), m_pHost(host)
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SaveAsText(); }, kSaveAsTextCommand);
}

// Does nothing when the first view is missing or of another class, since the cast then gives null.
void CTallyraDoc::SaveAsText()
{
    if (auto* view = dynamic_cast<CTallyraView*>(GetFirstView()))
        view->SaveAsTextFile();
}

CTallyraDoc::~CTallyraDoc()
{
    // The engine goes first, while the file it points to still exists. CloseReportFile tests
    // m_engine for this reason. The working copy is unlinked last, after its file object has been
    // released.
    m_engine.reset();
    CloseReportFile();
    RemoveTempCopy();
}

// Puts the given path into a copy of the exception before the message is made, so that a failure
// on the working copy can be reported under the path the user chose. Exceptions of other types
// keep their own text, and the general sentence is used only when that is empty.
void CTallyraDoc::ReportFileError(const CException& e, const char* path)
{
    CString message;
    if (const auto* file = dynamic_cast<const CFileException*>(&e)) {
        CFileException named(*file);
        named.m_strFileName = path;
        message = named.GetErrorMessage();
    } else if (const auto* archive = dynamic_cast<const CArchiveException*>(&e)) {
        CArchiveException named(*archive);
        named.m_strFileName = path;
        message = named.GetErrorMessage();
    } else {
        message = e.GetErrorMessage();
        if (message.IsEmpty())
            message.Format("Failed to open document %s.", path);
    }
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

void CTallyraDoc::CloseReportFile()
{
    if (m_engine)
        m_engine->SetFile(nullptr);
    if (m_reportFile) {
        m_reportFile->Abort();
        m_reportFile.reset();
    }
    m_buildFile.reset();  // an unfinished build leaves the old report
}

void CTallyraDoc::RemoveTempCopy()
{
    if (!m_strTempCopy.IsEmpty()) {
        ::unlink(m_strTempCopy.c_str());
        m_strTempCopy.Empty();
    }
}

// --- building -------------------------------------------------------------------------

void CTallyraDoc::SetTallyraFilePathName(const char* path)
{
    // Detaches the engine from the former file and drops a build still under way before the new
    // one takes its place.
    CloseReportFile();
    m_buildFile = std::make_unique<platform::CReplacementFile>(path);
    m_engine->SetFile(&m_buildFile->File());
}

void CTallyraDoc::AddDataPayLoad(const CDWordArray& params, const CDWordArray& subParams, const BYTE* data,
                                 DWORD length)
{
    m_engine->AddDataPayLoad(params, subParams, data, length);
}

// Completes the build: the engine finishes its output while the file is still attached, is then
// detached, and the replacement is committed. It doesn't open the result for reading; that takes
// OpenTallyraDoc.
void CTallyraDoc::Finish(int /*unused*/)
{
    m_engine->Finish();
    m_engine->SetFile(nullptr);
    if (m_buildFile) {
        // Moved out of the member first, so m_buildFile is already empty if Commit throws, and the
        // replacement object is still destroyed on the way out.
        std::unique_ptr<platform::CReplacementFile> built = std::move(m_buildFile);
        built->Commit();
    }
}

// --- opening and saving ------------------------------------------------------------------

bool CTallyraDoc::OnNewDocument()
{
    return wxDocument::OnNewDocument();
}

bool CTallyraDoc::OnOpenDocument(const wxString& path)
{
    if (!OpenReportDocument(path.utf8_str()))
        return false;
    SetFilename(path, true);
    Modify(false);
    // wxDocument::Save skips writing when a document is both unmodified and marked as saved, so a
    // report just opened isn't written again for nothing.
    SetDocumentSaved(true);
    return true;
}

bool CTallyraDoc::OnSaveDocument(const wxString& path)
{
    if (!SaveReportDocument(path.utf8_str()))
        return false;
    Modify(false);
    SetFilename(path);
    SetDocumentSaved(true);
    return true;
}

// Opens a report by way of a working copy. The copy is made before anything is closed, so a source
// that can't be copied leaves the current report open. Once the old report is closed, a failure to
// read the new one leaves no report open.
BOOL CTallyraDoc::OpenReportDocument(const char* path)
{
    // The former working copy still exists here, so opening report.smp again gets a new name, such
    // as ~$report1.smp beside ~$report.smp.
    const CString copy = GetUniqueTempFileName(path);
    if (!CopyTempFile(path, copy))
        return FALSE;
    CloseReportFile();
    RemoveTempCopy();
    m_strTempCopy = copy;
    m_strReportPath = copy;
    const CString previousPath = m_strPathName;
    // Set before the open because OpenTallyraDoc names this path in its error messages; the
    // earlier path is put back if the open fails.
    m_strPathName = path;
    if (!OpenTallyraDoc()) {
        CloseReportFile();
        RemoveTempCopy();
        m_strPathName = previousPath;
        return FALSE;
    }
    return TRUE;
}

// Opens the file at m_strReportPath and lets the engine read it. The file stays in a local owner
// until the engine has accepted it, so m_reportFile is only ever set to a report that was read
// through.
BOOL CTallyraDoc::OpenTallyraDoc()
{
    CloseReportFile();
    const char* shown = m_strPathName.IsEmpty() ? m_strReportPath.c_str() : m_strPathName.c_str();
    auto file = std::make_unique<CFile>();
    CFileException error;
    if (!file->Open(m_strReportPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        ReportFileError(error, shown);
        return FALSE;
    }
    try {
        m_engine->Open(file.get());
    } catch (const CArchiveException& e) {
        // The local file is destroyed on return, so the engine must let go of its pointer first.
        m_engine->SetFile(nullptr);
        ReportFileError(e, shown);
        return FALSE;
    } catch (const CFileException& e) {
        m_engine->SetFile(nullptr);
        ReportFileError(e, shown);
        return FALSE;
    }
    // Moving the owner leaves the CFile object at the same address, so the pointer given to the
    // engine stays valid.
    m_reportFile = std::move(file);
    return TRUE;
}

// Has the engine read the file already open once more; without an open report it does nothing.
void CTallyraDoc::Open()
{
    if (m_reportFile)
        m_engine->Open(m_reportFile.get());
}

// Takes only the path from the archive's file, for a later OpenTallyraDoc to open. No report
// content passes through the archive.
void CTallyraDoc::Serialize(CArchive& ar)
{
    if (CFile* file = ar.GetFile())
        m_strReportPath = file->GetFilePath();
}

// Writes the open report's bytes unchanged to path. The source is the file opened for reading, so
// right after a build, before any open, there is nothing to save and an error is shown. The path
// becomes the document's own only once Commit has succeeded.
BOOL CTallyraDoc::SaveReportDocument(const char* path)
{
    if (!m_reportFile) {
        ReportFileError(CFileException(CFileException::genericException, -1, path), path);
        return FALSE;
    }
    CFile& source = *m_reportFile;
    try {
        platform::CReplacementFile out(path);
        std::vector<BYTE> chunk(kSaveChunk);
        // The engine reads through this same file object, so its position can be anywhere by now.
        source.SeekToBegin();
        for (;;) {
            const UINT got = source.Read(chunk.data(), kSaveChunk);
            if (got == 0)
                break;
            out.File().Write(chunk.data(), got);
            platform::PumpBusy();
        }
        out.Commit();
    } catch (const CFileException& e) {
        ReportFileError(e, e.m_strFileName.IsEmpty() ? path : e.m_strFileName.c_str());
        return FALSE;
    }
    m_strPathName = path;
    return TRUE;
}

// Builds the working copy's name in the temp folder, or relative to the current directory when no
// folder is set. For data/report.smp it tries ~$report.smp, then ~$report1.smp, ~$report2.smp and
// so on until a name is free. It only picks the name; CopyTempFile creates the file.
CString CTallyraDoc::GetUniqueTempFileName(const char* path) const
{
    std::string folder = m_strTempDir.str();
    if (!folder.empty()) {
        ::mkdir(folder.c_str(), 0700);  // one level; an existing folder is fine
        if (folder.back() != '/')
            folder += '/';
    }
    std::string name = path ? path : "";
    if (auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::string base = folder + "~$" + name;
    // Further copies drop the name's last four characters (its extension).
    const std::string stem = folder + "~$" + name.substr(0, name.size() > 4 ? name.size() - 4 : 0);
    std::string candidate = base;
    for (unsigned n = 1; PathExists(candidate); ++n)
        candidate = stem + std::to_string(n) + ".smp";
    return CString(candidate);
}

// Copies source into a new file at destination. After a failure while copying, the partial file is
// removed and a message shown, so the caller only has to test the result.
BOOL CTallyraDoc::CopyTempFile(const char* source, const char* destination)
{
    // Only a plain file is read: a pipe or a device would keep the reader
    // waiting.
    struct stat st;
    if (::stat(source, &st) != 0) {
        ReportFileError(CFileException(CFileException::OsErrorToException(errno), errno, source), source);
        return FALSE;
    }
    if (!S_ISREG(st.st_mode)) {
        ReportFileError(CFileException(CFileException::accessDenied, -1, source), source);
        return FALSE;
    }
    CFile in;
    CFileException error;
    if (!in.Open(source, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        ReportFileError(error, source);
        return FALSE;
    }
    // O_EXCL makes the open fail if the name has been taken since it was picked, so an existing
    // file is never overwritten. Mode 0600 keeps the copy to its owner.
    UniqueFd out(::open(destination, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        // Saved at once, as later calls may change errno.
        const int err = errno;
        ReportFileError(CFileException(CFileException::OsErrorToException(err), err, destination), destination);
        return FALSE;
    }
    try {
        const ULONGLONG length = in.GetLength();
        if (length <= kCopyInOnePiece) {
            std::vector<BYTE> bytes(static_cast<size_t>(length));
            UINT got = length ? in.Read(bytes.data(), static_cast<UINT>(length)) : 0;
            WriteAll(out.get(), bytes.data(), got, destination);
        } else {
            auto progress = platform::OpenProgress({kCopyProgressText, 100, false});
            // Ninety-nine full chunks leave a remainder of under 99 bytes for the hundredth step.
            // With 10,000,000 bytes the chunk is 101,010, and the last step reads the remaining
            // 10. The short read then ends the loop.
            const ULONGLONG chunkSize = length / 99;
            std::vector<BYTE> chunk(static_cast<size_t>(chunkSize));
            for (int step = 0; step < 100; ++step) {
                const UINT got = in.Read(chunk.data(), static_cast<UINT>(chunkSize));
                WriteAll(out.get(), chunk.data(), got, destination);
                progress->StepIt();
                platform::PumpBusy();
                if (got < chunkSize)
                    break;
            }
            progress->Close();
        }
        // Closed explicitly because some write errors only show up at close, and the destructor
        // would drop them.
        if (int err = out.close())
            CFileException::ThrowOsError(err, destination);
    } catch (const CFileException& e) {
        out.close();
        ::unlink(destination);
        ReportFileError(e, e.m_strFileName.IsEmpty() ? source : e.m_strFileName.c_str());
        return FALSE;
    }
    return TRUE;
}

// --- parameter descriptions -------------------------------------------------------------

namespace {

// The bounds check behind the parameter methods: an index outside the list gives null, which the
// setters ignore and the getters turn into an empty caption or -1.
CItemType* EntryOf(const CItemTypeArray& entries, int index)
{
    if (index < 0 || index >= entries.GetSize())
        return nullptr;
    return entries.GetAt(index);
}

// Adds to what is there instead of setting a size: calls with 3 and then 2 leave five entries.
void AppendEntries(CItemTypeArray& entries, int n)
{
    for (int i = 0; i < n; ++i)
        entries.Add(new CItemType);
}

// Each call adds a caption, but the named flag follows the latest call alone: an id of -1 turns
// naming off for the entry, and a later call with another id turns it on again.
void AddIDTypeName(CItemType* entry, const CString& name, int id)
{
    if (!entry)
        return;
    entry->AddIDCaption(id, name);
    entry->SetNamed(id != -1 ? TRUE : FALSE);
}

// A result of -1 can mean a missing entry, a position out of range, or a stored id of -1.
int IDAt(const CItemType* entry, int position)
{
    if (!entry || position < 0 || position >= entry->GetIDCaptionCount())
        return -1;
    return entry->GetIDCaption(position)->GetID();
}

} // namespace

CItemType* CTallyraDoc::ParamEntry(int index) const
{
    return EntryOf(m_engine->GetParamInfo().GetParams(), index);
}

CItemType* CTallyraDoc::SubParamEntry(int index) const
{
    return EntryOf(m_engine->GetParamInfo().GetSubParams(), index);
}

void CTallyraDoc::SetMaxParams(int n)
{
    AppendEntries(m_engine->GetParamInfo().GetParams(), n);
}

void CTallyraDoc::SetMaxSubParams(int n)
{
    AppendEntries(m_engine->GetParamInfo().GetSubParams(), n);
}

int CTallyraDoc::GetMaxParam() const
{
    return static_cast<int>(m_engine->GetParamInfo().GetParams().GetSize());
}

int CTallyraDoc::GetMaxSubParam() const
{
    return static_cast<int>(m_engine->GetParamInfo().GetSubParams().GetSize());
}

void CTallyraDoc::SetParamCaption(int index, const CString& caption)
{
    if (CItemType* entry = ParamEntry(index))
        entry->SetCaption(caption);
}

void CTallyraDoc::SetSubParamCaption(int index, const CString& caption)
{
    if (CItemType* entry = SubParamEntry(index))
        entry->SetCaption(caption);
}

CString CTallyraDoc::GetParamCaption(int index) const
{
    const CItemType* entry = ParamEntry(index);
    return entry ? entry->GetCaption() : CString();
}

CString CTallyraDoc::GetSubParamCaption(int index) const
{
    const CItemType* entry = SubParamEntry(index);
    return entry ? entry->GetCaption() : CString();
}

void CTallyraDoc::AddParamIDTypeName(int index, const CString& name, int id)
{
    AddIDTypeName(ParamEntry(index), name, id);
}

void CTallyraDoc::AddSubParamIDTypeName(int index, const CString& name, int id)
{
    AddIDTypeName(SubParamEntry(index), name, id);
}

int CTallyraDoc::GetParamID(int index, int position) const
{
    return IDAt(ParamEntry(index), position);
}

int CTallyraDoc::GetSubParamID(int index, int position) const
{
    return IDAt(SubParamEntry(index), position);
}

// Returns how many id captions the entry has, not the highest id. Zero means an entry without
// captions, -1 no entry.
int CTallyraDoc::GetMaxParamID(int index) const
{
    const CItemType* entry = ParamEntry(index);
    return entry ? entry->GetIDCaptionCount() : -1;
}

int CTallyraDoc::GetMaxSubParamID(int index) const
{
    const CItemType* entry = SubParamEntry(index);
    return entry ? entry->GetIDCaptionCount() : -1;
}

// Falls back from the id's caption to the number as text, or to "Unknown" when negative. A named
// entry that has a caption for a negative id still shows that caption.
CString CTallyraDoc::GetParamName(int index, int value) const
{
    CString text;
    text.Format("%d", value);
    if (value < 0)
        text = "Unknown";
    const CItemType* entry = ParamEntry(index);
    if (entry && entry->IsNamed())
        if (const CItemIDCaption* named = entry->FindID(value))
            text = named->GetCaption();
    return text;
}

// Unlike GetParamName, a negative value without a caption stays a number here, so -1 gives "-1".
CString CTallyraDoc::GetSubParamName(int index, int value) const
{
    CString text;
    text.Format("%d", value);
    const CItemType* entry = SubParamEntry(index);
    if (entry && entry->IsNamed() && entry->GetIDCaptionCount() > 0)
        if (const CItemIDCaption* named = entry->FindID(value))
            text = named->GetCaption();
    return text;
}

// --- pages ---------------------------------------------------------------------------------

void CTallyraDoc::SetSTRPageNumbers(int n)
{
    m_pages.clear();
    for (int i = 0; i < n; ++i)
        m_pages.push_back(std::make_unique<CTallyraPageInfo>());
}

CTallyraPageInfo* CTallyraDoc::Page(int page)
{
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<size_t>(page)].get();
}

const CTallyraPageInfo* CTallyraDoc::GetPageInfo(int page) const
{
    // The cast only lets both forms share one bounds check; Page changes nothing, and the result
    // is const again.
    return const_cast<CTallyraDoc*>(this)->Page(page);
}

void CTallyraDoc::SetPageInfo(int page, const CString& name, DWORD icon)
{
    if (CTallyraPageInfo* info = Page(page)) {
        info->m_strName = name;
        info->m_dwIcon = icon;
    }
}

void CTallyraDoc::SetPageColInfo(int page, int column, PARAMTYPE kind, int index)
{
    if (CTallyraPageInfo* info = Page(page))
        info->m_columns.push_back({column, index, kind});
}

void CTallyraDoc::SetPageCountBase(int page, PARAMTYPE kind, int index)
{
    if (CTallyraPageInfo* info = Page(page)) {
        info->m_countBaseKind = kind;
        info->m_nCountBaseIndex = index;
    }
}

// --- data blocks ------------------------------------------------------------------------------

CString CTallyraDoc::GetDataBloackName(int index) const
{
    if (index < 0 || index >= m_dataBlockNames.GetSize())
        return CString();
    return m_dataBlockNames[index];
}

// The question and its answer travel through members: the index goes into m_nDataBlockIndex and
// RequestsParent leaves the text in m_strDataBlockText. Clearing the text first means that no
// host, a negative index or a refusal by the host gives an empty string, not the previous block's
// text.
CString CTallyraDoc::GetDataBlockData(int index)
{
    m_strDataBlockText.Empty();
    m_nDataBlockIndex = index;
    RequestsParent(reqDataBlockData);
    return m_strDataBlockText;
}

void CTallyraDoc::UpdateDataBlockNames()
{
    // Emptied before the host is asked, so without a host the list stays empty.
    m_dataBlockNames.RemoveAll();
    RequestsParent(reqDataBlockNames);
}

void CTallyraDoc::RequestsParent(eTallyraDllRequest request)
{
    if (!m_pHost)
        return;
    switch (request) {
    case reqDataBlockData:
        if (m_nDataBlockIndex >= 0) {
            m_strDataBlockText.Empty();
            CString text;
            // The host fills a local string, so whatever it wrote before reporting failure is
            // dropped.
            if (m_pHost->GetDataBlockText(m_nDataBlockIndex, text))
                m_strDataBlockText = text;
        }
        break;
    case reqDataBlockNames: {
        CStringArray names;
        m_pHost->GetDataBlockNames(names);
        for (const CString& name : names)
            AddDataBloackName(name);
        break;
    }
    }
}
