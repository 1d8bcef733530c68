/*
 * Copies the page, password and data boxes and the SELECT tick into one plain value, so later
 * edits on screen cannot change it.
 */
#include "transponder/operationplan.h"

#include "core/controls.h"

namespace tavo::transponder {

Panel Panel::from(const Display &d)
{
    Panel p;
    p.readPage = d.text(ctl::cmbReadPage);
    p.writePage = d.text(ctl::cmbWritePage);
    p.lockPage = d.text(ctl::cmbLockPage);
    p.pwd = d.text(ctl::txtPWD);
    p.data2 = d.text(ctl::txtData2);
    p.data10 = d.text(ctl::txtData10);
    p.select = d.isTicked(ctl::chkSelect);
    return p;
}

} // namespace tavo::transponder
