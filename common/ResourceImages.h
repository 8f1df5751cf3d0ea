// Icons and bitmaps by resource number.
//
// The suite names its icons and bitmaps by number, as its dialogs and bars
// were designed with. Each number is registered with a PNG file below the
// installed data folder's "images" folder (platform::InstalledDataDir(),
// which falls back to the source tree's resources/ for a build-tree
// program), or with an image made in code. An image is read from its file
// the first time it is asked for and kept for the rest of the run.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <string>
#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

namespace framlet {

struct ImageResourceEntry
{
    UINT id;
    const char* file;  // relative to the images folder, or absolute
};

// Registers the file of a number; a number registered again takes the newer
// file (and is read again when next asked for).
void RegisterImageResource(UINT id, const std::string& file);
void RegisterImageResources(const ImageResourceEntry* entries, std::size_t count);

template <std::size_t N>
void RegisterImageResources(const ImageResourceEntry (&entries)[N])
{
    RegisterImageResources(entries, N);
}

// Registers an image made in code under a number (replacing a file).
void RegisterImageResource(UINT id, const wxImage& image);

// Forgets a number.
void UnregisterImageResource(UINT id);

// The folder that relative image files are read from.
std::string ImageResourceFolder();

// The image of a number; an invalid image when the number is unknown or its
// file cannot be read.
wxImage LoadImageResource(UINT id);

// The image as a bitmap of the given size (scaled when the image's own size
// differs; wxDefaultSize keeps the image's size). An invalid bitmap when the
// image cannot be had.
wxBitmap LoadBitmapResource(UINT id, const wxSize& size = wxDefaultSize);

// Registers a static table when the library holding it is loaded.
struct ImageResourceRegistrar
{
    template <std::size_t N>
    explicit ImageResourceRegistrar(const ImageResourceEntry (&entries)[N])
    {
        RegisterImageResources(entries, N);
    }
};

} // namespace framlet
