/*
 * Lets a script read and change the general settings of a capture project by method name. ClassRow
 * hands out a table whose entries unpack the argument list, call the typed CSetting method and
 * pack its status or value into a result list. The methods keep no copy of a setting: they work
 * straight on the project given to the constructor by reference. That project must therefore
 * outlive the object, and a change made to it elsewhere shows at the next read.
 */
#include "app/automation/CaptureSetting.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/AutomationHost.h"
#include "app/automation/CaptureProject.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/SettingPageRules.h"

using namespace automation;

namespace {

// The speed values a client names, and the project's speed code of each.
constexpr BYTE kSpeedCodes[] = {settingpage::speedHigh, settingpage::speedFullLow, settingpage::speedAuto};
// These two are counts, so the valid numbers run from 0 to one below: 0 to 4 for the clock rates
// and 0 to 4 for the trigger modes.
constexpr int kClockRates = 5;
constexpr int kTriggerModes = 5;
constexpr short kLoopCounterMax = 255;

// The easy store list: the three general entries, then the six bus events,
// in the order clients number them.
std::vector<settingpage::SStoreEntry> storeEntries(const CAnalCapSettings& project)
{
    // Built anew on each call from the project's capture patterns. SetSecondPortStore and
    // GetSecondPortStore both number a store by its position in this list, so they must go on
    // using the same one.
    return settingpage::StoreEntries(true, project.m_capturePatterns);
}

CSetting& self(CAutomationObject& object)
{
    // The cast is unchecked. It holds because settingMethods is handed out only through CSetting's
    // own class row.
    return static_cast<CSetting&>(object);
}

ValueList status(long code)
{
    return {SValue::Long(static_cast<std::int32_t>(code))};
}

ValueList flag(BOOL value)
{
    return {SValue::Bool(value != FALSE)};
}

ValueList number(short value)
{
    return {SValue::Short(value)};
}

short shortArgument(const ValueList& a)
{
    // Keeps the low 16 bits of the number; the range checks in the setters then work on that
    // short.
    return static_cast<short>(a[0].number);
}

BOOL boolArgument(const ValueList& a)
{
    return a[0].number ? TRUE : FALSE;
}

const std::vector<SMethod>& settingMethods()
{
    // A row holds the name, the argument letters, the result letters and the call: n is a short, b
    // a flag, s a string, i a long status. The letters must match what the lambda reads from its
    // list and what it returns; a row with "b" and "" takes one flag and returns an empty list.
    static const std::vector<SMethod> methods = {
        {"SetAnalyzerSpeed", "n", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).SetAnalyzerSpeed(shortArgument(a))); }},
        {"SetExerciserLoopCounter", "n", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return status(self(o).SetExerciserLoopCounter(shortArgument(a)));
         }},
        {"SetExternalTriggerType", "n", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return status(self(o).SetExternalTriggerType(shortArgument(a)));
         }},
        {"EnableNonStdClock", "b", "",
         [](CAutomationObject& o, const ValueList& a) {
             self(o).EnableNonStdClock(boolArgument(a));
             return ValueList{};
         }},
        {"SetNonStdClockRateType", "n", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return status(self(o).SetNonStdClockRateType(shortArgument(a)));
         }},
        {"EnableSecondPort", "b", "",
         [](CAutomationObject& o, const ValueList& a) {
             self(o).EnableSecondPort(boolArgument(a));
             return ValueList{};
         }},
        {"SetSecondPortStore", "n", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).SetSecondPortStore(shortArgument(a))); }},
        {"EnableHighSpeedTestMode", "b", "",
         [](CAutomationObject& o, const ValueList& a) {
             self(o).EnableHighSpeedTestMode(boolArgument(a));
             return ValueList{};
         }},
        {"IsHighSpeedTestModeEnabled", "", "b",
         [](CAutomationObject& o, const ValueList&) { return flag(self(o).IsHighSpeedTestModeEnabled()); }},
        {"IsNonStdClockEnabled", "", "b",
         [](CAutomationObject& o, const ValueList&) { return flag(self(o).IsNonStdClockEnabled()); }},
        {"IsSecondPortEnabled", "", "b",
         [](CAutomationObject& o, const ValueList&) { return flag(self(o).IsSecondPortEnabled()); }},
        {"GetNonStdClockRateType", "", "n",
         [](CAutomationObject& o, const ValueList&) { return number(self(o).GetNonStdClockRateType()); }},
        {"GetExerciserLoopCounter", "", "n",
         [](CAutomationObject& o, const ValueList&) { return number(self(o).GetExerciserLoopCounter()); }},
        {"GetAnalyzerSpeed", "", "n",
         [](CAutomationObject& o, const ValueList&) { return number(self(o).GetAnalyzerSpeed()); }},
        {"GetExternalTriggerType", "", "n",
         [](CAutomationObject& o, const ValueList&) { return number(self(o).GetExternalTriggerType()); }},
        {"GetSecondPortStore", "", "n",
         [](CAutomationObject& o, const ValueList&) { return number(self(o).GetSecondPortStore()); }},
        {"SetDataBlockFilePath", "s", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).SetDataBlockFilePath(a[0].text)); }},
        {"GetDataBlockFilePath", "", "s",
         [](CAutomationObject& o, const ValueList&) { return ValueList{SValue::String(self(o).GetDataBlockFilePath())}; }},
    };
    return methods;
}

} // namespace

