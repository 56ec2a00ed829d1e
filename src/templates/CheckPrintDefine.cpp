/*
 * Builds a print definition from stored page parameters.
 */
#include "templates/CheckPrintDefine.h"

#include "templates/PageParameters.h"

CheckPrintDefine CheckPrintDefine::fromPage(const PageParameters& page) {
    CheckPrintDefine def;
    def.width = page.width;
    def.length = page.length;
    def.leftMargin = page.leftMargin;
    def.topMargin = page.topMargin;
    // Any nonzero direction counts as landscape.
    def.landscape = page.direction != 0;
    def.billName = page.billName;
    def.printBackground = page.printBackground;
    return def;
}
