// Every drive list (Param folder dialog, New Project, Create Master(s), Create New Backup) offers
// the mounted volumes that are folders, "/" first. Containers bind-mount files on files
// (/etc/hosts, /etc/hostname, /etc/resolv.conf): choosing one would only fail with "Path not
// found". The CTest test ui_drive_lists_with_file_mounts runs this file in a mount namespace where
// a file is mounted on a file, named by VELK_FILE_MOUNT.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QtTest>

#include "app/Platform.h"
#include "support/ShellFixture.h"

using namespace velk;

namespace {

QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

bool Mounted(const QString& path) {
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (QDir::cleanPath(v.rootPath()) == path) return true;
    return false;
}

}  // namespace

class DriveListsTest : public QObject {
    Q_OBJECT
private slots:
    void everyDriveListOffersTheFolderVolumes() {
        // First run: the Param folder dialog is up beside the window's screens.
        ShellOptions first;
        first.registerParam = false;
        ShellFixture f(first);
        QVERIFY(f.win->ParamLoc());
        const QStringList volumes = VolumeFolders();
        QCOMPARE(volumes.value(0), QString("/"));
        QCOMPARE(volumes.count("/"), 1);
        for (const QString& v : volumes) QVERIFY2(QFileInfo(v).isDir(), qPrintable(v + " is no folder"));
        // Every mounted folder is there.
        for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
            const QString root = QDir::cleanPath(v.rootPath());
            if (v.isValid() && v.isReady() && QFileInfo(root).isDir())
                QVERIFY2(volumes.contains(root), qPrintable(root + " is not offered"));
        }

        QStringList names;
        for (const QComboBox* list : f.win->findChildren<QComboBox*>()) {
            if (!list->objectName().startsWith("drv")) continue;
            names << list->objectName();
            QCOMPARE(Items(list), volumes);
        }
        names.sort();
        QCOMPARE(names, (QStringList{"drvMasterDest", "drvParamPath", "drvParamPath", "drvPath1"}));
    }

    // The drive shown for a folder is the longest volume holding it, whole names only; "/" when
    // none does, as in a chroot, whose "/" is no mount point and so no volume of its own.
    void theDriveOfAFolderIsTheLongestVolumeHoldingIt() {
        const struct {
            QStringList volumes;
            const char* path;
            const char* drive;
        } cases[] = {
            {{"/"}, "/home/ann", "/"},
            {{"/", "/dev", "/proc"}, "/home/ann", "/"},  // a chroot with /dev and /proc mounted
            {{"/", "/home"}, "/home/ann/data", "/home"},
            {{"/", "/home"}, "/home", "/home"},
            {{"/", "/home"}, "/homework/ann", "/"},
            {{"/", "/home", "/home/ann"}, "/home/ann/x", "/home/ann"},
            {{"/", "/home/ann", "/home"}, "/home/ann/", "/home/ann"},
            {{"/", "/media/usb"}, "/", "/"},
        };
        for (const auto& c : cases)
            QCOMPARE(VolumeFolderAmong(c.volumes, QString::fromUtf8(c.path)), QString::fromUtf8(c.drive));
        // Here, for a folder that is not there yet: the volume of the nearest folder above it.
        QCOMPARE(VolumeFolderOf(QDir::tempPath() + "/velk-no-such-folder/below"), VolumeFolderOf(QDir::tempPath()));
        QVERIFY(VolumeFolders().contains(VolumeFolderOf(QDir::tempPath())));
    }

    void aFileMountedOnAFileIsNoDrive() {
        const QString file = qEnvironmentVariable("VELK_FILE_MOUNT");
        if (file.isEmpty())
            QSKIP("no file mounted on a file here: ui_drive_lists_with_file_mounts mounts one (as root)");
        QVERIFY2(Mounted(file), qPrintable(file + " is not among the mounted volumes"));
        QVERIFY(QFileInfo(file).isFile());
        QVERIFY(!VolumeFolders().contains(file));
    }
};

QTEST_MAIN(DriveListsTest)
#include "drive_lists_test.moc"
