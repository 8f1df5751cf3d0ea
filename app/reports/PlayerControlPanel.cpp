/*
 * Runs the dialog that steps through the samples of a player file. Buttons, slider and clock ticks
 * each move the CPlayerSession, and showPosition then copies the session's state back into the
 * controls, so the session alone holds the position and the playing state. Opening a file stops
 * the clock, loads, sets the slider's range and starts the clock again. The clock runs while a
 * file is open, and ticks do nothing while play is paused.
 */
#include "app/reports/PlayerControlPanel.h"

#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>

using platform::wx::ToWx;

namespace {

// The play's timer.
class CPlayerTimerClock : public IPlayerClock
{
public:
    // The handler looks up m_tick when the event arrives, so it calls the function given by the
    // latest Start.
    void Start(int milliseconds, std::function<void()> tick) override
    {
        m_tick = std::move(tick);
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_tick)
                m_tick();
        });
        m_timer.Start(milliseconds);
    }
    void Stop() override { m_timer.Stop(); }

private:
    wxTimer m_timer;
    std::function<void()> m_tick;
};

// The buttons' images, drawn: bars and triangles in black on a clear
// square.
enum class EImage
{
    First,
    TenBack,
    Play,
    Pause,
    Next,
    TenForward,
    Last,
};

// Each image is made of bars and triangles on a 16 by 16 square, with rows 3 to 13 in use, so all
// are centred on row 8.
wxBitmap drawImage(EImage image)
{
    wxBitmap bitmap(16, 16, 32);
    bitmap.UseAlpha();
    {
        // The inner block ends the device context before the bitmap is returned; a bitmap still
        // selected into one must not be used elsewhere.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        // The triangle covers columns x to x + 5 with its tip on the right: right(5) reaches from
        // 5 to 10.
        const auto right = [&](int x) {
            const wxPoint points[] = {{x, 3}, {x + 5, 8}, {x, 13}};
            dc.DrawPolygon(3, points);
        };
        const auto left = [&](int x) {
            const wxPoint points[] = {{x + 5, 3}, {x, 8}, {x + 5, 13}};
            dc.DrawPolygon(3, points);
        };
        switch (image) {
        case EImage::First:
            dc.DrawRectangle(3, 3, 2, 11);
            left(6);
            break;
        case EImage::TenBack:
            left(2);
            left(8);
            break;
        case EImage::Play:
            right(5);
            break;
        case EImage::Pause:
            dc.DrawRectangle(4, 3, 3, 11);
            dc.DrawRectangle(9, 3, 3, 11);
            break;
        case EImage::Next:
            right(4);
            dc.DrawRectangle(10, 3, 2, 11);
            break;
        case EImage::TenForward:
            right(3);
            right(9);
            break;
        case EImage::Last:
            right(4);
            dc.DrawRectangle(11, 3, 2, 11);
            break;
        }
    }
    return bitmap;
}

// Holds the maker in a function-local static, created on first use. It is empty until
// SetClockMaker is called, which makeClock tests.
CPlayerControlPanel::ClockMaker& clockMaker()
{
    static CPlayerControlPanel::ClockMaker maker;
    return maker;
}

// A clock handed to the constructor wins, then one from the maker, then the real timer. A maker
// that returns null also ends at the timer, so m_clock is never null.
std::unique_ptr<IPlayerClock> makeClock(std::unique_ptr<IPlayerClock> given)
{
    if (given)
        return given;
    if (clockMaker())
        if (std::unique_ptr<IPlayerClock> made = clockMaker()())
            return made;
    return std::make_unique<CPlayerTimerClock>();
}

} // namespace

// Affects only panels built afterwards; an open panel keeps the clock it was made with.
void CPlayerControlPanel::SetClockMaker(ClockMaker maker)
{
    clockMaker() = std::move(maker);
}

