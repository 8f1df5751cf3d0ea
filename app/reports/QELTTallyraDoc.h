// CQELTTallyraDoc: the program's payload report document. It describes
// the report in USB terms (three parameters, four sub-parameters, their
// named values, two pages of the statistical summary), hands the library
// the program's folders and answers its data-block requests from the
// collection it is handed (the program's data blocks).
#pragma once

#include "payloadreport/TallyraDoc.h"

#include "platform/CString.h"

#include <vector>

class CDataBlockList;

namespace usbpayload {

// A named value of a parameter or sub-parameter.
struct SNamedValue
{
    int id;
    const char* name;
};

// One parameter or sub-parameter: its caption and named values, in the
// order they are added.
struct SDescription
{
    const char* caption;
    std::vector<SNamedValue> values;
};

const std::vector<SDescription>& Parameters();
const std::vector<SDescription>& SubParameters();
// The direction word a transaction type is named by: "In", "Out",
// "Setup" or "Unknown".
const char* TransactionTypeWord(int code);
// The transaction type codes in the order their names are added.
const std::vector<int>& TransactionTypeOrder();

// The folders the document hands the library.
struct SFolders
{
    CString userData;  // project folder
    CString search;    // the search animation lies there
    CString config;
    CString temp;
};

// Gives a document the whole description above.
void Describe(CTallyraDoc& doc);

} // namespace usbpayload

class CQELTTallyraDoc : public CTallyraDoc, public ITallyraHost
{
    wxDECLARE_DYNAMIC_CLASS(CQELTTallyraDoc);

public:
    // The sub-parameter shown inside the data rows (Handshake).
    static constexpr int kShownInside = 2;

    CQELTTallyraDoc();
    CQELTTallyraDoc(const CDataBlockList* blocks, const usbpayload::SFolders& folders);

    // ITallyraHost: the collection's blocks.
    bool GetDataBlockText(int index, CString& text) override;
    void GetDataBlockNames(CStringArray& names) override;

    // Told after a document closed, with that document (the frame hides its
    // report bar when no other payload report is open).
    using ClosedListener = void (*)(wxDocument* closed);
    static void SetClosedListener(ClosedListener listener);
    bool OnCloseDocument() override;

private:
    const CDataBlockList* m_pBlocks = nullptr;
};
