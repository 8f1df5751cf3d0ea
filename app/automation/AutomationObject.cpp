/*
 * Gathers the class rows into one table and looks up classes by exact ProgID and methods by name
 * in any case; a lookup without a match answers nullptr.
 */
#include "app/automation/AutomationObject.h"

#include "app/automation/CaptureAndTrigger.h"
#include "app/automation/CaptureProject.h"
#include "app/automation/CaptureSetting.h"
#include "app/automation/DeviceEmulation.h"
#include "app/automation/EasyExerciser.h"
#include "app/automation/UsbGeneralServices.h"

#include <algorithm>
#include <cctype>

namespace automation {

const std::vector<SClass>& AutomationClasses()
{
    // Built on the first call and not changed afterwards, so the row pointers FindClass hands out
    // stay good until the program ends.
    static const std::vector<SClass> classes = {CUsbEasyDataCapturePrj::ClassRow(), CCaptureAndTrigger::ClassRow(),
                                                CSetting::ClassRow(), CEasyExerciser::ClassRow(),
                                                CDeviceEmulationEasyMode::ClassRow(),
                                                CDeviceEmulationAdvanceMode::ClassRow(),
                                                CUsbGeneralServices::ClassRow()};
    return classes;
}

const SClass* FindClass(const std::string& progId)
{
    for (const SClass& cls : AutomationClasses()) {
        if (progId == cls.progId)
            return &cls;
    }
    return nullptr;
}

const SMethod* FindMethod(const SClass& cls, const std::string& name)
{
    auto same = [&name](const char* other) {
        const size_t length = std::char_traits<char>::length(other);
        // The lengths are compared first because std::equal reads name.size() characters of other;
        // the casts keep tolower from getting a negative char, for which it is undefined.
        return length == name.size() && std::equal(name.begin(), name.end(), other, [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const SMethod& method : cls.methods()) {
        if (same(method.name))
            return &method;
    }
    return nullptr;
}

} // namespace automation
