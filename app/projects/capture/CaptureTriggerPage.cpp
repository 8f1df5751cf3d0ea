/*
 * Holds the logic of the trigger and filter page apart from real windows: controls are records of
 * shown, enabled and checked states, and user actions change the settings object and then
 * recompute those records. A trigger choice goes through onTriggerChoice and a filter choice
 * through ChooseFilter, which check it against the other choices before storing it.
 * showTriggerDetails shows the fields of the chosen trigger but also resets settings flags, so
 * updateAddressFields, which reads them, has to run after it. updateAddressFields decides which
 * captures are on and from that which exclusion boxes can be used. Two small classes at the end
 * hold the logic of the dialogs.
 */
#include "app/projects/capture/CaptureTriggerPage.h"

#include "app/model/DataBlock.h"

#include <cstdlib>
#include <tuple>

using namespace capturepage;
namespace cv = capturevocab;

namespace capturepage {

// Radix codes 4 and 5 both count as binary and 8 as ASCII; other codes are shown as hex.
const char* BaseCaption(int base)
{
    if (base == 4 || base == 5)
        return "(Bin)";
    if (base == 8)
        return "(ASCII)";
    return "(Hex)";
}

// Returns the row position, not the code, and -1 when the list lacks the code. Lists differ by
// speed and board, so a stored code has to be looked up again after each rebuild.
int SBox::Find(int code) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].code == code)
            return static_cast<int>(i);
    return -1;
}

} // namespace capturepage

