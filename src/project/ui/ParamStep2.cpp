// Step 2 of the wizard: the primary and backup data directories.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/FolderList.h"
#include "app/Folders.h"
#include "app/Platform.h"
#include "app/Widgets.h"
#include "common/FileError.h"
#include "project/ui/ParamParts.h"
#include "project/ui/ParamScreen.h"

namespace velk {

using namespace wizard;

void ParamScreen::BuildStep2() {
    QFrame* f = FraPrmScr[2];
    MakeHeading(f, "lblSave", QStringLiteral("Where to save the data."), 240, 120, 5655, 495);
    MakeLabel(f, "lblSave1",
              QStringLiteral("You must set a primary location to save the data. It is recommended that you also "
                             "save the data to a backup location."),
              240, 600, 5655, 555);
    drvPath1 = Make<QComboBox>(f, "drvPath1");
    PlaceTwips(drvPath1, 240, 1200, 2655, 315);
    // The drive list is filled before its change signal is connected below, so setting its first
    // entry does not open a folder.
    drvPath1->addItems(VolumeFolders());

    dirPath1 = Make<FolderList>(f, "dirPath1");
    PlaceTwips(dirPath1, 240, 1560, 2655, 1935);

    MakeLabel(f, "lblSave2", QStringLiteral("Primary:"), 3120, 1200, 1335, 255);
    txtPath1 = MakeBox(f, "txtPath1", 3120, 1470, 2775, 315);
    // "(none)" stands in the box until a path is copied, and OpenStep2Folders skips it as a folder
    // to open.
    txtPath1->setText(QStringLiteral("(none)"));
    cmdPath1 = MakeButton(f, "cmdPath1", QStringLiteral("Copy Path"), 3120, 1830, 1335, 375);
    MakeLabel(f, "lblSave3", QStringLiteral("Backup:"), 3120, 2400, 1335, 255);
    txtPath2 = MakeBox(f, "txtPath2", 3120, 2670, 2775, 315);
    txtPath2->setText(QStringLiteral("(none)"));
    cmdPath2 = MakeButton(f, "cmdPath2", QStringLiteral("Copy Path"), 3120, 3030, 1335, 375);
    // The backup box and its button stay disabled until the primary box text changes; the setText
    // above runs before that signal is connected, so it does not enable them.
    txtPath2->setEnabled(false);
    cmdPath2->setEnabled(false);
    connect(cmdPath1, &QPushButton::clicked, this, &ParamScreen::cmdPath1_Click);
    connect(cmdPath2, &QPushButton::clicked, this, &ParamScreen::cmdPath2_Click);
    connect(drvPath1, &QComboBox::currentIndexChanged, this, &ParamScreen::drvPath1_Change);
    connect(txtPath1, &QLineEdit::textChanged, this, &ParamScreen::txtPath1_Change);
    connect(dirPath1, &QTreeView::doubleClicked, this, &ParamScreen::dirPath1_DblClick);
}

void ParamScreen::ShowStep2() {
    const ProjectParams& p = S().params;
    txtPath1->setText(Q(p.PrimaryPath));
    txtPath2->setText(Q(p.BackupPath));
}

void ParamScreen::FocusStep2() {
    const bool move = E().ViewMode == 0;
    if (move) TryFocus(drvPath1);
}

void ParamScreen::SetDirPath(const QString& path) {
    // An empty path throws PathNotFound. dirOpen_ takes the path the list reports after opening,
    // not the path passed in.
    if (path.isEmpty()) throw FileError::PathNotFound(S8(path));
    dirPath1->SetPath(path);
    dirOpen_ = dirPath1->Path();
}

void ParamScreen::OpenStep2Folders() {
    // A folder the user can find at once: the primary folder already chosen, else the user's
    // data folder (where the example project keeps its data), else home, else the root.
    const QString primary = txtPath1->text().trimmed();
    // The candidates are tried in order and the first that opens wins. A primary of "(none)" or
    // empty falls through to the data folder, then home, then "/".
    for (const QString& folder : {primary, UserDataFolder(), QDir::homePath(), QStringLiteral("/")}) {
        if (folder.isEmpty() || folder == QLatin1String("(none)")) continue;
        try {
            SetDirPath(folder);
        } catch (const FileError&) {
            continue;
        }
        // The volume of that folder, without moving the list to its root.
        QSignalBlocker block(drvPath1);
        const int i = drvPath1->findText(VolumeFolderOf(dirOpen_));
        // findText gives -1 when no entry matches, and the first entry is chosen then.
        drvPath1->setCurrentIndex(i < 0 ? 0 : i);
        return;
    }
}

void ParamScreen::dirPath1_DblClick(const QModelIndex& index) {
    // A double-click that hits no row gives an invalid index and is ignored.
    if (!index.isValid()) return;
    try {
        SetDirPath(dirPath1->PathOf(index));
    } catch (const FileError& err) {
        // The failure goes to the shell's trap and does not leave the slot; the list stays on the
        // folder it had.
        shell_.Trap(err);
    }
}

void ParamScreen::drvPath1_Change() {
    // TryStep runs the open and gives true when it went through. On false, Proceed is set back to
    // 1 and the list falls back to "/".
    if (shell_.TryStep([&] { SetDirPath(drvPath1->currentText()); })) return;
    // Cancel: back to the root of the file system.
    S().shell.Proceed = 1;
    try {
        SetDirPath(QStringLiteral("/"));
    } catch (const FileError&) {
    }
    drvPath1->setCurrentIndex(0);
}

void ParamScreen::cmdPath1_Click() {
    // The open folder is copied, not the highlighted row. Setting the box text fires
    // txtPath1_Change, which enables the backup controls.
    S().params.PrimaryPath = S8(dirOpen_);
    txtPath1->setText(dirOpen_);
}

void ParamScreen::cmdPath2_Click() {
    S().params.BackupPath = S8(dirOpen_);
    txtPath2->setText(dirOpen_);
}

void ParamScreen::txtPath1_Change() {
    // Any change to the primary text enables the backup box, even a change that leaves it empty.
    txtPath2->setEnabled(true);
    cmdPath2->setEnabled(true);
}

void ParamScreen::txtPath2_KeyDown(int key) {
    // Enter in the backup box does the same as pressing Next >>.
    if (IsEnter(key)) cmdNext1_Click();
}

}  // namespace velk
