// One input run through the readers of the timing files: as a timing
// document ("tas") and as the timing display configuration ("TA.cfg"). What
// loads is asked every question the timing window asks over its first and
// last samples and display positions, then stored and loaded again to the
// same bytes; what is refused leaves the document it was read into as it
// was. Shared by the fuzz target and the replay of its kept inputs; a failed
// check throws std::logic_error.
#pragma once

#include "app/analysis/TADocument.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <vector>

namespace timingchecks {

template <class Object>
std::vector<BYTE> Store(Object& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// Loads from bytes; false when the archive refused them.
template <class Object>
bool Load(const BYTE* data, size_t size, Object& object)
{
    try {
        CMemFile file;
        if (size)
            file.Write(data, static_cast<UINT>(size));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        object.Serialize(ar);
        return true;
    } catch (const CArchiveException&) {
        return false;
    }
}

inline void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::logic_error(what);
}

// The questions at a sample and at a display position.
inline void Ask(CTADoc& doc, int sample, int position)
{
    CTAExtractedData& data = doc.GetExtractedData();
    (void)data.GetLineState(sample);
    (void)data.GetHsBitState(sample);
    (void)data.GetSpeedText(sample);
    (void)data.GetClockLevel(sample);
    (void)data.IsOneBit(sample);
    (void)data.GetEventText(sample);
    (void)data.GetEventMidpoint(sample);
    (void)data.GetItemCodeAt(sample);
    for (int kind = 0; kind < CTAExtractedData::kErrorKinds; ++kind) {
        (void)data.FindErrorIndex(kind, sample);
        (void)data.FindNextErrorStart(kind, sample, TRUE);
        (void)data.FindNextErrorStart(kind, sample, FALSE);
    }
    (void)data.GetSpeedFlags(sample);
    (void)data.GetLineFlags(sample);
    (void)data.GetEventFlags(sample);
    (void)data.GetTimeBetween(0, sample);
    (void)data.GetSampleAtTime(sample, 1e-7);
    (void)data.GetSampleAtTime(sample, -1e-7);
    (void)data.SampleToDisplay(sample);
    (void)data.FindNearestItem(sample, 0x105);
    for (int signal = 0; signal < CTASampleDisplayer::kSignals; ++signal) {
        (void)doc.GetSignalLevel(signal, position);
        int flag = 0;
        const CString text = doc.GetSignalText(signal, position, &flag);
        Require(flag == -1, "a signal text leaves its flag");
        Require(text.GetLength() <= 4096, "a signal text too long");
        (void)doc.GetEdgeFlags(signal, position);
    }
    for (int row = 0; row < 3; ++row)
        (void)data.GetErrorRowFlags(sample, row);
}

inline void CheckDocument(const BYTE* data, size_t size)
{
    CTAViewerConfig config;
    CTADoc doc(&config);
    doc.GetExtractedData().AddSamplingStretch(3, 1);
    const std::vector<BYTE> before = Store(doc);
    if (!Load(data, size, doc)) {
        Require(Store(doc) == before, "a refused file changed the document");
        return;
    }
    CTAExtractedData& d = doc.GetExtractedData();
    const int samples = d.GetSampleCount();
    const int length = doc.GetDisplayLength();
    // Positions around both ends, kept inside int when a file states the
    // largest lengths.
    auto fromEnd = [](int count, int i) {
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(count) - 1 - i, INT_MIN, INT_MAX));
    };
    for (int i = -2; i < 40; ++i) {
        Ask(doc, i, i);
        Ask(doc, fromEnd(samples, i), fromEnd(length, i));
    }
    (void)d.FindItemAfterTrigger(0x105);
    (void)d.FindItemFromEnd(0x105);
    for (int i = 0; i < d.GetFieldCount() && i < 64; ++i)
        Require(d.GetField(i)->GetText().GetLength() <= CTAPacketField::kMaxText, "a field text too long");

    const std::vector<BYTE> stored = Store(doc);
    CTADoc again(&config);
    Require(Load(stored.data(), stored.size(), again), "a stored document does not load");
    Require(Store(again) == stored, "a stored document loads to other bytes");
}

inline void CheckConfig(const BYTE* data, size_t size)
{
    platform::ScriptedMessageBoxes boxes;
    CTAViewerConfig config;
    const std::vector<BYTE> before = Store(config);
    if (!Load(data, size, config)) {
        Require(Store(config) == before, "a refused configuration changed");
        return;
    }
    CTADoc doc(&config);
    CTASampleDisplayer& display = doc.GetDisplay();
    for (int i = -1; i <= CTAViewerConfig::kSignals; ++i) {
        (void)display.GetDisplayedSignal(i);
        (void)display.FindDisplayed(i);
    }
    display.InsertDisplayed(0, 3);
    display.RemoveDisplayed(0);
    Require(config.GetColumnWidth() >= CTAViewerConfig::kMinColumnWidth &&
                config.GetColumnWidth() <= CTAViewerConfig::kMaxColumnWidth,
            "a column width out of range");
    const std::vector<BYTE> stored = Store(config);
    CTAViewerConfig again;
    Require(Load(stored.data(), stored.size(), again), "a stored configuration does not load");
    Require(Store(again) == stored, "a stored configuration loads to other bytes");
}

inline void CheckInput(const BYTE* data, size_t size)
{
    CheckDocument(data, size);
    CheckConfig(data, size);
}

} // namespace timingchecks
