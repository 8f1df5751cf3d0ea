// The raw form of a sample: the analyzer's memory images as they came from
// the board, behind a file signature header of type "Sample", version "1".
//
// CSampleRamImages holds the images (two sampling images and the
// protocol-error image) and streams them; CTxtViewerDoc is the document
// that opens and stores such a file. File layout: the 208-byte signature
// header, the second-image word (u32), the first sampling image, the
// protocol-error image and, when the word is nonzero, the second sampling
// image, each image as its used byte count (u32) and its bytes.
#pragma once

#include "app/model/HeaderFile.h"
#include "app/tracedoc/DocumentCore.h"
#include "platform/Types.h"

#include <functional>
#include <memory>

class CArchive;
class CProtocolErrorRam;
class CSamplingRam;

class CSampleRamImages
{
public:
    // Owns its images; all three exist.
    CSampleRamImages();
    virtual ~CSampleRamImages();
    CSampleRamImages(const CSampleRamImages&) = delete;
    CSampleRamImages& operator=(const CSampleRamImages&) = delete;

    // Storing writes the second-image word and the images. Loading reads
    // the word, allocates and clears the images (the second only when the
    // word is nonzero; otherwise it is deleted) and reads them.
    void Serialize(CArchive& ar);

    CSamplingRam* GetFirstImage() const { return m_pFirst; }
    // nullptr when the sample holds no second image.
    CSamplingRam* GetSecondImage() const { return m_pSecond; }
    CProtocolErrorRam* GetErrorImage() const { return m_pErrors; }
    DWORD GetSecondImageWord() const { return m_dwSecondImage; }
    // Nonzero when the sample holds a second image; a nonzero word makes
    // one when there is none.
    void SetSecondImageWord(DWORD word);

    // While set, the destructor deletes the images.
    BOOL m_bOwnsImages = TRUE;

private:
    CSamplingRam* m_pFirst = nullptr;
    CSamplingRam* m_pSecond = nullptr;
    CProtocolErrorRam* m_pErrors = nullptr;
    DWORD m_dwSecondImage = 0;
};

class CTxtViewerDoc : public CDocumentCore
{
public:
    static constexpr const char* kType = "Sample";
    static constexpr const char* kVersion = "1";

    CTxtViewerDoc();
    ~CTxtViewerDoc() override;

    // The header; then, only when the header (as read, or as held when
    // storing) is a "Sample" of version 1 or lower, the images. A file of
    // another kind is read and written up to its header only.
    void Serialize(CArchive& ar);
    // Whether the last Serialize read or wrote the images: FALSE for a file
    // of another kind or one whose header could not be read.
    BOOL HoldsImages() const { return m_bHoldsImages; }
    // Reads the file (CFileException and CArchiveException propagate to
    // the caller's report); refuses a header of another kind or a newer
    // version with the header's message. On success the path becomes the
    // document's, and the RAM-image document opened before is closed, so
    // that one is open at a time. TRUE when opened.
    BOOL OnOpenDocument(const char* path);
    // Writes the document to path (created or truncated).
    BOOL OnSaveDocument(const char* path);
    // The framework's hooks: the same by path, a file or archive error
    // answered false.
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;

    CSampleRamImages& GetImages() { return m_images; }
    ostrelva::CHeaderFile& GetHeader() { return m_header; }

    // How the program closes the RAM-image document that another one
    // replaces (its window closes with it). Without a handler the earlier
    // document is only forgotten.
    using CloseHandler = std::function<void(CTxtViewerDoc*)>;
    static CloseHandler SetCloseHandler(CloseHandler handler);
    // The RAM-image document that opened last and is still alive.
    static CTxtViewerDoc* GetOpenDocument();

private:
    CSampleRamImages m_images;
    ostrelva::CHeaderFile m_header;
    BOOL m_bHoldsImages = FALSE;
};
