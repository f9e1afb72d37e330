// The work screens of every subsystem, created with the main window. Each screen
// connects its own menu items and registers the commands it offers to other screens.
#include "app/MainWindow.h"
#include "masters/ui/CreateMasterScreen.h"
#include "means/ui/MeansScreen.h"
#include "project/ui/BackupScreen.h"
#include "project/ui/HelpViewer.h"
#include "project/ui/ParamScreen.h"

namespace velk {

void MainWindow::InstallScreens() {
    new ParamScreen(*this);
    InstallCreateMasterScreen(*this);
    new MeansScreen(*this, WorkArea());
    new BackupScreen(*this);
    new HelpViewer(*this);
}

}  // namespace velk
