#include "app/shell/CacheMemoryDlg.h"

#include "app/model/ItemPools.h"
#include "common/MorvenalSliderCtrl.h"
#include "fileinfo/HdrRecords.h"
#include "platform/wx/Text.h"

#include <cstdlib>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// --- calculator ----------------------------------------------------------------------

void CCacheBlockCalculator::AddPoolShares(const std::vector<unsigned>& percents)
{
    m_shares.insert(m_shares.end(), percents.begin(), percents.end());
}

void CCacheBlockCalculator::AddPoolBlockSizes(const std::vector<unsigned>& bytes)
{
    m_blockSizes.insert(m_blockSizes.end(), bytes.begin(), bytes.end());
}

void CCacheBlockCalculator::GetPoolBlockCounts(std::vector<unsigned>& counts) const
{
    counts.insert(counts.end(), m_counts.begin(), m_counts.end());
}

void CCacheBlockCalculator::UseItemPools()
{
    for (const SItemPool& pool : GetItemPools()) {
        m_shares.push_back(static_cast<unsigned>(pool.sharePercent));
        m_blockSizes.push_back(pool.blockSize);
        m_names.push_back(pool.name);
    }
}

std::vector<unsigned> CCacheBlockCalculator::CountsFor(int megabytes) const
{
    std::vector<unsigned> counts;
    const size_t pools = std::min(m_shares.size(), m_blockSizes.size());
    for (size_t i = 0; i < pools; ++i)
        counts.push_back(ComputePoolBlockCount(static_cast<int>(m_shares[i]), megabytes, m_blockSizes[i]));
    return counts;
}

void CCacheBlockCalculator::ComputeBlockCounts()
{
    const std::vector<unsigned> counts = CountsFor(m_nSelectedSize);
    m_counts.insert(m_counts.end(), counts.begin(), counts.end());
}

// --- texts -----------------------------------------------------------------------------

namespace cachememory {

CString RangeText(int maximum)
{
    CString text;
    text.Format(" % d M Byte(s) Available Physical RAM", maximum);
    return text;
}

CString PositionText(int position, int maximum)
{
    CString text;
    text.Format(" %d M Byte(s) of", position);
    return text + RangeText(maximum);
}

CString CurrentText(int current)
{
    CString text;
    text.Format("Currently Used Cache by Ostrelva is : %d  M Byte(s)", current);
    return text;
}

int MegabytesOf(const CString& text)
{
    CString number = text;
    number.TrimRight();
    if (number.Right(2) == "MB")
        number = number.Left(number.GetLength() - 2);
    return std::atoi(number.c_str());
}

int SliderPosition(int selected, int maximum)
{
    return selected > maximum ? maximum : selected;
}

CString CountsText(int megabytes, const std::vector<unsigned>& counts, const std::vector<std::string>& names)
{
    CString text;
    text.Format("Trace items in %d M Byte(s):", megabytes);
    for (size_t i = 0; i < counts.size() && i < names.size(); ++i) {
        CString item;
        item.Format("%s %u %ss", i ? "," : "", counts[i], names[i].c_str());
        text += item;
    }
    return text;
}

} // namespace cachememory

// --- dialog ----------------------------------------------------------------------------

namespace {

int freePhysicalMegabytes()
{
    CHdrRAMPhysical record;
    record.GetCurUlvamets();
    return cachememory::MegabytesOf(record.GetAvailablePhysicalRAM());
}

} // namespace

CCacheMemoryDlg::CCacheMemoryDlg(wxWindow* parent, int availableMB)
    : wxDialog(parent, IDD, kCaption), m_nAvailable(availableMB)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, IDC_BLANK, wxString()), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* explanation = new wxStaticText(this, wxID_ANY, kExplanation);
    explanation->Wrap(460);
    top->Add(explanation, 0, wxALL, 8);
    m_slider = new CMorvenalSliderCtrl(this, IDC_SLIDER, 0, 0, 100, wxDefaultPosition, wxSize(460, 30));
    top->Add(m_slider, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_position = new wxStaticText(this, IDC_POSITION, wxString());
    top->Add(m_position, 0, wxALL, 8);
    m_current = new wxStaticText(this, IDC_CURRENT, wxString());
    top->Add(m_current, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    m_counts = new wxStaticText(this, IDC_COUNTS, wxString());
    top->Add(m_counts, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    // Every move of the thumb, by mouse or key, ends in a change event:
    // the selected size and the position line follow what the slider shows.
    m_slider->Bind(wxEVT_SCROLL_CHANGED, &CCacheMemoryDlg::OnSliderChanged, this);
    Bind(wxEVT_BUTTON, &CCacheMemoryDlg::OnOk, this, wxID_OK);
}

void CCacheMemoryDlg::InitDialog()
{
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    if (m_nAvailable < 0)
        m_nAvailable = freePhysicalMegabytes();
    const int maximum = GetCurrentSize() + m_nAvailable;
    m_slider->SetRange(0, maximum, TRUE);
    m_slider->SetPos(cachememory::SliderPosition(GetSelectedSize(), maximum));
    // What the slider shows is what OK stores.
    SetSelectedSize(m_slider->GetPos());
    m_strRange = cachememory::RangeText(maximum);
    m_position->SetLabel(platform::wx::ToWx(GetPositionText()));
    m_current->SetLabel(platform::wx::ToWx(cachememory::CurrentText(GetCurrentSize())));
    ComputeBlockCounts();
    showCounts();
    Layout();
}

int CCacheMemoryDlg::ShowModal()
{
    InitDialog();
    return wxDialog::ShowModal();
}

CString CCacheMemoryDlg::GetPositionText() const
{
    return cachememory::PositionText(m_slider->GetPos(), m_slider->GetRangeMax());
}

CString CCacheMemoryDlg::GetCountsText() const
{
    return platform::wx::FromWx(m_counts->GetLabel()).c_str();
}

void CCacheMemoryDlg::showCounts()
{
    m_counts->SetLabel(platform::wx::ToWx(
        cachememory::CountsText(GetSelectedSize(), CountsFor(GetSelectedSize()), GetPoolNames())));
    // The fitted size is also the least the window may take: a window
    // manager whose frame the toolkit measures only once the dialog shows
    // then still gives it room for the whole line (the label wraps, so a few
    // pixels short would lose its last word).
    GetSizer()->SetSizeHints(this);
}

void CCacheMemoryDlg::OnSliderChanged(wxScrollEvent& event)
{
    SetSelectedSize(m_slider->GetPos());
    m_position->SetLabel(platform::wx::ToWx(GetPositionText()));
    showCounts();
    event.Skip();
}

void CCacheMemoryDlg::OnOk(wxCommandEvent&)
{
    SetSelectedSize(m_slider->GetPos());
    ComputeBlockCounts();
    EndModal(wxID_OK);
}
