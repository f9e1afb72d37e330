// Saving a subject, autosave and recovery, unfinished subjects and Read Old Data: the
// handlers of the subject screens that finish or reopen a subject. Until they are built each
// one does nothing.
#include "entry/ui/EntryScreens.h"

namespace velk {

// "Done with all Tests!": the protocol checks and the completed save.
void EntryScreens::cmdFinished_Click() {}

// The entry grid's Cancel.
void EntryScreens::cmdSubCancel_Click() {}

// The autosave timer's tick.
void EntryScreens::tmrAutoSave_Timer() {}

// Writes the autosave file.
void EntryScreens::autosave() {}

// Preferences > Autosave.
void EntryScreens::mnuautosave_Click() {}

// The recovery offer when the autosave file exists.
void EntryScreens::Recover() {}

// File > Save Incomplete Subject.
void EntryScreens::mnuSave_Click() {}

// Options > Read Old Data.
void EntryScreens::mnuOld_Click() {}

// Options > Unfinished Business.
void EntryScreens::mnuUnfinished_Click() {}

// "Browse" of the Read Old Data and Unfinished Business screens.
void EntryScreens::cmdBrowse_Click() {}

// Opens the subject file named by WorkPath in the grid.
void EntryScreens::OldProcedure() {}

}  // namespace velk
