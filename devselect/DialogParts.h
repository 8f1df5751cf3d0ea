// Pieces the device selection dialogs share: the board icons, the hint
// label's colour, the four-number address control, the timed rescan's
// timer and the dialog that rescans.
#pragma once

#include "devselect/RescanRounds.h"
#include "platform/Types.h"

#include <functional>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace devselect {

// Ids of the dialogs' controls and commands.
enum : int
{
    kIdRescan = 3,              // "Rescan Devices"
    kIdMultilinkBox = 1001,
    kIdDeviceList = 24000,
    kIdHint = 24013,
    kIdFinding = 24043,
    kIdProgress = 24044,
    kIdNoDevice = 24046,
    kIdGroupList = 24029,
    kIdCascade = 24030,
    kIdBreak = 24031,
    kIdRename = 24035,
    kIdGroupHint = 24034,
    kIdGrid = 7017,
};

// Images of the board lists: 0 free, 1 in use, 2 ready for monitoring,
// 3 a board whose second board is not ready.
wxImageList* MakeDeviceImages();
wxBitmap DeviceBitmap(int which);

// The hint under a list, in its blue.
wxStaticText* MakeHint(wxWindow* parent, int id, const char* text);
inline wxColour HintColour()
{
    return wxColour(20, 0, 255);
}

// An address as four numbers, the lowest byte first.
class CAddressCtrl : public wxPanel
{
public:
    CAddressCtrl(wxWindow* parent, int id);
    void SetAddress(DWORD address);
    DWORD GetAddress() const;
    // The control's text, "a.b.c.d".
    wxString GetText() const;
    void SetText(const wxString& dotted);
    wxTextCtrl* Field(int i) const { return m_fields[i]; }
    bool Enable(bool enable = true) override;

private:
    // A field's number: its digits, 0 when empty, at most 255.
    int Value(int i) const;

    wxTextCtrl* m_fields[4];
};

// The rescan of a Select Device list: one scan per round, rounds 300 ms
// apart, driven by a timer so that OK, Cancel and row clicks are handled
// between rounds.
class CRescanTimer : public wxEvtHandler
{
public:
    // round(progress, last): a scan was made; `last` when no round follows.
    using Round = std::function<void(int progress, bool last)>;
    using Scan = std::function<void()>;
    CRescanTimer(Scan scan, Round round);
    ~CRescanTimer() override;

    void SetDuration(DWORD ms) { m_rounds.SetDuration(ms); }
    void Start();
    void Stop() { m_rounds.Stop(); }
    bool IsScanning() const { return m_scanning; }
    int RoundsDone() const { return m_count; }

private:
    void RunRound();

    Scan m_scan;
    Round m_round;
    CRescanRounds m_rounds;
    wxTimer m_timer;
    bool m_scanning = false;
    int m_count = 0;
};

// A "Select Device" dialog whose list is rescanned in timed rounds; the
// rescan starts once the dialog has first been painted. Its finding label,
// progress gauge and "Rescan Devices" button are made by the dialog that
// derives from it.
class CRescanDialog : public wxDialog
{
public:
    void SetScanDuration(DWORD ms) { m_rescan.SetDuration(ms); }
    bool IsScanning() const { return m_rescan.IsScanning(); }
    int ScanRounds() const { return m_rescan.RoundsDone(); }

protected:
    // scan: one scan of a round.
    CRescanDialog(wxWindow* parent, CRescanTimer::Scan scan);

    virtual void StartRescan() = 0;
    // A round's scan was made; `last` when no round follows.
    virtual void OnRound(int progress, bool last) = 0;

    CRescanTimer m_rescan;
    wxStaticText* m_finding = nullptr;
    wxGauge* m_progress = nullptr;
    wxButton* m_rescanButton = nullptr;

private:
    bool m_firstPaint = true;
};

} // namespace devselect
