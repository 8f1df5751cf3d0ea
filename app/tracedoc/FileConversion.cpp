#include "app/tracedoc/FileConversion.h"

#include "app/capture/SplitTransferBuilder.h"
#include "app/capture/TransferList.h"
#include "app/hardware/MemoryImages.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/tracedoc/TxtViewerDoc.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace file_conversion {

namespace {

// A converted file is written beside its name and put in place whole, as
// the documents save: a failed write leaves the file there as it was.
void saveReplacing(const char* path, const std::function<void(CArchive&)>& write)
{
    CFileException error;
    if (!platform::SaveArchiveFile(path, write, false, &error))
        throw error;
}

} // namespace

std::vector<CString> FindFiles(const char* folder, const char* ext)
{
    std::vector<CString> files;
    std::error_code error;
    const CString wanted = CString(".") + ext;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error))
            continue;
        const std::string name = entry.path().string();
        const CString extension(entry.path().extension().string().c_str());
        if (extension.CompareNoCase(wanted) == 0)
            files.emplace_back(name.c_str());
    }
    std::sort(files.begin(), files.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    return files;
}

int UpdateArchives(const char* folder, const char* ext)
{
    int rewritten = 0;
    for (const CString& path : FindFiles(folder, ext)) {
        CTxtViewerDoc doc;
        {
            CFile in(path, CFile::modeRead | CFile::shareDenyWrite);
            CArchive ar(&in, CArchive::load, 4096);
            doc.Serialize(ar);
            ar.Close();
        }
        // Only a RAM-image sample has anything to rewrite; writing back the
        // header of any other file could only damage it (a file whose header
        // could not be read would get the sample's).
        if (!doc.HoldsImages())
            continue;
        saveReplacing(path, [&doc](CArchive& ar) { doc.Serialize(ar); });
        ++rewritten;
    }
    return rewritten;
}

BOOL IsRamImageSample(const char* path)
{
    try {
        CFile in(path, CFile::modeRead | CFile::shareDenyWrite);
        // A shorter file has no header, and reading one would tell the user.
        if (in.GetLength() < CHeaderFile::HeaderSize)
            return FALSE;
        CArchive ar(&in, CArchive::load, 4096);
        ostrelva::CHeaderFile header;
        const bool read = header.Serialize(ar);
        ar.Close();
        return read && header.Check(CTxtViewerDoc::kType, CTxtViewerDoc::kVersion) ? TRUE : FALSE;
    } catch (const CException&) {
        return FALSE;
    }
}

int ConvertRamSample(const char* source, const char* target, ITraceDocumentHost* host)
{
    if (!IsRamImageSample(source))
        return -1;
    CTxtViewerDoc sample;
    {
        CFile in(source, CFile::modeRead | CFile::shareDenyWrite);
        CArchive ar(&in, CArchive::load, 4096);
        sample.Serialize(ar);
        ar.Close();
    }
    CSampleRamImages& images = sample.GetImages();

    CTransfersDoc trace(host);
    trace.GetHeader().Initialize(CTransfersDoc::kType, CTransfersDoc::kVersionOld);
    CTransferList& list = trace.GetTransferList();
    if (sample.GetHeader().Check(CTxtViewerDoc::kType, CTxtViewerDoc::kVersion)) {
        CSplitTransferBuilder builder(0, 0, 0, 0, 0);
        builder.BuildStored(nullptr, images.GetErrorImage(), images.GetFirstImage(), images.GetSecondImage());
        const int count = static_cast<int>(builder.GetTransferCount());
        list.AllocateTransfers(count);
        for (int i = 0; i < count; ++i)
            builder.GetTransfer(i, list.GetAt(i));
        LONG transfer = -1;
        LONG split = -1;
        LONG transaction = -1;
        LONG packet = -1;
        if (builder.FindTrigger(transfer, split, transaction, packet)) {
            CTracePosition* trigger = &list.GetCursor(2);
            trigger->SetTransferIndex(transfer);
            trigger->SetSplitIndex(split);
            trigger->SetTransactionIndex(transaction);
            trigger->SetPacketIndex(packet);
        }
    }
    saveReplacing(target, [&trace](CArchive& ar) { trace.Serialize(ar); });
    return list.GetCount();
}

SSampleConversion ConvertFirstSample(const char* sourceFolder, const char* targetFolder, ITraceDocumentHost* host,
                                     const ReplaceQuestion& replace)
{
    SSampleConversion done;
    const std::vector<CString> files = FindFiles(sourceFolder, "smp");
    if (files.empty())
        return done;
    done.source = files.front();
    done.target = CString(platform::PathJoin(targetFolder, platform::PathFileName(done.source)).c_str());
    if (!IsRamImageSample(done.source)) {
        done.outcome = SSampleConversion::NotRamImage;
        return done;
    }
    std::error_code error;
    if (std::filesystem::exists(done.target.str(), error)) {
        const BOOL isSource =
            std::filesystem::equivalent(done.source.str(), done.target.str(), error) ? TRUE : FALSE;
        if (!replace || !replace(done.target, isSource)) {
            done.outcome = SSampleConversion::Kept;
            return done;
        }
    }
    ConvertRamSample(done.source, done.target, host);
    done.outcome = SSampleConversion::Converted;
    return done;
}

void LoadSamplingImage(const char* path)
{
    CFile in(path, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&in, CArchive::load, 4096);
    CSamplingRam image;
    image.Serialize(ar);
    ar.Close();
}

} // namespace file_conversion
