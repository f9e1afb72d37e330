#pragma once
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/Shell.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;

namespace velk {

class Grid;
struct MeanPanes;

// Examine Means: the frame fraExamine with the two panes of a loaded master and the
// "Which Means?" frame fraWhich. Offers the commands "mnuExamine_Click" and "LoadTheBigOne".
class MeansScreen : public QObject {
    Q_OBJECT
public:
    MeansScreen(Shell& shell, QWidget* workArea);

public slots:
    void mnuExamine_Click();
    void cmdDiffMast_Click();
    void cmdReLoad_Click();
    void cmdCancelMeans_Click();
    void cmdAverageOver_Click();
    void cmdUncheckAll_Click();
    void cmdCalculate_Click();
    void cmdCancel6_Click();
    void vsbNewBar_Change();
    void grdIV_TopRowChange();
    void grdDV_TopRowChange();
    // Reads the master named by txtMasterDest into MasterTable, sized from SubjectCount and
    // ColumnCount of MasterBuild. Failures reach the caller.
    void LoadTheBigOne();

private:
    enum class Step { Done, ChooseAgain, Ended };
    // Runs a step under the error dialog: Retry runs it again; a file read past its end
    // sends the user back to the file dialog; Cancel ends the command.
    Step Attempt(const std::function<void()>& step);
    Step OpenMaster(const std::string& path);
    void EndCommand();
    void ProjectChanged();
    // The load itself; text, when given, is the file's content already read.
    void LoadInto(LoadedMaster& into, std::optional<std::string> text = std::nullopt);
    void SetMeanPanes();
    void ShowPanes(const MeanPanes& panes);
    void ShowScrollBar(int maximum, int pageStep, bool setValue);
    int LastTopRow() const;
    QString MasterDest() const;
    void SetMasterDest(const QString& path);
    int TextWidthTwips(const QString& text) const;
    void HideWhich();
    void LayOutWhich(int numVars);
    void FitIdPane(int lastTicked);

    Shell& shell_;
    bool running_ = false;
    QString masterDest_;  // when no destination box exists
    int laidIvWidth_ = 975, laidDvLeft_ = 1395;  // the per-subject layout of the panes

    QFrame* fraExamine = nullptr;
    QLabel* lblExamine = nullptr;
    QLabel* lblExamine1 = nullptr;
    QLabel* lblExamine2 = nullptr;
    QLabel* lblProjectName_3 = nullptr;
    Grid* grdIV = nullptr;
    Grid* grdDV = nullptr;
    QScrollBar* vsbNewBar = nullptr;
    QPushButton* cmdDiffMast = nullptr;
    QPushButton* cmdReLoad = nullptr;
    QPushButton* cmdAverageOver = nullptr;
    QPushButton* cmdCancelMeans = nullptr;

    QFrame* fraWhich = nullptr;
    QLabel* lblAvgOver = nullptr;
    std::array<QCheckBox*, 11> chkWhich{};  // 1..10
    QPushButton* cmdCalculate = nullptr;
    QPushButton* cmdUncheckAll = nullptr;
    QPushButton* cmdCancel6 = nullptr;
};

}  // namespace velk
