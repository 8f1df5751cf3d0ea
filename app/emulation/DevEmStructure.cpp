/*
 * Loads, saves and resets the project held by a referenced document, and recomputes the count and
 * length fields of its USB descriptors. The object keeps no state but that reference, so each
 * method acts on whatever the document holds at the time. Loading the current setting tries the
 * file first and otherwise builds the default tree, adds the default tables and saves the result.
 * Code that adds or removes descriptors has to run the count update afterwards, as the default
 * build does, because the stored counts and lengths do not follow by themselves.
 */
#include "app/emulation/DevEmStructure.h"

#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/projects/AnalPrjSettings.h"

int CDevEmStructure::EndpointLimit(int kind)
{
    return kind == CAnalAdvDevModeDoc::KindOtg ? 3 : 7;
}

BOOL CDevEmStructure::LoadStructureFile(const CString& path)
{
    if (!m_doc.LoadFile(path.c_str()))
        return FALSE;
    // An OTG project's host program runs at the device's speed: traffic of
    // another speed is dropped, and the project is marked as changed.
    const CUSBDev* device = m_doc.GetFirstDevice();
    if (m_doc.GetEmulationKind() == CAnalAdvDevModeDoc::KindOtg && device) {
        // Code 3 stands for a high-speed device with a full-speed half, and the host side takes
        // the full-speed one: device code 3 gives 1, while 0, 1 and 2 pass unchanged.
        const BYTE speed = device->GetDeviceSpeed() == 3 ? 1 : device->GetDeviceSpeed();
        CAnalPrjSettings& settings = m_doc.GetSettings();
        if (settings.GetExerciserSpeed() != speed) {
            settings.m_transfers.RemoveAll();
            settings.SetExerciserSpeed(speed);
            m_doc.SetModifiedFlag(TRUE);
            // Returns here so that the flag reset below does not wipe out the modified mark.
            return TRUE;
        }
    }
    m_doc.SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDevEmStructure::SaveStructureFile(const CString& path)
{
    return m_doc.SaveFile(path.c_str());
}

void CDevEmStructure::fillDefault(CUSBDev& device)
{
    const BYTE speed = device.GetDeviceSpeed();
    CUSBDesDev* descriptor = device.GetDeviceDescriptor();
    // Clearing first makes the configuration added below the only one, so the count used as its
    // bConfigurationValue is 1.
    descriptor->RemoveAllConfigurations();
    descriptor->SetSpeed(speed);
    CUSBDesCfg* configuration = descriptor->AddConfiguration();
    configuration->SetSpeed(speed);
    // bConfigurationValue: the device's configuration count.
    configuration->SetFieldValue(5, static_cast<DWORD>(descriptor->GetConfigurationCount()));
    CUSBDesInt* itf = configuration->AddInterface();
    itf->SetSpeed(speed);
    CUSBDesAlt* alternate = itf->AddAlternate();
    alternate->SetSpeed(speed);
    alternate->SetFieldValue(3, 0); // bInterfaceNumber
    alternate->SetFieldValue(4, 0); // bAlternateSetting
    CUSBDesEP* endpoint = alternate->AddEndpoint();
    endpoint->SetNumber(1);
    endpoint->SetSpeedDefaults(speed);
}

void CDevEmStructure::BuildDefaultTree(int speed)
{
    m_doc.LoadDefaultDevice(speed);
    for (CUSBDev* device : {m_doc.GetFirstDevice(), m_doc.GetSecondDevice()})
        if (device)
            fillDefault(*device);
    // The fill sets numbers and speeds only; the totals and child counts come from this pass, once
    // both devices are complete.
    UpdateDescriptorCounts();
}

void CDevEmStructure::SetDefaultDevice()
{
    BuildDefaultTree(1);
    m_doc.ClearTables();
    m_doc.InitDefaultTables();
    m_doc.SetModifiedFlag(TRUE);
}

CString CDevEmStructure::CurrentSettingPath() const
{
    return m_doc.GetDefaultFilePath();
}

BOOL CDevEmStructure::LoadCurrentSetting(BOOL load)
{
    const CString path = CurrentSettingPath();
    // A failed read falls through to the default, just as load being FALSE does, and the file is
    // then written anew.
    if (load && LoadStructureFile(path))
        return TRUE;
    SetDefaultDevice();
    const BOOL saved = SaveStructureFile(path);
    m_doc.SetModifiedFlag(FALSE);
    return saved;
}

namespace {

// The bytes of a class descriptor given as hexadecimal text.
int classBytes(BOOL enabled, const CString& text)
{
    // Two digits make a byte and an odd last digit counts as a whole one: 18 characters give 9, 7
    // give 4, empty text gives 0. Every character counts, separators included.
    return enabled ? (text.GetLength() + 1) / 2 : 0;
}

} // namespace

int CDevEmStructure::UpdateDescriptorCounts()
{
    const int configurationBytes = m_doc.GetEmulationKind() == CAnalAdvDevModeDoc::KindOtg ? 12 : 9;
    int endpoints = 0;
    for (CUSBDev* device : {m_doc.GetFirstDevice(), m_doc.GetSecondDevice()}) {
        if (!device)
            continue;
        CUSBDesDev* descriptor = device->GetDeviceDescriptor();
        descriptor->SetNumConfigurations(static_cast<BYTE>(descriptor->GetConfigurationCount()));
        for (int c = 0; c < descriptor->GetConfigurationCount(); ++c) {
            CUSBDesCfg* configuration = descriptor->GetConfiguration(c);
            // Sums the configuration and all below it. The default tree gives 9 + 9 + 7 = 25
            // without class descriptors, or 28 for the OTG kind.
            int total = configurationBytes +
                        classBytes(configuration->IsClassDescriptorEnabled(), configuration->GetClassDescriptorText());
            for (int i = 0; i < configuration->GetInterfaceCount(); ++i) {
                CUSBDesInt* itf = configuration->GetInterface(i);
                for (int a = 0; a < itf->GetAlternateCount(); ++a) {
                    CUSBDesAlt* alternate = itf->GetAlternate(a);
                    // Each alternate setting adds its own 9 bytes, so an interface with two adds
                    // 18 yet counts once in bNumInterfaces.
                    total += 9 + classBytes(alternate->IsClassDescriptorEnabled(), alternate->GetClassDescriptorText());
                    alternate->SetFieldValue(5, static_cast<DWORD>(alternate->GetEndpointCount()));
                    for (int e = 0; e < alternate->GetEndpointCount(); ++e) {
                        CUSBDesEP* endpoint = alternate->GetEndpoint(e);
                        total += 7 + classBytes(endpoint->IsClassDescriptorEnabled(), endpoint->GetClassDescriptorText());
                        // Runs on across alternate settings, configurations and both devices, so
                        // an endpoint number used in two alternate settings counts twice.
                        ++endpoints;
                    }
                }
            }
            configuration->SetFieldValue(4, static_cast<DWORD>(configuration->GetInterfaceCount()));
            configuration->SetTotalLength(static_cast<WORD>(total));
        }
    }
    return endpoints;
}
