#pragma once
// EntryDriver: the subject screens of the main window driven as a user would, on the shell
// fixture (scripted dialogs, temporary Param and data folders).
//
//   EntryDriver d;
//   d.OpenStudy();                       // "Recall Study": 2 tests of 5 items, minutes, test 2 rated
//   d.StartSubject("S1", {2});           // Enter Subjects: the id, then one level per variable
//   d.Recall(3, 1); d.Recall(1, 2);      // item and minute (and rating) typed into the entry box
//   d.Click("cmdDone");                  // next test
#include <algorithm>
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <initializer_list>

#include "app/Grid.h"
#include "entry/ui/EntryScreens.h"
#include "support/ShellFixture.h"

namespace velk {

struct StudyOptions {
    QString title = QStringLiteral("Recall Study");
    QString abbr = QStringLiteral("RS");
    bool backup = true;
    bool variable = true;  // one variable "Group" of the levels "Young" and "Old"
    QString versionTag = QStringLiteral("VB Version");
};

class EntryDriver {
public:
    ShellFixture f;
    ScriptedDialogs& dlg = f.dlg;
    QString primary, backup;

    AppState& S() { return f.State(); }

    QAction* Menu(const char* name) { return f.Menu(QString::fromLatin1(name)); }
    bool Shown(const QString& name) { return !f.Require(name)->isHidden(); }
    void Click(const QString& name) { f.Require<QAbstractButton>(name)->click(); }
    void TypeEnter(const QString& box, const QString& text) {
        QLineEdit* e = f.Require<QLineEdit>(box);
        e->clear();
        // Keys reach only printable Latin-1; other characters come as a paste would bring them.
        const bool keys = std::all_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() >= 0xA0) && c.unicode() <= 0xFF;
        });
        if (keys) QTest::keyClicks(e, text);
        else e->insert(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    EntryScreens* Screens() {
        auto* s = f.win->findChild<EntryScreens*>();
        if (!s) qFatal("no subject screens");
        return s;
    }
    Grid* Input() { return f.Require<Grid>(QStringLiteral("grdInput")); }
    QString Cell(int row, int col) { return Input()->TextMatrix(row, col); }

    // Two tests of five items, minutes 1..4, ratings 1..5 on test 2; the data folders under
    // the fixture's root ("Data/<title>", "Backup/<title>", each with its "Sdata").
    QString WriteStudy(const StudyOptions& o = {}) {
        primary = f.root.filePath(QStringLiteral("Data/") + o.title);
        backup = o.backup ? f.root.filePath(QStringLiteral("Backup/") + o.title) : QStringLiteral("(none)");
        QDir().mkpath(primary + QStringLiteral("/Sdata"));
        if (o.backup) QDir().mkpath(backup + QStringLiteral("/Sdata"));
        auto q = [](const QString& t) { return QStringLiteral("\"") + t + QStringLiteral("\""); };
        QString text = QStringLiteral("2,5,0,0,0,1,4,,,1,5,,%1,").arg(o.variable ? 1 : 0) + q(o.abbr) + "," +
                       q(primary) + "," + q(backup) + "," + q(o.title + QStringLiteral(".prm")) + ",0,," +
                       q(o.versionTag) + "\r\n";
        if (o.variable) text += QStringLiteral("2\r\n\"Group\"\r\n\"Young\"\r\n\"Old\"\r\n");
        text += QStringLiteral("\"N\"\r\n\"Y\"\r\n");
        const QString path = f.param + QStringLiteral("/") + o.title + QStringLiteral(".prm");
        ShellFixture::WriteFile(path, text.toUtf8());
        return path;
    }

    // Writes the study and opens it; minutes are typed after each item from then on.
    void OpenStudy(const StudyOptions& o = {}) {
        const QString prm = WriteStudy(o);
        if (!f.OpenProject(prm)) qFatal("the study did not open");
        if (S().entry.SkipMinutes == 1) Menu("mnuSkip")->trigger();
    }

    // Enter Subjects: the id, then the levels, each with Enter; the grid opens.
    void StartSubject(const QString& id, std::initializer_list<int> levels = {2}) {
        Menu("mnuEnter")->trigger();
        TypeEnter(QStringLiteral("txtSub"), id);
        for (int level : levels) TypeEnter(QStringLiteral("txtInfo"), QString::number(level));
    }

    // One recall typed into the entry box: item, minute and, in a rated test, the rating.
    void Recall(int item, int minute, int rating = 0) {
        TypeEnter(QStringLiteral("txtInput"), QString::number(item));
        TypeEnter(QStringLiteral("txtInput"), QString::number(minute));
        if (rating > 0) TypeEnter(QStringLiteral("txtInput"), QString::number(rating));
    }

    // The protocol of the worked subject: test 1 items 3 (minute 1) and 1 (minute 2); test 2
    // items 2 (minute 1, rating 4) and 5 (minute 3, rating 1).
    void TypeWorkedProtocol() {
        Recall(3, 1);
        Recall(1, 2);
        Click(QStringLiteral("cmdDone"));
        Recall(2, 1, 4);
        Recall(5, 3, 1);
    }

    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The subject file of the worked protocol for subject id at level.
inline QByteArray WorkedSubjectFile(const QString& id, int level = 2) {
    return (QStringLiteral("\"Subject#\",\"") + id +
            QStringLiteral("\",\"n, Item #(recall order), Min(recall order), Rating(recall order)\",\"*\"\r\n"
                           "\"Group\",%1\r\n")
                .arg(level) +
            QStringLiteral("1,3,1,0\r\n2,1,2,0\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n"
                           "1,2,1,4\r\n2,5,3,1\r\n3,0,0,0\r\n4,0,0,0\r\n5,0,0,0\r\n"))
        .toUtf8();
}

}  // namespace velk