// Builds the controls, binds their events and only then opens a file, since open works on the
// slider, labels and buttons. The session is built on *m_host, so the host has to be initialised
// before it and outlive it.
CPlayerControlPanel::CPlayerControlPanel(wxWindow* parent, std::unique_ptr<IPlayerHost> host, const CString& path,
                                         std::unique_ptr<IPlayerClock> clock)
    : wxDialog(parent, wxID_ANY, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
    , m_host(std::move(host))
    , m_session(*m_host)
    , m_clock(makeClock(std::move(clock)))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* position = new wxStaticBoxSizer(wxVERTICAL, this);
    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    labels->Add(new wxStaticText(position->GetStaticBox(), wxID_ANY, "0"), 0);
    // The label takes the free width and does not resize itself to its text, so it keeps its place
    // while the position changes during play.
    m_sampleLabel = new wxStaticText(position->GetStaticBox(), kSampleLabelId, wxEmptyString, wxDefaultPosition,
                                     wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    labels->Add(m_sampleLabel, 1, wxLEFT | wxRIGHT, 8);
    m_endLabel = new wxStaticText(position->GetStaticBox(), kEndLabelId, wxEmptyString);
    labels->Add(m_endLabel, 0);
    position->Add(labels, 0, wxEXPAND | wxALL, 2);
    // The range 0 to 1 is only a start value; open sets the real one from the sample count.
    m_slider = new wxSlider(position->GetStaticBox(), kSliderId, 0, 0, 1, wxDefaultPosition, wxSize(320, -1));
    position->Add(m_slider, 0, wxEXPAND | wxALL, 2);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const struct
    {
        int id;
        EImage image;
        const char* tip;
    } steps[] = {
        {kFirstId, EImage::First, "First sample"},    {kTenBackId, EImage::TenBack, "Ten samples back"},
        {kPlayId, EImage::Play, "Play"},              {kNextId, EImage::Next, "Next sample"},
        {kTenForwardId, EImage::TenForward, "Ten samples forward"}, {kLastId, EImage::Last, "Last sample"},
    };
    for (const auto& step : steps) {
        auto* button = new wxBitmapButton(position->GetStaticBox(), step.id, drawImage(step.image));
        button->SetToolTip(step.tip);
        buttons->Add(button, 0, wxRIGHT, 2);
        // Kept because showPosition changes this button's image and tip between play and pause.
        if (step.id == kPlayId)
            m_play = button;
    }
    position->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 2);
    sizer->Add(position, 0, wxEXPAND | wxALL, 6);

    auto* options = new wxBoxSizer(wxHORIZONTAL);
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    auto* openButton = new wxBitmapButton(this, kOpenId, wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_BUTTON));
    openButton->SetToolTip("Open a player file");
    boxes->Add(openButton, 0, wxBOTTOM, 4);
    m_showTime = new wxCheckBox(this, kShowTimeId, "Show Time Chart");
    m_showCount = new wxCheckBox(this, kShowCountId, "SHow Count Chart");
    m_showTime->SetValue(true);
    m_showCount->SetValue(true);
    boxes->Add(m_showTime, 0, wxBOTTOM, 2);
    boxes->Add(m_showCount, 0, wxBOTTOM, 2);
    // Hidden, but it carries wxID_CANCEL, whose handler below destroys the panel.
    auto* done = new wxButton(this, wxID_CANCEL, "&Done");
    done->Hide();
    boxes->Add(done, 0);
    options->Add(boxes, 0, wxALL, 4);
    auto* scale = new wxStaticBoxSizer(wxVERTICAL, this, "Scale setting");
    const struct
    {
        int id;
        const char* label;
    } modes[] = {{kRelativeId, "Relative"},
                 {kLogarithmicId, "Logarithmic"},
                 {kAutoAbsoluteId, "Auto Absolute"},
                 {kManualAbsoluteId, "Manual Absolute"}};
    auto* manual = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP on the first button starts the group and the others join it, so exactly one mode
    // is chosen.
    for (const auto& mode : modes) {
        auto* radio = new wxRadioButton(scale->GetStaticBox(), mode.id, mode.label, wxDefaultPosition, wxDefaultSize,
                                        mode.id == kRelativeId ? wxRB_GROUP : 0);
        radio->SetValue(mode.id == kRelativeId);
        // The mode is the id's distance from kRelativeId, copied into the handler because the loop
        // variable is gone when it runs. onScale compares it with the session's mode values, so
        // the radio ids must keep the same order as those.
        radio->Bind(wxEVT_RADIOBUTTON, [this, mode = mode.id - kRelativeId](wxCommandEvent&) { onScale(mode); });
        if (mode.id == kManualAbsoluteId)
            manual->Add(radio, 0, wxALIGN_CENTRE_VERTICAL);
        else
            scale->Add(radio, 0, wxALL, 1);
    }
    m_scaleValue = new CNumericEdit(scale->GetStaticBox(), kScaleValueId, wxEmptyString, wxDefaultPosition,
                                    wxSize(60, -1));
    m_scaleValue->m_nEntryType = 0;
    m_scaleValue->SetMaxLength(4);
    // Disabled at first because Relative is the chosen mode; onScale enables it for Manual
    // Absolute.
    m_scaleValue->Enable(false);
    manual->Add(m_scaleValue, 0, wxLEFT, 4);
    scale->Add(manual, 0, wxALL, 1);
    options->Add(scale, 1, wxEXPAND | wxALL, 4);
    sizer->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_session.First(); showPosition(); }, kFirstId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_session.TenBack(); showPosition(); }, kTenBackId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onPlay(); }, kPlayId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_session.Next(); showPosition(); }, kNextId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_session.TenForward(); showPosition(); }, kTenForwardId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_session.Last(); showPosition(); }, kLastId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOpenFile(); }, kOpenId);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CANCEL);
    m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
        if (!m_session.IsLoaded())
            return;
        m_session.GoTo(m_slider->GetValue());
        showPosition();
    });
    m_showTime->Bind(wxEVT_CHECKBOX,
                     [this](wxCommandEvent&) { onShowChart(CPlayerSession::TimeChart, m_showTime); });
    m_showCount->Bind(wxEVT_CHECKBOX,
                      [this](wxCommandEvent&) { onShowChart(CPlayerSession::CountChart, m_showCount); });
    // The event is skipped so that the edit control still does its own focus handling. The value
    // is taken when the field loses the focus, not at each key.
    m_scaleValue->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        takeScaleValue();
    });
    Bind(wxEVT_CLOSE_WINDOW, &CPlayerControlPanel::onClose, this);
    // The hook sees Escape before the focused control does, so the key closes the panel wherever
    // the focus is; other keys are passed on.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            Destroy();
            return;
        }
        event.Skip();
    });
    enableSteps(false);
    showPosition();
    // Without a path the file dialog waits until the constructor has returned and the event loop
    // runs, so that no modal dialog opens from a half-built panel.
    if (!path.IsEmpty())
        open(path);
    else
        CallAfter([this] { onOpenFile(); });
}

