/*
 * Copies and compares the export choices through the tuple from Fields(), so a new choice must
 * join both overloads.
 */
#include "app/reports/NrziExportOptions.h"

void CNrziExportOptions::Assign(const CNrziExportOptions& other)
{
    Fields() = other.Fields();
    m_nIdleTime = other.m_nIdleTime == 0 ? 1 : 0;
}

bool CNrziExportOptions::operator==(const CNrziExportOptions& other) const
{
    return Fields() == other.Fields();
}

void CNrziExportOptions::CopyFrom(const CNrziExportOptions& other)
{
    Fields() = other.Fields();
}
