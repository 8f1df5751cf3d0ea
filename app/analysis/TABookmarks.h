// The timing window's Bookmark dialog apart from any window: the sample
// text of a position, the names as the dialog cuts them, adding, renaming,
// changing and deleting bookmarks of a document's display state, which
// buttons are usable, and where "&Go to Bookmark" goes.
//
// The form notices its own changes by a flag of its own, so that a
// document changed before the dialog opened still asks to be saved.
#pragma once

#include "app/analysis/TADocument.h"

#include <optional>
#include <string>
#include <vector>

namespace tabook {

inline constexpr const char* kRefused = "You cannot set more than one Bookmark with a same name or number...";

// "---" without a position (negative), else the position minus the display
// trigger plus one.
std::string SampleText(int position, int displayTrigger);
// A name longer than 50 characters is cut to its first 49.
std::string CutName(const std::string& name);

} // namespace tabook

class CTABookmarkForm
{
public:
    // position: the display position the dialog names (negative: none).
    CTABookmarkForm(CTASampleDisplayer& display, int position, int displayTrigger);

    // The list's and the name box's entries, in list order.
    std::vector<std::string> Names() const;
    // The name box's text and the list's selection (-1: none).
    std::string name;
    int GetSelected() const { return m_nSelected; }
    std::string GetSampleText() const { return m_sampleText; }
    bool IsPositionTaken() const { return m_bTaken; }

    // What the buttons allow.
    bool CanAdd() const { return m_bCanAdd; }
    bool CanDelete() const { return m_nSelected >= 0; }
    bool CanGoTo() const { return m_nSelected >= 0; }
    bool CanChange() const { return m_bCanChange; }

    // "&Add" (or Enter in the name box): a free position gets a new
    // bookmark of the name, a taken one renames the bookmark the name box
    // showed. FALSE and nothing added when a bookmark with the position or
    // the name exists (the refusal is then to be shown).
    bool Add();
    // "&Delete": the selected bookmark goes; the same index is selected
    // again, or the one before when it was the last.
    void Delete();
    // "C&hange": the selected bookmark takes the name box's text.
    void Change();
    // A list (or name box) selection.
    void Select(int index);
    // The name box was edited.
    void NameEdited(const std::string& text);
    // The position "&Go to Bookmark" moves to; nothing without a selection.
    std::optional<int> GoToPosition() const;
    // Whether the dialog changed the bookmarks.
    bool IsModified() const { return m_bModified; }

private:
    int findByName(const std::string& text) const;
    std::vector<CTABookmark>& marks() { return m_display.GetBookmarks(); }
    const std::vector<CTABookmark>& marks() const { return m_display.GetBookmarks(); }

    CTASampleDisplayer& m_display;
    int m_nPosition;
    int m_nTrigger;
    bool m_bTaken = true;
    bool m_bCanAdd = false;
    bool m_bCanChange = false;
    bool m_bModified = false;
    int m_nSelected = -1;
    std::string m_sampleText;
    // The name the form last put into the name box: what Add renames.
    std::string m_shown;
};
