// The Cache Memory dialog and the block-count calculator behind it.
//
// The trace items live in fixed-block pools whose sizes follow one setting,
// the cache size in megabytes. CCacheBlockCalculator turns a size into the
// pools' block counts by the pools' own formula (ItemPools.h);
// CCacheMemoryDlg lets the user choose the size with a slider bounded by the
// free physical memory and shows the counts the size gives. The size it
// stores is always the one the slider shows.
#pragma once

#include "platform/CString.h"

#include <string>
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

    // The program's item pools (packets, transactions, splits, transfers):
    // their shares, their items' real block sizes and their names.
    void UseItemPools();
    const std::vector<std::string>& GetPoolNames() const { return m_names; }

    // One count per pool for a cache size, by the pools' one formula
    // (ComputePoolBlockCount): the most blocks whose area fits the share.
    std::vector<unsigned> CountsFor(int megabytes) const;
    // Appends the counts of the selected size.
    void ComputeBlockCounts();

private:
    int m_nCurrentSize = 0;
    int m_nSelectedSize = 0;
    std::vector<unsigned> m_shares;
    std::vector<unsigned> m_blockSizes;
    std::vector<std::string> m_names;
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
// The line of the pools' block counts for a size: "Trace items in %d M
// Byte(s):" and each count with its pool's name.
CString CountsText(int megabytes, const std::vector<unsigned>& counts, const std::vector<std::string>& names);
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
        IDC_CURRENT = 3195,
        IDC_COUNTS = 3196
    };
    static constexpr const char* kCaption = "Cache Memory ";
    static constexpr const char* kExplanation =
        "Performance  options  control how applications use memory which can make post- processing more efficient ";

    // availableMB < 0: read the free physical memory of the system.
    explicit CCacheMemoryDlg(wxWindow* parent, int availableMB = -1);

    // Sets the slider up (range, position, texts) and computes the counts
    // once; ShowModal calls it.
    void InitDialog() override;
    int ShowModal() override;

    CMorvenalSliderCtrl* GetSlider() const { return m_slider; }
    CString GetPositionText() const;
    // The pools' block counts for the size the slider shows.
    CString GetCountsText() const;

private:
    void showCounts();
    void OnSliderChanged(wxScrollEvent& event);
    void OnOk(wxCommandEvent& event);

    int m_nAvailable;
    bool m_bInitialized = false;
    CString m_strRange;
    CMorvenalSliderCtrl* m_slider = nullptr;
    wxStaticText* m_position = nullptr;
    wxStaticText* m_current = nullptr;
    wxStaticText* m_counts = nullptr;
};
