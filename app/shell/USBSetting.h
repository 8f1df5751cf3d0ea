// The settings and folders object of the main program: a member of the
// application object, built with it.
#pragma once

#include "app/projects/RunSummary.h"
#include "app/render/DisplaySettings.h"
#include "app/reports/DataBlockList.h"
#include "app/search/SplitsFilterData.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CUSBSetting
{
public:
    CUSBSetting();
    virtual ~CUSBSetting();

    CUSBSetting(const CUSBSetting&) = delete;
    CUSBSetting& operator=(const CUSBSetting&) = delete;

    // The program-wide data blocks: payloads and patterns that refer to a
    // block by index and have no collection of their own take it from here.
    CDataBlockList& GetDataBlocks() { return m_dataBlocks; }
    // The viewer's display settings.
    CDisplaySettings& GetDisplaySettings() { return m_displaySettings; }
    // "Viewer.cfg" in the user's configuration folder: the display settings
    // read at start-up and written at shut-down.
    static CString GetDisplaySettingsPath();
    // Reads the display settings file (a missing file leaves the defaults).
    void LoadDisplaySettings();
    // Writes the display settings file, making its folder when needed.
    void SaveDisplaySettings();
    // The program-wide view filter: what the trace views hide.
    CSplitsFilterData& GetViewFilter() { return m_viewFilter; }

    // The analyzer speed: 0 high speed, 1 full/low speed.
    int GetAnalyzerSpeed() const { return m_nAnalyzerSpeed; }
    void SetAnalyzerSpeed(int speed) { m_nAnalyzerSpeed = speed; }
    // Board types 0 and 1 are the fixed-speed boards (the user chooses the
    // analyzer speed); 2 and 3 choose it themselves.
    BOOL IsFixedSpeedBoard() const { return m_nBoardType < 2 ? TRUE : FALSE; }
    BOOL IsFirstBoardType() const { return m_nBoardType == 0 ? TRUE : FALSE; }

    // The diagnostic log folder: "Ostrelva-Logs" in the user's data folder,
    // with a trailing '/'. Diagnostic files (the page report) are written
    // there only when the user made that folder: IsDebugLogEnabled is TRUE
    // when it existed when the settings were built.
    static CString GetDebugLogDir();
    BOOL IsDebugLogEnabled() const { return m_bDebugLog; }

    // The kind of analyzer board, 0 to 3 (3 until a board is identified).
    int m_nBoardType = 3;

    // The cache size in megabytes in force in this run, from which the item
    // pools are sized at start-up.
    int m_nCacheSizeAtStart = 60;
    // What the Cache Memory dialog chose; takes effect at the next start.
    int m_nCacheSizeNextStart = 60;

    // The board's variant, 0 to 3.
    int m_nBoardVariant = 0;
    // The operating mode: 0 advanced, 1 easy, 2 custom.
    int m_nOperatingMode = 0;
    // Set while the default project is in use.
    BOOL m_bProjectDefault = FALSE;
    // What the capture run pages recorded of the last run.
    SRunSummary m_lastRun;
    // The program's version text.
    static CString GetVersionText();

private:
    int m_nAnalyzerSpeed = 1;
    BOOL m_bDebugLog = FALSE;
    CDataBlockList m_dataBlocks;
    CDisplaySettings m_displaySettings;
    CSplitsFilterData m_viewFilter;
};
