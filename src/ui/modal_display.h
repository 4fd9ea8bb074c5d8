// A dialog's modal display that a hide for a while does not end.
#pragma once

class QDialog;

// Shows the dialog modally and returns its result once it is finished (accepted, rejected or
// closed). Unlike QDialog::exec(), whose display newer Qt releases end whenever the dialog is
// hidden, the dialog may be hidden meanwhile (to take the screen without it) and comes back as
// the modal window it was when shown again.
int RunModalDisplay(QDialog& dialog);
