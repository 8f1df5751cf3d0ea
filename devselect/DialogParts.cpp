#include "devselect/DialogParts.h"

#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>
#include <wx/valtext.h>

namespace devselect {

wxBitmap DeviceBitmap(int which)
{
    // A board drawn as a small box with a status light: green free, red in
    // use, blue ready for monitoring, amber second board missing.
    static const wxColour lights[] = {wxColour(0, 160, 0), wxColour(200, 0, 0), wxColour(0, 70, 200),
                                      wxColour(230, 150, 0)};
    wxBitmap bitmap(16, 16, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(60, 60, 60)));
    dc.SetBrush(wxBrush(wxColour(200, 200, 200)));
    dc.DrawRectangle(1, 4, 14, 9);
    dc.SetBrush(wxBrush(lights[which & 3]));
    dc.DrawCircle(11, 8, 3);
    dc.SelectObject(wxNullBitmap);
    bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
    return bitmap;
}

wxImageList* MakeDeviceImages()
{
    auto* images = new wxImageList(16, 16, true, 4);
    for (int i = 0; i < 4; ++i)
        images->Add(DeviceBitmap(i));
    return images;
}

wxStaticText* MakeHint(wxWindow* parent, int id, const char* text)
{
    auto* hint = new wxStaticText(parent, id, text);
    hint->SetForegroundColour(HintColour());
    return hint;
}

CAddressCtrl::CAddressCtrl(wxWindow* parent, int id) : wxPanel(parent, id)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 4; ++i) {
        if (i)
            sizer->Add(new wxStaticText(this, wxID_ANY, "."), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
        m_fields[i] = new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxSize(48, -1), 0,
                                     wxTextValidator(wxFILTER_DIGITS));
        m_fields[i]->SetMaxLength(3);
        sizer->Add(m_fields[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    SetSizer(sizer);
}

int CAddressCtrl::Value(int i) const
{
    unsigned long value = 0;
    if (!m_fields[i]->GetValue().ToULong(&value))
        return 0;
    return value > 255 ? 255 : static_cast<int>(value);
}

void CAddressCtrl::SetAddress(DWORD address)
{
    for (int i = 0; i < 4; ++i)
        m_fields[i]->ChangeValue(wxString::Format("%u", (address >> (8 * i)) & 0xFF));
}

DWORD CAddressCtrl::GetAddress() const
{
    DWORD address = 0;
    for (int i = 0; i < 4; ++i)
        address |= static_cast<DWORD>(Value(i)) << (8 * i);
    return address;
}

wxString CAddressCtrl::GetText() const
{
    return wxString::Format("%d.%d.%d.%d", Value(0), Value(1), Value(2), Value(3));
}

void CAddressCtrl::SetText(const wxString& dotted)
{
    wxStringTokenizer parts(dotted, ".");
    for (int i = 0; i < 4; ++i) {
        long value = 0;
        if (!parts.HasMoreTokens() || !parts.GetNextToken().ToLong(&value) || value < 0 || value > 255)
            value = 0;
        m_fields[i]->ChangeValue(wxString::Format("%ld", value));
    }
}

bool CAddressCtrl::Enable(bool enable)
{
    for (wxTextCtrl* field : m_fields)
        field->Enable(enable);
    return wxPanel::Enable(enable);
}

CRescanDialog::CRescanDialog(wxWindow* parent, CRescanTimer::Scan scan)
    : wxDialog(parent, wxID_ANY, "Select Device"),
      m_rescan(std::move(scan), [this](int progress, bool last) { OnRound(progress, last); })
{
    Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
        e.Skip();
        if (m_firstPaint) {
            m_firstPaint = false;
            CallAfter([this] { StartRescan(); });
        }
    });
}

CRescanTimer::CRescanTimer(Scan scan, Round round) : m_scan(std::move(scan)), m_round(std::move(round)), m_timer(this)
{
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RunRound(); });
}

CRescanTimer::~CRescanTimer()
{
    m_timer.Stop();
}

void CRescanTimer::Start()
{
    if (m_scanning)
        return;
    m_scanning = true;
    m_rounds.Start();
    RunRound();
}

void CRescanTimer::RunRound()
{
    if (!m_rounds.Stopped()) {
        m_scan();
        ++m_count;
    }
    const int progress = m_rounds.RoundDone();
    const bool more = m_rounds.WantsMore();
    if (!more)
        m_scanning = false;
    m_round(progress, !more);
    if (more)
        m_timer.StartOnce(CRescanRounds::kRoundMs);
}

} // namespace devselect
