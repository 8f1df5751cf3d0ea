#include "platform/ReadFailure.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <vector>

namespace {

// The loading archives of the thread, innermost last, and the first read
// failure noted since the last clear.
thread_local std::vector<CArchive*> t_loadingArchives;
thread_local std::optional<platform::SReadFailure> t_readFailure;
thread_local bool t_noting = false;

} // namespace

namespace platform {

void ClearReadFailure()
{
    t_readFailure.reset();
}

std::optional<SReadFailure> LastReadFailure()
{
    return t_readFailure;
}

void NoteReadFailure(const SReadFailure& failure)
{
    if (!t_readFailure)
        t_readFailure = failure;
}

namespace detail {

void EnterLoadingArchive(CArchive* archive)
{
    t_loadingArchives.push_back(archive);
}

void LeaveLoadingArchive(CArchive* archive)
{
    // Archives end in the order they were made; one that did not is taken
    // out where it stands.
    const auto found = std::find(t_loadingArchives.rbegin(), t_loadingArchives.rend(), archive);
    if (found != t_loadingArchives.rend())
        t_loadingArchives.erase(std::next(found).base());
}

void NoteThrowWhileLoading(bool endOfFile)
{
    // (Asking the file its place may throw in turn.)
    if (t_loadingArchives.empty() || t_readFailure || t_noting)
        return;
    t_noting = true;
    struct SDone
    {
        ~SDone() { t_noting = false; }
    } done;
    const CArchive* archive = t_loadingArchives.back();
    SReadFailure failure;
    failure.file = archive->m_strFileName.str();
    failure.endOfFile = endOfFile;
    try {
        failure.position = archive->GetPosition();
    } catch (const CFileException&) {
        // A file that cannot tell its place: where is not known.
        return;
    }
    t_readFailure = std::move(failure);
}

} // namespace detail

} // namespace platform