// The tick function holds a pointer to this panel, so the clock must not fire once destruction
// begins.
CPlayerControlPanel::~CPlayerControlPanel()
{
    m_clock->Stop();
}

// Cancelling returns before open, so a file already loaded goes on as it was, its clock included.
void CPlayerControlPanel::onOpenFile()
{
    CMorvenalFileDialog chooser(TRUE, "paf", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kOpenFilter, this);
    if (chooser.DoModal() != IDOK)
        return;
    open(chooser.GetPathName());
}

// The clock stops first, so no tick steps the session while it loads. After a failure it stays
// stopped and the step controls stay disabled until another file opens.
void CPlayerControlPanel::open(const CString& path)
{
    m_clock->Stop();
    CString error;
    if (!m_session.Open(path.c_str(), error)) {
        enableSteps(false);
        showPosition();
        AfxMessageBox(error.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const long long count = m_session.SampleCount();
    // Samples are numbered from 0: 250 samples give a slider from 0 to 249 and the end label 249.
    // The lower bound of 0 keeps the range valid for a file without samples.
    m_slider->SetRange(0, static_cast<int>(std::max<long long>(count - 1, 0)));
    m_slider->SetPageSize(10);
    m_endLabel->SetLabel(wxString::Format("%lld", count - 1));
    enableSteps(true);
    m_session.GoTo(-1);
    showPosition();
    m_slider->SetValue(0);
    Layout();
    // This message is modal and comes before the clock starts, so play does not advance behind it.
    if (!m_session.File().Shortfall().IsEmpty())
        AfxMessageBox(m_session.File().Shortfall().c_str(), MB_OK | MB_ICONEXCLAMATION);
    m_clock->Start(kTickMs, [this] { onTick(); });
}

// Walks the whole id range from kFirstId to kLastId, so each step button's id must lie in it; ids
// without a window are passed over.
void CPlayerControlPanel::enableSteps(bool enable)
{
    for (int id = kFirstId; id <= kLastId; ++id)
        if (wxWindow* button = FindWindow(id))
            button->Enable(enable);
    m_slider->Enable(enable);
}

// Call this after every change to the session's position or playing state. Setting the slider from
// code raises no slider event, so this does not lead back to GoTo. A negative position, as after
// the GoTo(-1) in open, is shown at 0.
void CPlayerControlPanel::showPosition()
{
    m_slider->SetValue(static_cast<int>(std::max<long long>(m_session.Current(), 0)));
    m_sampleLabel->SetLabel(ToWx(m_session.PositionText()));
    const bool pause = m_session.IsPlaying();
    // The image is drawn again only when the state changes, since this runs at every tick of a
    // play.
    if (pause != m_bShowsPause) {
        m_bShowsPause = pause;
        m_play->SetBitmap(drawImage(pause ? EImage::Pause : EImage::Play));
        m_play->SetToolTip(pause ? "Pause" : "Play");
    }
}

// Only flips the session's state; showPosition then reads it back, so the button shows what the
// session holds.
void CPlayerControlPanel::onPlay()
{
    m_session.SetPlaying(!m_session.IsPlaying());
    showPosition();
}

// Ticks go on arriving while paused and end here. The step comes before the boxes are set, so they
// show the charts as they stand after it. Setting a box from code raises no event, so onShowChart
// is not called.
void CPlayerControlPanel::onTick()
{
    if (!m_session.IsPlaying())
        return;
    m_session.TimerStep();
    // A chart the user closed clears its box.
    m_showTime->SetValue(m_session.IsShown(CPlayerSession::TimeChart));
    m_showCount->SetValue(m_session.IsShown(CPlayerSession::CountChart));
    showPosition();
}

void CPlayerControlPanel::onShowChart(CPlayerSession::EChart kind, wxCheckBox* box)
{
    m_session.ShowChart(kind, box->GetValue());
}

// The value field can be edited only in the manual mode; in the others its text stays but is
// greyed.
void CPlayerControlPanel::onScale(int mode)
{
    m_session.SetScaleMode(mode);
    m_scaleValue->Enable(mode == CPlayerSession::ScaleManualAbsolute);
}

// Empty text or text that is no number leaves the session's former value in place. The bound is
// the range of WORD: without it 65536 would wrap to 0.
void CPlayerControlPanel::takeScaleValue()
{
    unsigned long value = 0;
    if (m_scaleValue->GetValue().ToULong(&value) && value <= 0xFFFF)
        m_session.SetScaleValue(static_cast<WORD>(value));
}

// Runs for the close event only; Escape and the wxID_CANCEL button call Destroy directly and do
// not pass here. Destroy puts off deleting the dialog, so it is the last step.
void CPlayerControlPanel::onClose(wxCloseEvent&)
{
    // The close box closes the charts with the panel.
    m_clock->Stop();
    m_session.CloseCharts();
    Destroy();
}
