#include "app/automation/EasyExerciser.h"

using namespace automation;

namespace {

const std::vector<SMethod>& exerciserMethods()
{
    static const std::vector<SMethod> methods;
    return methods;
}

} // namespace

CEasyExerciser::CEasyExerciser(IAutomationHost& host, CAnalCapSettings& project) : m_host(host), m_project(project)
{
}

const SClass& CEasyExerciser::ClassRow()
{
    // Only a root object makes one: it needs the root's project.
    static const SClass row = {kProgId, "org.ostrelva.Automation.EasyExerciser", &exerciserMethods, nullptr,
                               "GetExerciser of a \"USB.UsbEasyDataCapturePrj\" object"};
    return row;
}

const SClass& CEasyExerciser::Class() const
{
    return ClassRow();
}
