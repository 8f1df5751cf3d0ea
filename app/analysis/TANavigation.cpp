/*
 * Works out what the timing view should do for keys, drags, searches, cursor steps and links
 * between traces. Most functions are calculations that return a result for the caller to apply,
 * with an empty optional for input to be refused. CActiveSignals instead holds state: two name
 * lists that it changes together with the displayer. Three scales meet here, samples, display
 * positions and numbers counted from the trigger, and values are converted before they are
 * compared or returned.
 */
#include "app/analysis/TANavigation.h"

#include "app/analysis/TADocument.h"

#include <algorithm>
#include <climits>

namespace tanav {

SSelectMove MoveSelection(ESelectKey key, int selected, int count, int firstShown, int rowsShown)
{
    // An empty list returns the selection as it came, without scrolling.
    SSelectMove move{selected, 0};
    if (count <= 0)
        return move;
    if (key == SelectUp) {
        move.selected = std::max(selected - 1, 0);
        if (move.selected < firstShown)
            move.scrollRows = -1;
    } else {
        move.selected = std::min(selected + 1, count - 1);
        // With firstShown 2 and rowsShown 5, rows 2 to 6 are visible, so moving from 6 to 7
        // scrolls one row. A rowsShown of 0 counts as one row.
        if (move.selected >= firstShown + std::max(rowsShown, 1))
            move.scrollRows = 1;
    }
    return move;
}

void InsertChosen(CTASampleDisplayer& display, int position, const std::vector<int>& chosen)
{
    // The position stays the same for each signal, so a later one goes in at the slot the one
    // before it was given.
    for (int signal : chosen)
        display.InsertDisplayed(position, signal);
}

std::optional<int> DropSignal(CTASampleDisplayer& display, int from, int to)
{
    const int count = display.GetDisplayedCount();
    if (from == to || from < 0 || from >= count || to < 0 || to >= count)
        return std::nullopt;
    const int signal = display.GetDisplayedIndex(from);
    display.RemoveDisplayed(from);
    // The target counts positions after the removal: moving A from 0 to 2 in A, B, C, D gives B,
    // C, A, D, and A ends at index 2. The signal has to be read before it is removed.
    display.InsertDisplayed(to, signal);
    return to;
}

SRange GoToRange(int triggerCursor, int displayLength)
{
    // The wider type keeps the negation and subtraction from overflowing before the results are
    // clamped to int.
    const long long low = -static_cast<long long>(triggerCursor);
    const long long high = static_cast<long long>(displayLength) - triggerCursor;
    return SRange{static_cast<int>(std::clamp<long long>(low, INT_MIN, INT_MAX)),
                  static_cast<int>(std::clamp<long long>(high, INT_MIN, INT_MAX))};
}

std::optional<int> GoToPosition(int number, int triggerCursor, int displayLength)
{
    // With the trigger cursor at 100 and a length of 1000, -100 gives position 0 and 899 gives
    // 999, the last one accepted.
    const long long position = static_cast<long long>(number) + triggerCursor;
    if (position < 0 || position >= displayLength)
        return std::nullopt;
    return static_cast<int>(position);
}

int SearchStart(const CTASearchCriteria& criteria, const CTAExtractedData& data, int xCursor, int yCursor,
                int lastMatch)
{
    // The result is a sample. The cursors and the last match are display positions and need
    // converting, while the trigger is a sample already.
    switch (criteria.startPoint) {
    case CTASearchCriteria::StartTrigger:
        return data.GetTrigger();
    case CTASearchCriteria::StartX:
        return data.DisplayToSample(xCursor);
    case CTASearchCriteria::StartY:
        return data.DisplayToSample(yCursor);
    case CTASearchCriteria::StartSearchPointer:
        return data.DisplayToSample(lastMatch);
    default:
        // Starts one step outside the data, before the first sample or after the last according to
        // the direction.
        return criteria.direction == CTASearchCriteria::Backward ? data.GetSampleCount() : -1;
    }
}

SStep StepCursor(int cursor, int step, int displayLength, int firstVisible, int lastVisible, int samplesPerColumn)
{
    SStep result;
    if (displayLength <= 0)
        return SStep{cursor, FollowNone, 0};
    // The sum is formed in a wider type, so a large step stops at an end of the display instead of
    // overflowing.
    result.cursor = static_cast<int>(std::clamp<long long>(static_cast<long long>(cursor) + step, 0, displayLength - 1));
    const int spc = std::max(samplesPerColumn, 1);
    if (result.cursor > lastVisible) {
        // With lastVisible 499 and 4 samples per column, cursor 503 follows by one column and 504
        // by a jump. The sign in columns is set in both cases.
        result.follow = static_cast<long long>(result.cursor) - lastVisible <= spc ? FollowOneColumn : FollowJump;
        result.columns = 1;
    } else if (result.cursor < firstVisible) {
        result.follow = static_cast<long long>(firstVisible) - result.cursor <= spc ? FollowOneColumn : FollowJump;
        result.columns = -1;
    }
    return result;
}

EAutoScroll AutoScrollDirection(int x, int y, const SArea& area, const SAutoScrollState& state)
{
    // Later tests overwrite earlier ones, so at a corner left wins over up, up over down, and down
    // over right. Each direction also needs room left to scroll, and up is not taken during a
    // drag.
    EAutoScroll direction = AutoNone;
    if (x > area.right && state.horizontal < state.horizontalLimit)
        direction = AutoRight;
    if (y > area.bottom && state.vertical < state.verticalLimit)
        direction = AutoDown;
    if (y < area.top && state.vertical != 0 && !state.dragging)
        direction = AutoUp;
    if (x < state.headerWidth && state.horizontal != 0)
        direction = AutoLeft;
    return direction;
}

SScrollStep AutoScrollStep(EAutoScroll direction)
{
    switch (direction) {
    case AutoLeft:
        return SScrollStep{-10, 0};
    case AutoRight:
        return SScrollStep{10, 0};
    case AutoUp:
        return SScrollStep{0, -10};
    case AutoDown:
        return SScrollStep{0, 10};
    default:
        return SScrollStep{};
    }
}

int SignalIndexOfName(const CTASampleDisplayer& display, const std::string& name)
{
    // The bookmark is matched by its fixed name before the signal table is searched; a name found
    // in neither gives -1.
    if (name == "BOOKMARK")
        return CTASampleDisplayer::SignalBookmark;
    for (int i = 0; i < CTASampleDisplayer::kSignals; ++i)
        if (const CTASignal* signal = display.GetSignal(i); signal && name == signal->name)
            return i;
    return -1;
}

std::vector<std::string> HiddenSignalNames(const CTASampleDisplayer& display)
{
    std::vector<std::string> names;
    // Walking the order entries rather than the signal indexes gives the names in the displayer's
    // own order.
    for (int i = 0; i < display.GetSignalCount(); ++i) {
        const int index = display.GetOrderEntry(i);
        const CTASignal* signal = display.GetSignal(index);
        if (signal && !display.IsDisplayed(index))
            names.emplace_back(signal->name);
    }
    return names;
}

// Splits the signals into shown and hidden names. Add and Remove keep both lists in step with the
// displayer, which they edit at once.
CActiveSignals::CActiveSignals(CTASampleDisplayer& display) : m_display(display), m_remaining(HiddenSignalNames(display))
{
    for (int i = 0; i < display.GetDisplayedCount(); ++i)
        if (const CTASignal* signal = display.GetDisplayedSignal(i))
            m_active.emplace_back(signal->name);
}

void CActiveSignals::Add(std::vector<int> chosen, int selectedActive)
{
    // Sorting and removing duplicates makes each entry move once and in list order, whatever order
    // it was picked in.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    if (chosen.size() > static_cast<size_t>(CTASampleDisplayer::kSignals))
        chosen.resize(static_cast<size_t>(CTASampleDisplayer::kSignals));
    // The names are gathered before anything is erased, because each erase shifts the indexes
    // after it. From A, B, C, D the choice 2, 0, 2 moves A and C and leaves B, D.
    std::vector<std::string> moving;
    for (int i : chosen)
        if (i >= 0 && i < static_cast<int>(m_remaining.size()))
            moving.push_back(m_remaining[static_cast<size_t>(i)]);
    for (const std::string& name : moving) {
        m_remaining.erase(std::find(m_remaining.begin(), m_remaining.end(), name));
        const int signal = SignalIndexOfName(m_display, name);
        if (selectedActive < 0 || selectedActive >= static_cast<int>(m_active.size())) {
            m_active.push_back(name);
            m_display.AppendDisplayed(signal);
        } else {
            // Each goes before the selected entry, which moves on with it.
            m_active.insert(m_active.begin() + selectedActive, name);
            m_display.InsertDisplayed(selectedActive, signal);
            // Advancing past the inserted name keeps the order: adding A and C at entry 1 of X, Y
            // gives X, A, C, Y.
            ++selectedActive;
        }
    }
}

void CActiveSignals::AddAll()
{
    for (const std::string& name : m_remaining) {
        m_active.push_back(name);
        m_display.AppendDisplayed(SignalIndexOfName(m_display, name));
    }
    // Cleared after the loop, since erasing inside it would invalidate the iteration.
    m_remaining.clear();
}

void CActiveSignals::Remove(std::vector<int> chosen)
{
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    // Going from the highest index down keeps the lower ones valid. Removing 0 and 2 from A, B, C
    // takes C first, then A, and they join m_remaining in that order.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        const int i = *it;
        if (i < 0 || i >= static_cast<int>(m_active.size()))
            continue;
        // This must be a copy, as the erase below destroys the string it comes from.
        const std::string name = m_active[static_cast<size_t>(i)];
        m_active.erase(m_active.begin() + i);
        m_display.RemoveDisplayed(m_display.FindDisplayed(SignalIndexOfName(m_display, name)));
        m_remaining.push_back(name);
    }
}

