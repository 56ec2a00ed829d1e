#pragma once

class QWidget;

// Prints this computer left unfinished when the program died are settled as the printer tells:
// the operator hears what was recorded after all, and decides for each print whose job was
// cancelled, aborted or lost whether the bill came out (recorded as printed) or is voided; a print can
// also wait for later (`tarvel reconcile` or the next start). Store failures are told.
void SettleUnfinishedPrints(QWidget* parent);
