// CPerfProjectDoc: what the documents of the advanced (.app) and easy
// (.epp) performance-analyzer projects share: a project file whose stream
// is the kind's settings. Opened files are not told to the path listener;
// saved ones are (the program remembers the last saved project of each
// kind). An open that fails may leave part of the file in the settings,
// so the caller drops the document.
#pragma once

#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/ProjectFileDoc.h"

class CArchive;

class CPerfProjectDoc : public CProjectFileDoc
{
public:
    virtual CAnalPrjSettings& GetProjectSettings() = 0;

protected:
    CPerfProjectDoc(const char* type, const char* version);

private:
    void serializeProject(CArchive& ar) override;
};

// What a custom project of the performance kind is given to make its
// settings: the advanced performance settings when component 6 is chosen,
// else the easy ones, both with the program's board facts and folders.
PerformanceSettingsMaker MakePerformanceSettingsMaker(const SProjectEnvironment& environment);