void CActiveSignals::RemoveAll()
{
    std::vector<int> all(m_active.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    // Remove works backwards, so the names join m_remaining in reverse order.
    Remove(all);
}

void CActiveSignals::Commit()
{
    // Rebuilds the displayed list from m_active, so its order is exactly that of the names.
    m_display.ClearDisplayed();
    for (const std::string& name : m_active)
        m_display.AppendDisplayed(SignalIndexOfName(m_display, name));
}

std::optional<int> ColumnWidthField(long long value)
{
    // A value that is too small is refused, while one that is too large is cut to the maximum; the
    // row height follows the same rule.
    if (value < CTAViewerConfig::kMinColumnWidth)
        return std::nullopt;
    return static_cast<int>(std::min<long long>(value, CTAViewerConfig::kMaxColumnWidth));
}

std::optional<int> RowHeightField(long long value)
{
    if (value < CTAViewerConfig::kMinRowHeight)
        return std::nullopt;
    return static_cast<int>(std::min<long long>(value, CTAViewerConfig::kMaxRowHeight));
}

int LinkReference(const CTAExtractedData& data, int triggerItemCode)
{
    // The item is sought after the trigger if at least 10 samples remain from it on: of 1000
    // samples, trigger 990 still qualifies and 991 searches from the end.
    if (static_cast<long long>(data.GetTrigger()) + 10 <= data.GetSampleCount())
        return data.FindItemAfterTrigger(triggerItemCode);
    return data.FindItemFromEnd(triggerItemCode);
}

namespace {

double linkScale(const CTAExtractedData& data)
{
    const double scale = data.GetTimeScale();
    // A zero or negative scale becomes 1, which keeps the division in LinkedPosition from dividing
    // by zero.
    return scale > 0.0 ? scale : 1.0;
}

} // namespace

STraceLink TraceLinkAt(const CTAExtractedData& data, int reference, int xCursor)
{
    const int sample = data.DisplayToSample(xCursor);
    // The event's midpoint stands for the cursor, so the link does not depend on where inside the
    // event the cursor is.
    const int middle = data.GetEventMidpoint(sample);
    return STraceLink{data.GetTimeBetween(reference, middle) * linkScale(data), data.GetItemCodeAt(middle)};
}

int LinkedPosition(const CTAExtractedData& data, int reference, double time, int itemCode)
{
    // Undoes the scaling of TraceLinkAt with this trace's own scale: 20 units at scale 1.5 travel
    // as 30 and become 60 units at scale 0.5.
    const int sample = data.GetSampleAtTime(reference, time / linkScale(data));
    if (sample <= 0)
        return 0;
    if (sample >= data.GetSampleCount() - 1)
        return std::max(data.GetDisplayLength() - 1, 0);
    // Times beyond either end have returned above; the rest go to the nearest item with the same
    // code, which absorbs small timing differences between the traces.
    return data.SampleToDisplay(data.FindNearestItem(sample, itemCode));
}

} // namespace tanav
