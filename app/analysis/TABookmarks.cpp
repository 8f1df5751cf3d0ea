#include "app/analysis/TABookmarks.h"

#include <algorithm>

namespace tabook {

std::string SampleText(int position, int displayTrigger)
{
    if (position < 0)
        return "---";
    return std::to_string(static_cast<long long>(position) - displayTrigger + 1);
}

std::string CutName(const std::string& name)
{
    return name.size() > 50 ? name.substr(0, 49) : name;
}

} // namespace tabook

CTABookmarkForm::CTABookmarkForm(CTASampleDisplayer& display, int position, int displayTrigger)
    : m_display(display), m_nPosition(position), m_nTrigger(displayTrigger)
{
    m_sampleText = tabook::SampleText(position, displayTrigger);
    m_bCanAdd = true;
    if (position < 0)
        return;
    const auto& list = marks();
    const auto at = std::find_if(list.begin(), list.end(), [&](const CTABookmark& m) { return m.position == position; });
    if (at != list.end()) {
        m_nSelected = static_cast<int>(at - list.begin());
        m_shown = name = at->name;
        m_bCanChange = false;
        return;
    }
    m_bTaken = false;
}

std::vector<std::string> CTABookmarkForm::Names() const
{
    std::vector<std::string> names;
    for (const CTABookmark& mark : marks())
        names.emplace_back(mark.name);
    return names;
}

int CTABookmarkForm::findByName(const std::string& text) const
{
    const auto& list = marks();
    for (size_t i = 0; i < list.size(); ++i)
        if (text == list[i].name)
            return static_cast<int>(i);
    return -1;
}

bool CTABookmarkForm::Add()
{
    const std::string cut = tabook::CutName(name);
    if (m_bTaken) {
        // Renames the bookmark the name box showed before it was edited.
        m_bModified = true;
        const int renamed = findByName(m_shown);
        if (cut.empty() || renamed < 0)
            return true;
        marks()[static_cast<size_t>(renamed)].SetName(cut.c_str());
        m_shown = name = cut;
        return true;
    }
    if (cut.empty())
        return true;
    bool added = true;
    auto& list = marks();
    const bool clash = std::any_of(list.begin(), list.end(), [&](const CTABookmark& m) {
        return m.position == m_nPosition || cut == m.name;
    });
    if (clash || static_cast<int>(list.size()) >= CTASampleDisplayer::kMaxBookmarks) {
        added = false;
    } else {
        CTABookmark mark;
        mark.position = m_nPosition;
        mark.SetName(cut.c_str());
        list.push_back(mark);
        m_bModified = true;
    }
    // The position counts as taken and Add waits for the next free one,
    // whether the bookmark was added or refused.
    m_bTaken = true;
    name.clear();
    m_bCanAdd = false;
    return added;
}

void CTABookmarkForm::Delete()
{
    auto& list = marks();
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(list.size()))
        return;
    list.erase(list.begin() + m_nSelected);
    m_bModified = true;
    const int count = static_cast<int>(list.size());
    Select(count == 0 ? -1 : std::min(m_nSelected, count - 1));
}

void CTABookmarkForm::Change()
{
    auto& list = marks();
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(list.size()))
        return;
    list[static_cast<size_t>(m_nSelected)].SetName(name.c_str());
    m_bModified = true;
    m_bCanChange = false;
}

void CTABookmarkForm::Select(int index)
{
    const auto& list = marks();
    m_bCanChange = false;
    if (index < 0 || index >= static_cast<int>(list.size())) {
        m_nSelected = -1;
        return;
    }
    m_nSelected = index;
    const CTABookmark& mark = list[static_cast<size_t>(index)];
    m_sampleText = tabook::SampleText(mark.position, m_nTrigger);
    m_shown = name = mark.name;
}

void CTABookmarkForm::NameEdited(const std::string& text)
{
    name = text;
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(marks().size()))
        m_bCanChange = text != marks()[static_cast<size_t>(m_nSelected)].name;
    if (!m_bTaken)
        m_bCanAdd = true;
}

std::optional<int> CTABookmarkForm::GoToPosition() const
{
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(marks().size()))
        return std::nullopt;
    // The first bookmark of the selected name.
    const int first = findByName(marks()[static_cast<size_t>(m_nSelected)].name);
    return marks()[static_cast<size_t>(first)].position;
}
