// The curve documents: CCurveDoc holds an inrush-current curve (".irc"
// files of the curve template), CVBusDroopCurveDoc a VBus droop curve
// (".vbd" files). Both files have one layout: the 208-byte signature
// header with type text "Curve" and version text "1", then the curve
// record (app/analysis/CurveData.h). A curve is never changed once loaded;
// Save As writes the header as loaded and the record unchanged.
//
// Opening a stranger's file: the header is checked ("Invalid file
// format." for another family or type, "Invalid file version." for a newer
// version, in a box titled "Error" unless the program is quiet); a record
// whose count or length the file cannot hold is refused with a message
// naming the file. The document only takes a record that was read whole.
#pragma once

#include "app/analysis/CurveData.h"
#include "app/model/HeaderFile.h"
#include "app/projects/DocumentCore.h"

class CCurveDoc : public CDocumentCore
{
    wxDECLARE_DYNAMIC_CLASS(CCurveDoc);

public:
    static constexpr const char* kHeaderType = "Curve";
    static constexpr const char* kHeaderVersion = "1";
    // A record the file cannot hold whole; %s is the file.
    static constexpr const char* kTextDamaged = "The curve file %s is damaged or cut short and cannot be opened.";

    CCurveDoc();
    ~CCurveDoc() override;

    // Storing: the header, then the record. Loading: the header, and the
    // record only when the header is a curve's. Throws the archive's
    // exceptions for a damaged record.
    virtual void Serialize(CArchive& ar);

    // Reads a file into this document; FALSE (after telling the user) when
    // the header is refused or the record is damaged.
    BOOL OnOpenDocument(const char* path);
    // Writes the header and the record beside the file and renames it over.
    BOOL OnSaveDocument(const char* path);

    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;

    // The droop texts: empty and 0.0 for an inrush curve.
    virtual CString GetDroopVoltageText() const { return CString(); }
    virtual double GetPeakToPeakDroop() const { return 0.0; }

    CCurveData m_curve;
    ostrelva::CHeaderFile m_header;
};

class CVBusDroopCurveDoc : public CCurveDoc
{
    wxDECLARE_DYNAMIC_CLASS(CVBusDroopCurveDoc);

public:
    CVBusDroopCurveDoc();

    // (baseline average - minimum) x scale x 1000, "%.0f" (millivolts).
    CString GetDroopVoltageText() const override;
    // (maximum - minimum) x scale x 1000 (millivolts).
    double GetPeakToPeakDroop() const override;
};
