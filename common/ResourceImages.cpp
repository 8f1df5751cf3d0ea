/*
 * Maps resource numbers to images through one process-wide table guarded by a mutex. Registering
 * stores a file name or a ready image; LoadImageResource reads a file on first request and caches
 * the outcome, and LoadBitmapResource scales and converts that result.
 */
#include "common/ResourceImages.h"

#include "platform/Paths.h"

#include <map>
#include <mutex>
#include <optional>
#include <wx/log.h>

namespace framlet {

namespace {

struct Entry
{
    std::string file;             // empty for an image made in code
    std::optional<wxImage> image; // read once; an invalid image when unreadable
};

struct Table
{
    std::mutex mutex;
    std::map<UINT, Entry> entries;
};

Table& table()
{
    // Built on first call, so registrars running during static initialization can use it whatever
    // the load order.
    static Table* t = new Table;  // kept to the end of the process
    return *t;
}

} // namespace

void RegisterImageResource(UINT id, const std::string& file)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Replacing the whole entry also drops the cached image.
    t.entries[id] = Entry{file, std::nullopt};
}

void RegisterImageResources(const ImageResourceEntry* entries, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        RegisterImageResource(entries[i].id, entries[i].file ? entries[i].file : "");
}

void RegisterImageResource(UINT id, const wxImage& image)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Copy gives the table its own pixels instead of data shared with the caller. The image is
    // always set here, so no file is looked for.
    t.entries[id] = Entry{std::string(), image.IsOk() ? image.Copy() : wxImage()};
}

void UnregisterImageResource(UINT id)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    t.entries.erase(id);
}

std::string ImageResourceFolder()
{
    return platform::PathJoin(platform::InstalledDataDir(), "images");
}

wxImage LoadImageResource(UINT id)
{
    Table& t = table();
    // Held during the file read too, so concurrent requests for a number load it once.
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.find(id);
    if (it == t.entries.end())
        return wxImage();
    Entry& entry = it->second;
    if (!entry.image) {
        wxImage image;
        if (!entry.file.empty()) {
            const std::string path = platform::PathIsAbsolute(entry.file)
                                         ? entry.file
                                         : platform::PathJoin(ImageResourceFolder(), entry.file);
            if (platform::FileExists(path)) {
                wxLogNull quiet;  // an unreadable file is reported as no image
                if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
                    wxImage::AddHandler(new wxPNGHandler);
                image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ANY);
            }
        }
        // Failures are cached as well: a file that appears later is noticed only after the number
        // is registered again.
        entry.image = image;
    }
    return *entry.image;
}

wxBitmap LoadBitmapResource(UINT id, const wxSize& size)
{
    wxImage image = LoadImageResource(id);
    if (!image.IsOk())
        return wxBitmap();
    // wxDefaultSize is (-1, -1) and fails this test, as does (16, -1). Rescaling changes the local
    // image, not the cached one.
    if (size.x > 0 && size.y > 0 && image.GetSize() != size)
        image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

} // namespace framlet