namespace {

// Both ends belong to the range.
bool in(int code, int low, int high)
{
    return code >= low && code <= high;
}

// Trigger codes for which the custom mode's "Exclude SOF" may be offered.
bool sofAllowedTrigger(int code)
{
    return in(code, 0, 4) || code == 22 || in(code, 24, 27) || code == 29 || code == 30 || code == 32 ||
           code == 33;
}

// Digits and at most one '.'.
bool isDecimalText(const CString& text)
{
    // An empty text and a lone "." pass too, because this is asked while the user is still typing.
    // Signs and exponents fail.
    int dots = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (++dots > 1)
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

CString formatted(const char* format, double value)
{
    CString text;
    text.Format(format, value);
    return text;
}

// Controls that are shown, hidden or enabled together. One control may be in several groups, so
// when groups overlap the last call decides its state.
const std::initializer_list<int> kAddressRow = {idAddressFrame, idTrigAddrLabel, idTrigAddr, idTrigEpLabel, idTrigEp};
const std::initializer_list<int> kAddressBases = {idTrigAddrBase, idTrigEpBase};
const std::initializer_list<int> kMultipleFields = {idMultiAddr, idMultiAddrBase, idMultiEp, idMultiEpBase};
const std::initializer_list<int> kModeRadios = {idModeFrame, idPacket, idPattern, idLength};
const std::initializer_list<int> kTypePair = {idTypeLabel, idTypeBox};
const std::initializer_list<int> kPatternGroup = {idPatternLabel, idPatternBox, idPatternBase};
const std::initializer_list<int> kLengthRow = {idLengthFrame, idConditionLabel, idConditionBox,
                                               idLengthLabel, idLengthField, idBytesLabel};
const std::initializer_list<int> kVBusPair = {idVBusLabel, idVBusField};
const std::initializer_list<int> kCurrentPair = {idCurrentLabel, idCurrentField};
const std::initializer_list<int> kHighPatterns = {idHighGroup, idHighDPlusLabel, idHighDMinusLabel, idHighDPlus,
                                                  idHighDMinus};
const std::initializer_list<int> kFullPatterns = {idFullGroup, idRcvLabel, idFullDPlusLabel, idFullDMinusLabel,
                                                  idRcv, idFullDPlus, idFullDMinus};

} // namespace

CCaptureTriggerPage::CCaptureTriggerPage(CAnalCapSettings& settings, bool multiSpeed, IPrompts& prompts,
                                         std::function<void()> modified)
    : m_s(settings), m_multiSpeed(multiSpeed), m_prompts(prompts), m_modified(std::move(modified))
{
    // Controls the page never shows.
    ctl(idManual).shown = false;
    ctl(idGenerate).shown = false;
    show({idCustomCapture, idCustomExclude, idCustomSof, idCustomKeepAlive, idCustomFrame}, false);
}

// An id that was never touched gets one shared default record, so asking about a control does not
// add it to the map.
const SControl& CCaptureTriggerPage::Control(int id) const
{
    static const SControl plain;
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? plain : it->second;
}

void CCaptureTriggerPage::show(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        ctl(id).shown = on;
}

void CCaptureTriggerPage::enable(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        ctl(id).enabled = on;
}

// Only automatic speed on a multi-speed board lets the user mix rows of different speed classes.
// With a fixed speed the class checks are skipped.
bool CCaptureTriggerPage::speedChecks() const
{
    return m_multiSpeed && speed() == cv::speedAuto;
}

// --- set-up --------------------------------------------------------------------------

void CCaptureTriggerPage::Init()
{
    // The Custom Transaction mode's own choices.
    check(idCustomCapture, m_s.m_bExcludeCustom == 0);
    check(idCustomExclude, m_s.m_bExcludeCustom == 1);
    check(idCustomSof, m_s.m_bCustomExcludeSOF != 0);
    check(idCustomKeepAlive, m_s.m_bCustomExcludeKeepAlive != 0);
    enable({idCustomSof, idCustomKeepAlive}, m_s.m_bExcludeCustom == 1);

    // A data block index the list does not hold means the typed pattern.
    if (m_s.m_nTriggerDataBlock < 0 || m_s.m_nTriggerDataBlock >= m_s.m_dataBlocks.GetSize())
        m_s.m_nTriggerDataBlock = -1;

    // Boxes are filled before a stored code is looked up in them, since Find only sees the rows
    // present.
    m_type.rows.assign(std::begin(cv::kDataTriggerTypes), std::end(cv::kDataTriggerTypes));
    m_type.sel = m_type.Find(m_s.m_nTriggerDataPid);

    // Runs before the filter boxes are filled, and settles the trigger and its speed class first.
    // The filters' own classes follow further down, once their rows are selected.
    RefreshTriggerList();

    auto first = cv::FilterList(speed(), true);
    // The first filter has no "none" choice. When a code is missing, selectByCode stores type 1
    // and selects row 0 for this box, so the row now in front must be the one with code 1.
    first.erase(first.begin());
    if (!m_multiSpeed)
        std::erase_if(first, [](const cv::SChoice& c) { return c.code == 19; });
    m_filters[0].rows = first;
    m_filters[1].rows = cv::FilterList(speed(), false);
    // The second and third filters offer the same rows.
    m_filters[2].rows = m_filters[1].rows;
    for (int i = 0; i < 3; ++i)
        selectByCode(kFilterBox[i], m_s.m_nDataCaptureType[i]);

    m_condition.rows.assign(std::begin(cv::kLengthConditions), std::end(cv::kLengthConditions));
    selectByCode(idConditionBox, m_s.m_nLengthCondition);

    // These cached classes are what isFilterSpeedAllowed compares a new choice with, so they must
    // match the rows just selected.
    if (speedChecks())
        for (int i = 0; i < 3; ++i)
            m_filterClass[i] = cv::FilterSpeedClass(m_filters[i].Code());

    check(idExcludeNak, m_s.m_bExcludeNAK != 0);
    check(idExcludeNyet, m_s.m_bExcludeNYET != 0);
    check(idExcludeSof, m_s.m_bExcludeSOF != 0);
    check(idExcludeKeepAlive, m_s.m_bExcludeKeepAlive != 0);

    showTimingPatterns(false);
    updateAddressFields();
    showTriggerDetails();
}

void CCaptureTriggerPage::Activate()
{
    // onTriggerChoice tests this flag before setting it again, so coming back to a page with the
    // external trigger shows no message, while a later pick by the user does.
    m_bExternalInfo = false;
    RefreshTriggerList();
}

// Rebuilds the trigger list for the current speed and board, restores the selection from the
// settings, and then runs the normal choice handling so that the dependent fields follow.
void CCaptureTriggerPage::RefreshTriggerList()
{
    int noted = m_trigger.sel;
    // The timing trigger's row is about to disappear, so the selection moves to the first row and
    // the timing option is switched off with it.
    if (m_trigger.Code() == 28 && !m_s.m_bTimingAnalyzer) {
        noted = 0;
        m_s.m_dwTimingOption = 0;
    }
    m_trigger.rows.clear();
    for (const cv::SChoice& row : cv::TriggerList(speed())) {
        // Triggers 25 to 27, 30 and 34 are offered on multi-speed boards only.
        if (!m_multiSpeed && (in(row.code, 25, 27) || row.code == 30 || row.code == 34))
            continue;
        if (row.code == 28 && !m_s.m_bTimingAnalyzer)
            continue;
        m_trigger.rows.push_back(row);
    }
    // A shorter list may no longer have the remembered row; -1 then stands for no selection until
    // the code is looked up below.
    m_trigger.sel = noted < static_cast<int>(m_trigger.rows.size()) ? noted : -1;

    // The manual flag takes precedence over the stored trigger type, and the source tells manual
    // (0) from external (1).
    if (m_s.m_bManualTrig) {
        check(idManual, true);
        if (m_s.m_nTriggerSource == 0)
            selectByCode(idTriggerList, CAnalCapSettings::triggerManual);
        else if (m_s.m_nTriggerSource == 1)
            selectByCode(idTriggerList, CAnalCapSettings::triggerExternal);
    } else {
        check(idManual, false);
        const int code = m_s.m_nTriggerType;
        // The data trigger and its pattern form are two stored codes but share one row, so the
        // pattern code is looked up as the data trigger.
        selectByCode(idTriggerList, code == cv::kDataPatternTrigger ? cv::kDataTrigger : code);
    }
    // Rebuilding the list is no change of the user's: the project becomes
    // modified only when a stored choice had to change (SelectByCode's
    // fallbacks mark it themselves).
    const auto stored = [this] {
        // A snapshot of the settings the choice handling can alter. It is taken before and after,
        // because setModified is held back while the refresh flag is set.
        return std::make_tuple(m_s.m_nTriggerType, m_s.m_bManualTrig, m_s.m_nTriggerSource, m_s.m_nDataCaptureType,
                               m_s.m_bDataCaptureOn, m_s.m_dwTimingOption, m_s.m_bVBusMeasurement,
                               m_s.m_bCurrentMeasurement, m_s.m_bCustomExcludeSOF);
    };
    const auto before = stored();
    m_bRefreshing = true;
    onTriggerChoice();
    m_bRefreshing = false;
    if (stored() != before)
        setModified();
}

// Maps a control id to its list. Ids other than the six known boxes give null, and selectByCode
// uses the result unchecked, so it may only be called for those six.
SBox* CCaptureTriggerPage::boxOf(int boxId)
{
    if (boxId == idTriggerList)
        return &m_trigger;
    if (boxId == idConditionBox)
        return &m_condition;
    if (boxId == idTypeBox)
        return &m_type;
    for (int i = 0; i < 3; ++i)
        if (boxId == kFilterBox[i])
            return &m_filters[i];
    return nullptr;
}

// Selects the row that carries a code. If the row exists, only the selection changes. If not, the
// stored setting falls back to a value the list does have and the project counts as modified.
void CCaptureTriggerPage::selectByCode(int boxId, int code)
{
    SBox* box = boxOf(boxId);
    const int row = box->Find(code);
    if (row >= 0) {
        box->sel = row;
        return;
    }
    setModified();
    if (boxId == idTriggerList) {
        m_s.m_nTriggerType = 0;
        m_trigger.sel = 0;
    } else if (boxId == kFilterBox[0]) {
        // The other two filters depend on the first, so losing its code resets all three: types
        // become 1, 0, 0 and each box goes to its first row.
        m_s.m_nDataCaptureType = {1, 0, 0};
        for (SBox& b : m_filters)
            b.sel = 0;
    } else if (boxId == kFilterBox[1] || boxId == kFilterBox[2]) {
        m_s.m_nDataCaptureType[boxId == kFilterBox[1] ? 1 : 2] = 0;
        box->sel = 0;
    } else {
        // The condition and data type boxes just lose their selection; their stored values are
        // kept.
        box->sel = -1;
    }
    // The fallback may have changed a trigger or filter type, and both decide which fields can be
    // edited.
    updateAddressFields();
}

// --- the trigger ---------------------------------------------------------------------------

void CCaptureTriggerPage::ChooseTrigger(int row)
{
    m_trigger.sel = row;
    onTriggerChoice();
}

void CCaptureTriggerPage::captureGapWarning()
{
    // Trigger type 0 together with first filter 18 is the pair that brings the message. Clearing
    // the flag afterwards keeps it from coming up at each later choice.
    if (m_bGapWarning && m_s.m_nTriggerType == 0 && m_s.m_nDataCaptureType[0] == 18) {
        m_prompts.Message(kTextCaptureGap, true);
        m_bGapWarning = false;
    }
}

// Takes over the selected row as the trigger. The custom transaction rules come first because they
// can refuse the choice; then the type is stored, and only after that are the fields, captures and
// speed classes worked out from it.
void CCaptureTriggerPage::onTriggerChoice()
{
    if (!m_bRefreshing)
        setModified();
    m_bBusErrorTrigger = false;
    const int selected = m_trigger.Code();
    if (m_s.m_nDataCaptureType[0] == 19) {
        // Triggers 12 to 21 cannot be combined with the custom transaction filter (19). The list
        // goes back to the stored trigger and nothing else changes. ChooseFilter refuses the same
        // pair from the other side.
        if (in(selected, 12, 21)) {
            m_prompts.Message(kTextCustomTrig, true);
            const int stored = m_s.m_nTriggerType;
            selectByCode(idTriggerList, stored == cv::kDataPatternTrigger ? cv::kDataTrigger : stored);
            return;
        }
        // With these triggers the custom SOF exclusion is unavailable, so box and setting are
        // cleared together.
        if (in(selected, 6, 11) || selected == 23 || selected == 31) {
            ctl(idCustomSof).enabled = false;
            check(idCustomSof, false);
            m_s.m_bCustomExcludeSOF = 0;
        } else if (sofAllowedTrigger(selected)) {
            ctl(idCustomSof).enabled = m_s.m_bExcludeCustom == 1;
        } else if (selected == 34) {
            m_bBusErrorTrigger = true;
        }
    }
    if (selected >= 0) {
        int code = selected;
        // The shared data row is resolved here: the packet kind keeps the data trigger code, while
        // the pattern and length kinds store the pattern code.
        if (code == cv::kDataTrigger && m_s.m_nDataTriggerKind != CAnalCapSettings::dataKindPacket)
            code = cv::kDataPatternTrigger;
        m_s.m_nTriggerType = code;
        if (code == 34)
            m_bBusErrorTrigger = true;
    }
    captureGapWarning();
    // Must be up to date before the filter resets at the end, which compare each filter's class
    // with it.
    if (speedChecks())
        m_triggerClass = cv::TriggerSpeedClass(m_s.m_nTriggerType);
    if (m_s.m_nTriggerType == CAnalCapSettings::triggerExternal && m_bExternalInfo)
        m_prompts.Message(kTextExternal, true, kTitleInformation);
    m_bExternalInfo = true;
    // This call may clear or set the manual flag that updateAddressFields reads next, so the two
    // cannot be swapped.
    showTriggerDetails();
    updateAddressFields();
    // Drops filters whose speed class no longer fits the new trigger. Resetting filter 0 also
    // resets the other two.
    for (int i = 0; i < 3; ++i)
        resetFilterForTriggerSpeed(i);
}

// The fixed address and endpoint fields take the place of the trigger's own, so one set is hidden
// whenever the other is shown.
void CCaptureTriggerPage::showMultipleFields(bool on)
{
    show(kMultipleFields, on);
    show({idTrigAddr, idTrigEp, idTrigAddrBase, idTrigEpBase}, !on);
}

// Shows the fields of the stored trigger type. It also writes settings: the VBus, current and
// timing flags are cleared and only the matching case sets its flag again, so at most one of them
// is on afterwards.
void CCaptureTriggerPage::showTriggerDetails()
{
    const int code = m_s.m_nTriggerType;
    show(kAddressBases, false);
    show(kVBusPair, false);
    show(kCurrentPair, false);
    m_s.m_bVBusMeasurement = 0;
    m_s.m_bCurrentMeasurement = 0;
    m_bDataPatternTrigger = false;
    m_bBusErrorTrigger = code == 34;
    // Any other trigger ends manual mode. For these two the flag is set in their case below.
    if (code != CAnalCapSettings::triggerManual && code != CAnalCapSettings::triggerExternal)
        m_s.m_bManualTrig = 0;
    // The data trigger and the timing patterns set their own flag below.
    m_s.m_dwTimingOption = 0;

    // Everything a trigger may show, hidden; each trigger shows its own.
    show({idTrigAddrLabel, idTrigAddr, idTrigEpLabel, idTrigEp, idAddressFrame}, false);
    show({idAdvanced, idMultiple}, false);
    show(kMultipleFields, false);
    show(kModeRadios, false);
    show(kTypePair, false);
    show(kPatternGroup, false);
    show(kLengthRow, false);
    showTimingPatterns(false);
    enableTriggerFields(true);

    // The details only show and hide the trigger's fields: whether its
    // address and endpoint can be edited is the address rule's, applied
    // at the end.
    switch (code) {
    case cv::kDataTrigger:
        show({idAddressFrame}, true);
        show(kModeRadios, true);
        show(kTypePair, true);
        // 16 stands for any data PID; a pattern can be typed only when a particular PID is chosen.
        show({idPatternBox, idPatternBase}, m_s.m_nTriggerDataPid != 16);
        check(idPacket, true);
        check(idPattern, false);
        check(idLength, false);
        // Boards without several speeds can use only the packet kind, so the other two buttons
        // stay visible but locked.
        enable({idPattern, idLength}, m_multiSpeed);
        break;
    case cv::kDataPatternTrigger:
        show(kAddressRow, true);
        show({idLengthFrame, idAdvanced, idMultiple}, true);
        show(kModeRadios, true);
        enable({idPattern, idLength}, m_multiSpeed);
        m_bDataPatternTrigger = true;
        // Hides the length fields but keeps their frame, which the pattern kind uses as well. The
        // length kind shows the whole row again.
        show({idConditionLabel, idConditionBox, idLengthLabel, idLengthField, idBytesLabel}, false);
        check(idPacket, false);
        check(idPattern, false);
        check(idLength, false);
        if (m_s.m_nDataTriggerKind == CAnalCapSettings::dataKindPattern) {
            check(idPattern, true);
            show(kPatternGroup, true);
            show({idLengthFrame}, true);
            ctl(idMultiple).enabled = true;
        } else if (m_s.m_nDataTriggerKind == CAnalCapSettings::dataKindLength) {
            check(idLength, true);
            show(kPatternGroup, false);
            show(kLengthRow, true);
            // The length condition does not go together with multiple transactions; ClickLength
            // clears that setting for the same reason.
            ctl(idMultiple).enabled = false;
            selectByCode(idConditionBox, m_s.m_nLengthCondition);
        } else {
            check(idPacket, true);
        }
        check(idMultiple, m_s.m_bMultipleTransaction != 0);
        showMultipleFields(m_s.m_bMultipleTransaction != 0);
        break;
    case 28:
        showTimingPatterns(true);
        m_s.m_dwTimingOption = 1;
        break;
    case 29:
        show(kVBusPair, true);
        m_s.m_bVBusMeasurement = 1;
        break;
    case 30:
        show(kCurrentPair, true);
        m_s.m_bCurrentMeasurement = 1;
        break;
    case CAnalCapSettings::triggerManual:
    case CAnalCapSettings::triggerExternal:
        show(kAddressRow, true);
        show(kAddressBases, true);
        enableTriggerFields(false);
        m_s.m_nTriggerSource = code == CAnalCapSettings::triggerManual ? 0 : 1;
        // Find can return -1 when the list lacks the row, and the present selection is then kept.
        if (const int row = m_trigger.Find(code); row >= 0)
            m_trigger.sel = row;
        m_s.m_bManualTrig = 1;
        break;
    default:
        show(kAddressRow, true);
        show(kAddressBases, true);
        break;
    }
    // Comes last because it reads the manual flag, which the cases above may just have changed.
    applyTriggerAddressRule();
}

void CCaptureTriggerPage::showTimingPatterns(bool on)
{
    show(kHighPatterns, on);
    show(kFullPatterns, on);
    if (on) {
        const int sp = speed();
        // Speed 0 opens the high-speed patterns, speed 1 the full-speed ones and speed 3 both. At
        // speed 2 both groups are shown but locked.
        enable(kHighPatterns, sp == 0 || sp == 3);
        enable(kFullPatterns, sp == 1 || sp == 3);
    }
}

void CCaptureTriggerPage::enableTriggerFields(bool on)
{
    ctl(idMultiple).enabled = on;
    if (!on) {
        enable(kHighPatterns, false);
        enable(kFullPatterns, false);
    }
}

// --- the filter rows ---------------------------------------------------------------------

void CCaptureTriggerPage::applyTriggerAddressRule()
{
    // Triggers that name no device (and the manual and external ones) take
    // no address or endpoint.
    const int trig = m_s.m_nTriggerType;
    // Among the lower codes, 5 is the first that leaves the address and endpoint editable, as 0 to
    // 4 are fixed.
    const bool fixedTrigger = m_s.m_bManualTrig || in(trig, 0, 4) || in(trig, 22, 27) || trig == 34;
    enable({idTrigAddr, idTrigEp, idTrigAddrBase, idTrigEpBase}, !fixedTrigger);
}

// Works out from the trigger and the first filter which captures are on, then passes this to the
// filter rows and the exclusion boxes. It writes the on flags into the settings, so it must run
// after each change of either type.
void CCaptureTriggerPage::updateAddressFields()
{
    const int trig = m_s.m_nTriggerType;
    applyTriggerAddressRule();

    // The custom transaction filter needs a multi-speed board; elsewhere a stored 19 is turned
    // into type 1.
    if (m_s.m_nDataCaptureType[0] == 19 && !m_multiSpeed)
        m_s.m_nDataCaptureType[0] = 1;
    const int first = m_s.m_nDataCaptureType[0];
    const std::initializer_list<int> firstFields = {kFilterAddr[0], kFilterEp[0], kFilterAddrBase[0],
                                                    kFilterEpBase[0]};
    m_s.m_bDataCaptureOn[0] = 1;
    // With types 1 and 18 the first filter works alone: the other two are off and it takes no
    // address itself.
    if (first == 1 || first == 18) {
        m_s.m_bDataCaptureOn[1] = 0;
        m_s.m_bDataCaptureOn[2] = 0;
        enable(firstFields, false);
    } else if (first == 19) {
        showCustomTransaction();
    } else {
        enable(firstFields, true);
        // A split trigger or a split first filter costs the third capture, and both together cost
        // the second as well. Trigger 12 with filter 2 leaves the second capture on; trigger 12
        // with filter 8 leaves only the first.
        const bool splitTrigger = in(trig, 12, 18) && !m_s.m_bManualTrig;
        const bool splitFilter = in(first, 8, 14);
        m_s.m_bDataCaptureOn[2] = (splitTrigger || splitFilter) ? 0 : 1;
        m_s.m_bDataCaptureOn[1] = (splitTrigger && splitFilter) ? 0 : 1;
    }
    enableFilterRow(1, m_s.m_bDataCaptureOn[1] != 0);
    enableFilterRow(2, m_s.m_bDataCaptureOn[2] != 0);
    // Has to follow the on flags set above, since captures that are off do not count there.
    updateExclusionBoxes();
}

void CCaptureTriggerPage::enableFilterRow(int row, bool flag)
{
    const std::initializer_list<int> fields = {kFilterAddr[row], kFilterEp[row], kFilterAddrBase[row],
                                               kFilterEpBase[row]};
    ctl(kFilterBox[row]).enabled = flag;
    enable(fields, flag);
    // Type 0 selects nothing, so an address would have no meaning, but the box itself stays usable
    // so that a type can be picked.
    if (m_s.m_nDataCaptureType[row] == 0)
        enable(fields, false);
    else if (flag)
        enable(fields, true);
}

// Decides whether the NAK and NYET exclusions make sense. Two combinations of trigger and first
// filter rule them out; otherwise one active capture of a type other than 0, 5 and 6 is enough.
// Only the boxes are locked, and the stored exclusions are kept.
void CCaptureTriggerPage::updateExclusionBoxes()
{
    const int trig = m_s.m_nTriggerType;
    const int first = m_s.m_nDataCaptureType[0];
    bool enableBoxes = false;
    if (in(trig, 12, 18) && !m_s.m_bManualTrig && (first == 1 || first == 18)) {
        enableBoxes = false;
    } else if (speed() == cv::speedHigh && (in(trig, 6, 11) || in(trig, 19, 21)) && first == 18) {
        enableBoxes = false;
    } else {
        for (int i = 0; i < 3; ++i) {
            const int code = m_s.m_nDataCaptureType[i];
            const bool on = i == 0 || m_s.m_bDataCaptureOn[i] != 0;
            if (on && code != 0 && code != 5 && code != 6)
                enableBoxes = true;
        }
    }
    enableExclusionBoxes(enableBoxes);
}

void CCaptureTriggerPage::enableExclusionBoxes(bool enableBoxes)
{
    const int trig = m_s.m_nTriggerType;
    ctl(idExcludeNak).enabled = enableBoxes;
    // NYET also needs high speed, either fixed or, at automatic speed, through a trigger of class
    // 3.
    ctl(idExcludeNyet).enabled = (enableBoxes && speed() == cv::speedHigh) || (speedChecks() && m_triggerClass == 3);
    // The event exclusions belong to first filter type 1 and are locked for the others.
    if (m_s.m_nDataCaptureType[0] == 1) {
        ctl(idExcludeKeepAlive).enabled = true;
        const bool handshakes = m_s.m_bExcludeNAK || m_s.m_bExcludeNYET;
        // At high speed, with triggers 6 to 11 or 19 to 21, excluding NAK or NYET takes away the
        // SOF exclusion. This is why clicks on those two boxes run this method again.
        ctl(idExcludeSof).enabled =
            !(speed() == cv::speedHigh && handshakes && (in(trig, 6, 11) || in(trig, 19, 21)));
    } else {
        enable({idExcludeKeepAlive, idExcludeSof}, false);
    }
}

int CCaptureTriggerPage::filterSpeedClass(int row) const
{
    // Speed classes matter only where the user picks rows of both classes.
    if (!speedChecks())
        return cv::classAny;
    const int code = m_filters[row].Code();
    return code < 0 ? cv::classAny : cv::FilterSpeedClass(code);
}

// A class fits if it equals the others or if either side is neutral. The row's own cached class is
// left out because the new choice is going to replace it.
bool CCaptureTriggerPage::isFilterSpeedAllowed(int row, int cls) const
{
    if (!speedChecks() || cls == cv::classAny)
        return true;
    auto fits = [cls](int other) { return other == cv::classAny || other == cls; };
    if (!fits(m_triggerClass))
        return false;
    for (int i = 0; i < 3; ++i)
        if (i != row && !fits(m_filterClass[i]))
            return false;
    return true;
}

// Silently takes back a filter that conflicts with a new trigger, so the trigger wins. Neutral
// classes on either side conflict with nothing.
void CCaptureTriggerPage::resetFilterForTriggerSpeed(int row)
{
    if (!speedChecks() || m_triggerClass == cv::classAny)
        return;
    const int cls = filterSpeedClass(row);
    if (cls == cv::classAny || cls == m_triggerClass)
        return;
    if (row == 0) {
        m_s.m_nDataCaptureType = {1, 0, 0};
        for (int i = 0; i < 3; ++i) {
            m_filters[i].sel = 0;
            // The cached class is read again from the row just selected, so later checks do not
            // compare with the dropped filter.
            m_filterClass[i] = filterSpeedClass(i);
        }
    } else {
        m_s.m_nDataCaptureType[row] = 0;
        m_filters[row].sel = 0;
        m_filterClass[row] = cv::classAny;
    }
    updateAddressFields();
}

void CCaptureTriggerPage::ChooseFilter(int filterRow, int row)
{
    SBox& box = m_filters[filterRow];
    const int previous = box.sel;
    // The row is selected provisionally because filterSpeedClass and Code read the box. Until the
    // checks pass, no setting is changed, and a refusal puts the stored choice back.
    box.sel = row;
    const int cls = filterSpeedClass(filterRow);
    const int code = box.Code();
    if (!isFilterSpeedAllowed(filterRow, cls)) {
        m_prompts.Message(kTextSpeedMismatch, false);
        box.sel = previous;
        selectByCode(kFilterBox[filterRow], m_s.m_nDataCaptureType[filterRow]);
        return;
    }
    if (filterRow == 0) {
        if (code == 19 && in(m_s.m_nTriggerType, 12, 21)) {
            m_prompts.Message(kTextCustomTrig, true);
            selectByCode(kFilterBox[0], m_s.m_nDataCaptureType[0]);
            return;
        }
        // From here on the choice is accepted; class and stored type change together so that later
        // speed checks see the same filter as the settings.
        m_filterClass[0] = cls;
        setModified();
        m_s.m_nDataCaptureType[0] = code;
        captureGapWarning();
        // Entering or leaving the custom transaction filter swaps the normal filter rows for the
        // custom controls.
        if (code != 19) {
            ctl(idCustomFrame).shown = false;
            showFilterRows(true);
            show({idCustomCapture, idCustomExclude, idCustomSof, idCustomKeepAlive}, false);
        } else {
            showCustomTransaction();
        }
        updateAddressFields();
        return;
    }
    m_filterClass[filterRow] = cls;
    setModified();
    m_s.m_nDataCaptureType[filterRow] = code;
    const std::initializer_list<int> fields = {kFilterAddr[filterRow], kFilterEp[filterRow],
                                               kFilterAddrBase[filterRow], kFilterEpBase[filterRow]};
    if (code == 0)
        enable(fields, false);
    else if (m_s.m_bDataCaptureOn[filterRow])
        enable(fields, true);
    // The second and third filters do not affect which captures are on, so only the exclusion
    // boxes need working out again.
    updateExclusionBoxes();
}

// --- exclusions and the Custom Transaction mode ----------------------------------------------

void CCaptureTriggerPage::ClickExclude(int id, bool checked)
{
    check(id, checked);
    switch (id) {
    case idExcludeNak:
        m_s.m_bExcludeNAK = checked;
        setModified();
        // The NAK box's enabled state is exactly the last result of updateExclusionBoxes, so it is
        // passed back in to refresh the SOF rule without repeating that decision.
        enableExclusionBoxes(Enabled(idExcludeNak));
        break;
    case idExcludeNyet:
        // NYET and keep-alive cannot both be excluded. OK gives up the keep-alive exclusion, while
        // Cancel unticks the box just clicked.
        if (checked && m_s.m_bExcludeKeepAlive && !m_s.m_bExcludeNYET) {
            if (m_prompts.AskOkCancel(kTextNyetOverKeepAlive)) {
                m_s.m_bExcludeKeepAlive = 0;
                check(idExcludeKeepAlive, false);
            } else {
                check(idExcludeNyet, false);
            }
        }
        // Read from the box rather than from the argument, because a cancelled question has just
        // unticked it.
        m_s.m_bExcludeNYET = Checked(idExcludeNyet);
        setModified();
        enableExclusionBoxes(Enabled(idExcludeNak));
        break;
    case idExcludeKeepAlive:
        if (checked && m_s.m_bExcludeNYET && !m_s.m_bExcludeKeepAlive) {
            if (m_prompts.AskOkCancel(kTextKeepAliveOverNyet)) {
                m_s.m_bExcludeNYET = 0;
                check(idExcludeNyet, false);
            } else {
                check(idExcludeKeepAlive, false);
            }
        }
        m_s.m_bExcludeKeepAlive = Checked(idExcludeKeepAlive);
        setModified();
        break;
    case idExcludeSof:
        m_s.m_bExcludeSOF = checked;
        setModified();
        break;
    default:
        break;
    }
}

// The first filter's own box is left out on purpose: it must stay visible in custom mode, or the
// user could not pick another filter.
void CCaptureTriggerPage::showFilterRows(bool on)
{
    for (int row = 1; row < 3; ++row)
        show({kFilterFrame[row], kFilterBox[row], kFilterAddrLabel[row], kFilterAddr[row], kFilterAddrBase[row],
              kFilterEpLabel[row], kFilterEp[row], kFilterEpBase[row]},
             on);
    show({kFilterAddrLabel[0], kFilterAddr[0], kFilterAddrBase[0], kFilterEpLabel[0], kFilterEp[0],
          kFilterEpBase[0]},
         on);
    show({idTransactionsGroup, idExcludeNak, idExcludeNyet, idEventsGroup, idExcludeKeepAlive, idExcludeSof}, on);
}

void CCaptureTriggerPage::showCustomTransaction()
{
    showFilterRows(false);
    show({idCustomCapture, idCustomExclude, idCustomSof, idCustomKeepAlive, idCustomFrame}, true);
}

void CCaptureTriggerPage::ClickCustomCapture()
{
    m_s.m_bExcludeCustom = 0;
    m_s.m_bCustomExcludeSOF = 0;
    m_s.m_bCustomExcludeKeepAlive = 0;
    check(idCustomCapture, true);
    check(idCustomExclude, false);
    check(idCustomSof, false);
    check(idCustomKeepAlive, false);
    enable({idCustomSof, idCustomKeepAlive}, false);
}

void CCaptureTriggerPage::ClickCustomExclude()
{
    m_s.m_bExcludeCustom = 1;
    check(idCustomCapture, false);
    check(idCustomExclude, true);
    ctl(idCustomKeepAlive).enabled = true;
    const int code = m_trigger.Code();
    if (sofAllowedTrigger(code)) {
        ctl(idCustomSof).enabled = true;
        m_s.m_bCustomExcludeSOF = 0;
    } else if (code != 34) {
        check(idCustomSof, false);
        ctl(idCustomSof).enabled = false;
        m_s.m_bCustomExcludeSOF = 0;
    }
}

void CCaptureTriggerPage::ClickCustomFlag(int id, bool checked)
{
    check(id, checked);
    // Any id other than the SOF box is taken as the keep-alive box.
    if (id == idCustomSof)
        m_s.m_bCustomExcludeSOF = checked;
    else
        m_s.m_bCustomExcludeKeepAlive = checked;
    setModified();
}

// --- the data trigger --------------------------------------------------------------------------

void CCaptureTriggerPage::ClickPacket()
{
    m_s.m_nTriggerType = cv::kDataTrigger;
    m_s.m_nDataTriggerKind = CAnalCapSettings::dataKindPacket;
    onTriggerChoice();
}

void CCaptureTriggerPage::ClickPattern()
{
    m_s.m_nTriggerType = cv::kDataPatternTrigger;
    m_s.m_nDataTriggerKind = CAnalCapSettings::dataKindPattern;
    setModified();
    onTriggerChoice();
}

void CCaptureTriggerPage::ClickLength()
{
    m_s.m_nTriggerType = cv::kDataPatternTrigger;
    // Cleared first, so that the details drawn by onTriggerChoice show the ordinary address
    // fields.
    m_s.m_bMultipleTransaction = 0;
    m_s.m_nDataTriggerKind = CAnalCapSettings::dataKindLength;
    setModified();
    onTriggerChoice();
    showMultipleFields(false);
}

void CCaptureTriggerPage::ClickMultipleTransaction(bool checked)
{
    check(idMultiple, checked);
    m_s.m_bMultipleTransaction = checked;
    if (checked) {
        // The fixed fields start in the radix of the trigger's fields.
        m_s.m_nSecondAddressRadix = m_s.m_nAddressRadix[0];
        m_s.m_nSecondEndpointRadix = m_s.m_nEndpointRadix[0];
        // The fixed address and endpoint start from the trigger's, each
        // don't-care bit taken as 0.
        CString address = m_s.m_strAddress[0];
        CString endpoint = m_s.m_strEndpoint[0];
        // A trigger address of "0X1X01?" becomes "0010010", so the second address never carries a
        // wildcard over from here.
        address.Replace('X', '0');
        address.Replace('?', '0');
        endpoint.Replace('X', '0');
        endpoint.Replace('?', '0');
        m_s.m_strSecondAddress = address;
        m_s.m_strSecondEndpoint = endpoint;
        showMultipleFields(true);
        if (m_prompts.RunAdvancedTrigger(m_s))
            setModified();
    } else {
        showMultipleFields(false);
    }
    setModified();
}

void CCaptureTriggerPage::ClickAdvancedTrigger()
{
    if (m_prompts.RunAdvancedTrigger(m_s))
        setModified();
}

void CCaptureTriggerPage::ChooseDataType(int row)
{
    m_type.sel = row;
    if (const int code = m_type.Code(); code >= 0)
        m_s.m_nTriggerDataPid = code;
    // The PID must be stored first, because the pattern box is shown or hidden depending on
    // whether it is 16.
    showTriggerDetails();
    setModified();
}

void CCaptureTriggerPage::ChooseCondition(int row)
{
    m_condition.sel = row;
    if (const int code = m_condition.Code(); code >= 0)
        m_s.m_nLengthCondition = code;
    setModified();
}

// --- value fields ------------------------------------------------------------------------------

void CCaptureTriggerPage::EditAddress(int row, bool isEndpoint, const CString& bits)
{
    CString& stored = isEndpoint ? m_s.m_strEndpoint[row] : m_s.m_strAddress[row];
    // A USB endpoint number has 4 bits and a device address 7, so anything longer is cut.
    const CString value = bits.Left(isEndpoint ? 4 : 7);
    // Setting an unchanged text again must not mark the project as modified.
    if (value != stored) {
        stored = value;
        setModified();
    }
}

void CCaptureTriggerPage::LeaveAddress(int row, bool isEndpoint, const CString& bits)
{
    (isEndpoint ? m_s.m_strEndpoint[row] : m_s.m_strAddress[row]) = bits.Left(isEndpoint ? 4 : 7);
}

void CCaptureTriggerPage::ToggleAddressBase(int row, bool isEndpoint)
{
    BYTE& base = isEndpoint ? m_s.m_nEndpointRadix[row] : m_s.m_nAddressRadix[row];
    // Switches between hex (3) and binary (5), the radixes whose fields may hold don't-care
    // digits.
    base = base == 3 ? 5 : 3;
    setModified();
}

void CCaptureTriggerPage::EditMultipleField(bool isEndpoint, const CString& bits)
{
    CString& stored = isEndpoint ? m_s.m_strSecondEndpoint : m_s.m_strSecondAddress;
    const CString value = bits.Left(isEndpoint ? 4 : 7);
    if (value != stored) {
        stored = value;
        setModified();
    }
}

void CCaptureTriggerPage::ToggleMultipleBase(bool isEndpoint)
{
    BYTE& base = isEndpoint ? m_s.m_nSecondEndpointRadix : m_s.m_nSecondAddressRadix;
    // The fixed values use the pair 2 (hex) and 4 (binary). A 3 also counts as hex here, so the
    // first toggle leads to binary.
    base = (base == 2 || base == 3) ? 4 : 2;
    setModified();
}

void CCaptureTriggerPage::TogglePatternBase()
{
    BYTE& base = m_s.m_nPatternRadix;
    // Goes round from hex (3) to ASCII (8) to binary (5) and back to hex; any other value starts
    // at hex.
    base = base == 3 ? 8 : base == 8 ? 5 : 3;
    setModified();
}

bool CCaptureTriggerPage::ReloadDataBlocks()
{
    const bool loaded = m_s.LoadDataBlockFile(m_s.m_strDataBlockFile) != FALSE;
    // Index 0 of an empty list would name a block the trigger cannot find.
    m_s.m_nTriggerDataBlock = m_s.m_dataBlocks.GetSize() > 0 ? 0 : -1;
    return loaded;
}

std::vector<CString> CCaptureTriggerPage::DataBlockRows() const
{
    std::vector<CString> rows;
    rows.reserve(static_cast<size_t>(m_s.m_dataBlocks.GetSize()));
    for (int i = 0; i < m_s.m_dataBlocks.GetSize(); ++i)
        rows.push_back(CString("[") + m_s.m_dataBlocks.GetBlockName(i) + "]");
    return rows;
}

bool CCaptureTriggerPage::ChooseDataBlock(int index)
{
    const CDataBlock* block = m_s.m_dataBlocks.GetAt(index);
    // An index without a block changes nothing, so the previous block or typed pattern stays in
    // use.
    if (!block)
        return false;
    const DWORD bytes = block->GetBitLength() / 8;
    // Too large a block is refused for the packet trigger. The pattern trigger below only warns
    // and still takes it.
    if (m_s.m_nTriggerType == cv::kDataTrigger && bytes > static_cast<DWORD>(kMaxPacketBlockBytes)) {
        m_prompts.Message(kTextBlockTooLarge, false);
        return false;
    }
    if (m_s.m_nTriggerType == cv::kDataPatternTrigger && bytes > static_cast<DWORD>(kMaxPatternBytes)) {
        CString text;
        text.Format(kTextLargeBlock, kMaxPatternBytes);
        m_prompts.Message(text, false);
    }
    // The typed pattern goes only when the block is taken.
    m_s.m_strTriggerDataPattern.Empty();
    m_s.m_nTriggerDataBlock = index;
    setModified();
    return true;
}

// Stores the typed bits and drops the chosen block. A result is the number of characters the field
// may hold in its present radix, returned only when a pattern trigger's text is too long; no value
// means nothing has to be cut.
std::optional<int> CCaptureTriggerPage::TypePattern(const CString& bits)
{
    m_s.m_nTriggerDataBlock = -1;
    m_s.m_strTriggerDataPattern = bits;
    setModified();
    if (m_s.m_nTriggerType == cv::kDataPatternTrigger && bits.GetLength() > kMaxPatternBytes * 8) {
        const int base = m_s.m_nPatternRadix;
        // The limit is in bytes, and a byte takes 8 characters in binary, 1 in ASCII and 2 in hex.
        return base == 4 || base == 5 ? kMaxPatternBytes * 8 : base == 8 ? kMaxPatternBytes : kMaxPatternBytes * 2;
    }
    return std::nullopt;
}

// Second half of the length check: takes the bits left after the field was shortened, then tells
// the user.
void CCaptureTriggerPage::PatternCut(const CString& bits)
{
    m_s.m_strTriggerDataPattern = bits;
    CString text;
    text.Format(kTextPatternTooLong, kMaxPatternBytes);
    m_prompts.Message(text, false);
}

void CCaptureTriggerPage::EditLength(int value)
{
    m_s.m_nLengthValue = value;
    setModified();
}

CString CCaptureTriggerPage::LeaveLength(const CString& text)
{
    // atoi stops at the first character that is not part of a number and gives 0 for an empty
    // text, so a cleared field means length 0.
    const int value = std::atoi(text);
    CString shown;
    if (value > kMaxPayloadLength) {
        CString message;
        message.Format(kTextLengthTooLarge, kMaxPayloadLength);
        m_prompts.Message(message, false);
        m_s.m_nLengthValue = kMaxPayloadLength;
    } else if (value != m_s.m_nLengthValue) {
        m_s.m_nLengthValue = value;
        setModified();
    }
    shown.Format("%i", m_s.m_nLengthValue);
    return shown;
}

CString CCaptureTriggerPage::VBusText() const
{
    return formatted("%.2f", m_s.m_fVBusThreshold);
}

CString CCaptureTriggerPage::CurrentText() const
{
    return formatted("%.1f", m_s.m_fCurrentThreshold);
}

// Returns the text the field should show: the previous one if a character is not allowed,
// otherwise the new one cut to 4 characters. Nothing is stored until the field is left.
CString CCaptureTriggerPage::EditVBus(const CString& before, const CString& text)
{
    if (!isDecimalText(text))
        return before;
    return text.Left(4);
}

CString CCaptureTriggerPage::LeaveVBus(const CString& text)
{
    const double value = std::atof(text);
    if (value >= 0.1 && value <= 7.5) {
        // Compared as float, because a typed 4.4 held as a double differs from the stored float
        // 4.4 and would look like a change.
        if (static_cast<float>(value) != m_s.m_fVBusThreshold) {
            m_s.m_fVBusThreshold = static_cast<float>(value);
            setModified();
        }
    } else {
        m_prompts.Message(kTextVBusRange, false);
    }
    return formatted("%.1f", m_s.m_fVBusThreshold);
}

CString CCaptureTriggerPage::EditCurrent(const CString& before, const CString& text)
{
    if (!isDecimalText(text))
        return before;
    // The range check sees the shortened text, so the number tested is the one the field will
    // show.
    const CString cut = text.Left(6);
    const double value = std::atof(cut);
    if (value > 760.0) {
        CString message;
        message.Format(kTextCurrentRange, 3.0, 760.0);
        m_prompts.Message(message, false);
        return CurrentText();
    }
    // A value below the least allowed one is part of typing a larger one;
    // it is stored only from 3 on, so leaving the field can go back to the
    // last good value.
    if (value >= 3.0 && static_cast<float>(value) != m_s.m_fCurrentThreshold) {
        m_s.m_fCurrentThreshold = static_cast<float>(value);
        setModified();
    }
    return cut;
}

CString CCaptureTriggerPage::LeaveCurrent(const CString& text)
{
    const double value = std::atof(text);
    if (value >= 3.0 && value <= 760.0) {
        if (static_cast<float>(value) != m_s.m_fCurrentThreshold) {
            m_s.m_fCurrentThreshold = static_cast<float>(value);
            setModified();
        }
    } else {
        // The threshold is left alone, so the returned text puts the last stored value back in the
        // field.
        CString message;
        message.Format(kTextCurrentRange, 3.0, 760.0);
        m_prompts.Message(message, false);
    }
    return CurrentText();
}

CString CCaptureTriggerPage::LeaveTimingPattern(int field, const CString& text)
{
    // Fields 0 to 2 are the patterns of 8 characters; from 3 on they are the high-speed ones of 4,
    // stored from index 0.
    const int width = field < 3 ? 8 : 4;
    CString value = text.Left(width);
    // Missing leading positions count as don't care: "10" in a field of 8 becomes "XXXXXX10".
    while (value.GetLength() < width)
        value = "X" + value;
    value.MakeUpper();
    if (field < 3)
        m_s.m_timingPatterns[field] = value;
    else
        m_s.m_highSpeedTimingPatterns[field - 3] = value;
    return value;
}

// --- the dialogs' logic ----------------------------------------------------------------------------

CAdvTriggerChoice::CAdvTriggerChoice(const CAnalCapSettings& settings)
{
    dataTypes.rows.assign(std::begin(cv::kAdvancedDataTypes), std::end(cv::kAdvancedDataTypes));
    dataTypes.sel = dataTypes.Find(settings.m_nDataOption2);
    transactionTypes.rows.assign(std::begin(cv::kAdvancedTransactionTypes), std::end(cv::kAdvancedTransactionTypes));
    transactionTypes.sel = transactionTypes.Find(settings.m_nDataOption1);
    if (settings.m_bMultipleTransaction) {
        // The last transaction type is not offered with multiple transactions. If it was the
        // stored choice, the selection is cleared here and the first row is taken below.
        transactionTypes.rows.pop_back();
        if (transactionTypes.sel >= static_cast<int>(transactionTypes.rows.size()))
            transactionTypes.sel = -1;
    }
    if (transactionTypes.sel < 0)
        transactionTypes.sel = 0;
}

void CAdvTriggerChoice::Store(CAnalCapSettings& settings) const
{
    // A box without a selection leaves its stored option as it was.
    if (transactionTypes.Code() >= 0)
        settings.m_nDataOption1 = transactionTypes.Code();
    if (dataTypes.Code() >= 0)
        settings.m_nDataOption2 = dataTypes.Code();
}

// Steps a row's state from 1 to 2 to 3 and back to 1. A row in state 0 does not react, and neither
// does a disabled window or a row outside 0 to 8.
void CTransWindowStates::ClickState(int row)
{
    if (!m_enabled || row < 0 || row >= 9)
        return;
    BYTE& state = m_states[row];
    if (state == 1)
        state = 2;
    else if (state == 2)
        state = 3;
    else if (state == 3)
        state = 1;
}

const char* CTransWindowStates::StateText(int row) const
{
    const BYTE state = m_states[row];
    // The text table is indexed by the state, 0 to 3; larger values give an empty text. The row
    // itself is not checked, so callers must pass a valid one.
    return state < 4 ? cv::kWindowStates[state] : "";
}
