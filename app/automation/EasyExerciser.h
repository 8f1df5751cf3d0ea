// CEasyExerciser ("USB.EasyExerciser"): the exerciser of the easy capture
// project of a root object (CUsbEasyDataCapturePrj): the devices found on
// the bus and the command list the run's exerciser program is generated
// from. It holds nothing but the root's project; only the root makes one
// (GetExerciser).
#pragma once

#include "app/automation/AutomationObject.h"

class CAnalCapSettings;

class CEasyExerciser : public automation::CAutomationObject
{
public:
    static constexpr const char* kProgId = "USB.EasyExerciser";

    CEasyExerciser(IAutomationHost& host, CAnalCapSettings& project);

    const automation::SClass& Class() const override;
    static const automation::SClass& ClassRow();

private:
    IAutomationHost& m_host;
    CAnalCapSettings& m_project;
};
