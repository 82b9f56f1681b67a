#pragma once

#include <QList>
#include <QString>

struct WorkbookRow {
    QString label;
    double amount;
};

// Writes a one-sheet workbook (".xlsx"): the two column headings, one row per item,
// and a "Total" row whose SUM formula also carries its computed value, as spreadsheet
// programs store it, so readers that do not calculate still show the total.
void WriteWorkbook(const QString& path, const QString& labelHeading, const QString& amountHeading,
                   const QList<WorkbookRow>& rows);
