#include "app/model/SearchPattern.h"

#include "common/ConvertBases.h"

CSearchPattern::CSearchPattern()
{
    m_pidSlots.fill(-1);
    m_eventSlots.fill(-1);
    m_otgSlots.fill(-1);
    m_transactionTypeSlots.fill(-1);
    m_splitTypeSlots.fill(-1);
    m_packetErrors.fill(FALSE);
    m_mnemonicSlots.fill(nullptr);
    m_transactionErrors.fill(FALSE);
    m_splitErrors.fill(FALSE);
    m_transferErrors.fill(FALSE);
}

CSearchPattern::CSearchPattern(const CSearchPattern& other)
{
    copyFrom(other);
    m_nLastFoundOffset = other.m_nLastFoundOffset;
}

CSearchPattern& CSearchPattern::operator=(const CSearchPattern& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void CSearchPattern::copyFrom(const CSearchPattern& o)
{
    const int lastFound = m_nLastFoundOffset;
    m_strAddress = o.m_strAddress;
    m_strEndpoint = o.m_strEndpoint;
    m_strFrame = o.m_strFrame;
    m_strPattern = o.m_strPattern;
    m_nOption = o.m_nOption;
    m_nKind = o.m_nKind;
    m_bSplitTypes = o.m_bSplitTypes;
    m_bTransactionTypes = o.m_bTransactionTypes;
    m_bEvents = o.m_bEvents;
    m_bPids = o.m_bPids;
    m_bDeviceEndpointSearch = o.m_bDeviceEndpointSearch;
    m_bMnemonics = o.m_bMnemonics;
    m_bForward = o.m_bForward;
    m_bPort1 = o.m_bPort1;
    m_bPort2 = o.m_bPort2;
    m_speeds = o.m_speeds;
    m_nSearchFrom = o.m_nSearchFrom;
    m_nSearchFor = o.m_nSearchFor;
    m_bAdvanced = o.m_bAdvanced;
    m_bPacketErrors = o.m_bPacketErrors;
    m_bDataPattern = o.m_bDataPattern;
    m_nCompareOperator = o.m_nCompareOperator;
    m_nCombination = o.m_nCombination;
    m_nLength = o.m_nLength;
    m_nMatchMode = o.m_nMatchMode;
    m_nLevelMask = o.m_nLevelMask;
    m_pidSlots = o.m_pidSlots;
    m_eventSlots = o.m_eventSlots;
    m_otgSlots = o.m_otgSlots;
    m_transactionTypeSlots = o.m_transactionTypeSlots;
    m_splitTypeSlots = o.m_splitTypeSlots;
    m_packetErrors = o.m_packetErrors;
    m_mnemonicSlots = o.m_mnemonicSlots;
    m_bTransactionErrors = o.m_bTransactionErrors;
    m_bSplitErrors = o.m_bSplitErrors;
    m_bTransferErrors = o.m_bTransferErrors;
    m_transactionErrors = o.m_transactionErrors;
    m_splitErrors = o.m_splitErrors;
    m_transferErrors = o.m_transferErrors;
    m_pPage = o.m_pPage;
    m_value = o.m_value;
    m_mask = o.m_mask;
    m_nLastFoundOffset = lastFound;
}

void CSearchPattern::SetDataPatternHex(const CString& hex)
{
    CString digits = hex;
    if (digits.GetLength() % 2)
        digits = "0" + digits;
    const size_t n = static_cast<size_t>(digits.GetLength() / 2);
    m_value.assign(n, 0);
    m_mask.assign(n, 0);
    if (n)
        CConvertBases::HexToByte(digits, m_value.data(), m_mask.data());
    m_strPattern = hex;
    m_bDataPattern = TRUE;
}

CString CSearchPattern::GetPatternBitText() const
{
    std::string bits;
    bits.reserve(m_value.size() * 8);
    for (size_t i = 0; i < m_value.size(); ++i)
        for (int b = 7; b >= 0; --b)
            bits += (m_mask[i] >> b & 1) ? 'X' : (m_value[i] >> b & 1) ? '1' : '0';
    return CString(bits);
}

void CSearchPattern::SetDataPatternBits(const CString& bits)
{
    const size_t n = static_cast<size_t>(bits.GetLength() / 8);
    m_value.assign(n, 0);
    m_mask.assign(n, 0);
    if (n)
        CConvertBases::BinToByte(bits, m_value.data(), m_mask.data());
    m_strPattern = bits;
    m_bDataPattern = TRUE;
}