CSetting::CSetting(IAutomationHost& host, CAnalCapSettings& project) : m_host(host), m_project(project) {}

const SClass& CSetting::ClassRow()
{
    // Only a root object makes one: it needs the root's project.
    static const SClass row = {kProgId, "org.ostrelva.Automation.Setting", &settingMethods, nullptr,
                               "GetSetting of a \"USB.UsbEasyDataCapturePrj\" object"};
    return row;
}

const SClass& CSetting::Class() const
{
    return ClassRow();
}

long CSetting::SetAnalyzerSpeed(short speed)
{
    // The argument is an index into kSpeedCodes, so the bound follows the array: 2 stores
    // speedAuto, 3 is refused.
    if (speed < 0 || speed >= static_cast<short>(std::size(kSpeedCodes)))
        return StatusBadArgument;
    m_project.SetAnalyzerSpeed(kSpeedCodes[speed]);
    return StatusOk;
}

short CSetting::GetAnalyzerSpeed() const
{
    // Written out by hand, as more than one project code reads as 1. A new entry in kSpeedCodes
    // needs its own case here, or it reads back as 1.
    switch (m_project.GetAnalyzerSpeed()) {
    case settingpage::speedHigh:
        return 0;
    case settingpage::speedAuto:
        return 2;
    default:
        // Full/low and low speed.
        return 1;
    }
}

long CSetting::SetExerciserLoopCounter(short count)
{
    // One loop cannot be asked for: 0 is endless, and counting starts at 2.
    if (count != 0 && (count < 2 || count > kLoopCounterMax))
        return StatusBadArgument;
    // After the check count is 0 or 2 to 255, so the widening cast cannot turn a negative number
    // into a huge one.
    m_project.m_dwLoopCounter = static_cast<DWORD>(count);
    return StatusOk;
}

short CSetting::GetExerciserLoopCounter() const
{
    return static_cast<short>(m_project.m_dwLoopCounter & 0xFFFF);
}

long CSetting::SetExternalTriggerType(short type)
{
    if (type < 0 || type >= kTriggerModes)
        return StatusBadArgument;
    // Only entry 0 is written; the modes of the other entries stay as they are.
    m_project.m_externalTriggerModes[0] = static_cast<DWORD>(type);
    return StatusOk;
}

short CSetting::GetExternalTriggerType() const
{
    return static_cast<short>(m_project.m_externalTriggerModes[0] & 0xFFFF);
}

void CSetting::EnableNonStdClock(BOOL enable)
{
    m_project.m_bExternalClock = enable ? 1 : 0;
}

BOOL CSetting::IsNonStdClockEnabled() const
{
    return m_project.m_bExternalClock != 0 ? TRUE : FALSE;
}

long CSetting::SetNonStdClockRateType(short rate)
{
    if (rate < 0 || rate >= kClockRates)
        return StatusBadArgument;
    // The rate number itself is the stored code. The clock is switched on through a separate
    // field, so this call and EnableNonStdClock may come in either order.
    m_project.m_nClockChoice = static_cast<BYTE>(rate);
    return StatusOk;
}

short CSetting::GetNonStdClockRateType() const
{
    return m_project.m_nClockChoice;
}

void CSetting::EnableSecondPort(BOOL enable)
{
    m_project.m_bSecondPort = enable ? 1 : 0;
}

BOOL CSetting::IsSecondPortEnabled() const
{
    return m_project.m_bSecondPort != 0 ? TRUE : FALSE;
}

long CSetting::SetSecondPortStore(short store)
{
    // The list comes first because its size is the upper bound: with nine entries, 0 to 8 pass and
    // 9 is refused.
    const std::vector<settingpage::SStoreEntry> entries = storeEntries(m_project);
    if (store < 0 || store >= static_cast<short>(entries.size()))
        return StatusBadArgument;
    // The entry's code is stored, not its position, which is why GetSecondPortStore has to search
    // the list to get back to a number.
    m_project.m_secondPortCondition.SetSingleEvent(entries[static_cast<size_t>(store)].code);
    return StatusOk;
}

short CSetting::GetSecondPortStore() const
{
    // Only the first code of the condition is compared, and the first entry with that code gives
    // the number.
    const BYTE first = m_project.m_secondPortCondition.GetCode(0);
    const std::vector<settingpage::SStoreEntry> entries = storeEntries(m_project);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].code == first)
            return static_cast<short>(i);
    }
    return 0;
}

void CSetting::EnableHighSpeedTestMode(BOOL enable)
{
    m_project.m_bHighSpeedTestMode = enable ? 1 : 0;
}

BOOL CSetting::IsHighSpeedTestModeEnabled() const
{
    return m_project.m_bHighSpeedTestMode != 0 ? TRUE : FALSE;
}

long CSetting::SetDataBlockFilePath(const std::string& path)
{
    // A refused path returns its non-zero code here, before the project is touched.
    if (const long refused = CheckProjectPath(m_host, path, "dat", true))
        return refused;
    // A file that does not load is not the project's data-block file: the
    // blocks the triggers refer to stay those of the old file.
    if (!m_project.LoadDataBlockFile(path.c_str()))
        return StatusFileReadFailed;
    // Written only after the load, so that the name and the loaded blocks belong to the same file.
    m_project.m_strDataBlockFile = path.c_str();
    return StatusOk;
}

std::string CSetting::GetDataBlockFilePath() const
{
    return m_project.m_strDataBlockFile.c_str();
}
