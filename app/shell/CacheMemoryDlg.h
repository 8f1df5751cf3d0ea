// The Cache Memory dialog and the block-count calculator behind it.
//
// The trace items live in fixed-block pools whose sizes follow one setting,
// the cache size in megabytes. CCacheBlockCalculator turns a size into the
// pools' block counts (the main frame uses it at start-up without a
// window); CCacheMemoryDlg lets the user choose the size with a slider
// bounded by the free physical memory. The size it stores is always the
// one the slider shows.
#pragma once

#include "platform/CString.h"

#include <vector>
#include <wx/dialog.h>

class CMorvenalSliderCtrl;
class wxStaticText;

class CCacheBlockCalculator
{
public:
    void SetCurrentSize(int megabytes) { m_nCurrentSize = megabytes; }
    int GetCurrentSize() const { return m_nCurrentSize; }
    void SetSelectedSize(int megabytes) { m_nSelectedSize = megabytes; }
    int GetSelectedSize() const { return m_nSelectedSize; }

    // Append to the per-pool arrays: pool i is entry i of both.
    void AddPoolShares(const std::vector<unsigned>& percents);
    void AddPoolBlockSizes(const std::vector<unsigned>& bytes);
    // Appends every block count computed so far to the caller's array.
    void GetPoolBlockCounts(std::vector<unsigned>& counts) const;
    const std::vector<unsigned>& GetPoolBlockCounts() const { return m_counts; }

    // Appends one count per pool for the selected size: share x (size x
    // 10485.76) / block size, truncated toward zero.
    void ComputeBlockCounts();

private:
    int m_nCurrentSize = 0;
    int m_nSelectedSize = 0;
    std::vector<unsigned> m_shares;
    std::vector<unsigned> m_blockSizes;
    std::vector<unsigned> m_counts;
};

// The texts of the dialog, as they read for the given numbers.
namespace cachememory {
// " % d M Byte(s) Available Physical RAM" with the slider's maximum.
CString RangeText(int maximum);
// The position line: " %d M Byte(s) of" and the range text.
CString PositionText(int position, int maximum);
// "Currently Used Cache by Ostrelva is : %d  M Byte(s)".
CString CurrentText(int current);
// The megabytes of an available-memory text such as "1234 MB" (0 when
// there is no leading number).
int MegabytesOf(const CString& text);
// The slider's position for a selected size: the size, at most the maximum.
int SliderPosition(int selected, int maximum);
} // namespace cachememory

class CCacheMemoryDlg : public wxDialog, public CCacheBlockCalculator
{
public:
    enum
    {
        IDD = 1000,
        IDC_SLIDER = 3192,
        IDC_BLANK = 3193,
        IDC_POSITION = 3194,
        IDC_CURRENT = 3195
    };
    static constexpr const char* kCaption = "Cache Memory ";
    static constexpr const char* kExplanation =
        "Performance  options  control how applications use memory which can make post- processing more efficient ";

    // availableMB < 0: read the free physical memory of the system.
    explicit CCacheMemoryDlg(wxWindow* parent, int availableMB = -1);

    // Sets the slider up (range, position, texts) and computes the counts
    // once; ShowModal calls it.
    void InitDialog();
    int ShowModal() override;

    CMorvenalSliderCtrl* GetSlider() const { return m_slider; }
    CString GetPositionText() const;

private:
    void OnSliderChanged(wxScrollEvent& event);
    void OnOk(wxCommandEvent& event);

    int m_nAvailable;
    bool m_bInitialized = false;
    CString m_strRange;
    CMorvenalSliderCtrl* m_slider = nullptr;
    wxStaticText* m_position = nullptr;
    wxStaticText* m_current = nullptr;
};
