#pragma once

#include "printing/PrintJob.h"
#include "store/Placement.h"
#include "templates/TemplateItem.h"

#include <QList>
#include <QString>

struct PageParameters;

// What printing a template needs to know: its items and its paper (size, margins and direction in
// tenths of a millimetre, the printer's resolution and calibration once the job began).
struct CheckPrintDefine : BillPaper {
    QList<TemplateItem> items;
    QString billName;
    bool printBackground = false; // 打印背景: the background picture goes onto the paper too
    // How the template's texts are placed (the test print draws them the same way).
    Placement placement = Placement::Classic;

    // Size, margins, direction, name and background flag of stored page parameters; no items.
    static CheckPrintDefine fromPage(const PageParameters& page);
};
