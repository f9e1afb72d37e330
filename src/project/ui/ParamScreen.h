#pragma once
#include <QFrame>
#include <QScrollArea>
#include <QHash>
#include <QString>
#include <array>

#include "app/Shell.h"
#include "project/WizardChecks.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;

namespace velk {

class FolderList;

// fraParam: the Create New Project wizard (eight step frames FraPrmScr_1..8 with the
// navigation row), View Parameters over the same frames, and the between-subject
// variables editor of step 5.
class ParamScreen : public QFrame, private WizardPort {
    Q_OBJECT
public:
    explicit ParamScreen(Shell& shell);
    ~ParamScreen() override;

    // Procedures other screens reach through the shell's commands.
    void ParamReset();
    void ParamCheck();
    void ParamVis();
    void givefocus();
    void VarEnter();
    // Cancel and the wizard reset; fromUser = the Cancel button was pressed.
    void WizardCancel(bool fromUser);

    // The folder that the folder list has open (opened by double-click); FileError 76
    // when it cannot be opened.
    QString DirPath() const { return dirOpen_; }
    void SetDirPath(const QString& path);
    // Entering step 2: the folder list opens on the primary folder already given, else the
    // user's data folder, home or the root, and the drive list on its volume.
    void OpenStep2Folders();

public slots:
    void mnuCreate_Click();
    void mnuView_Click();
    void cmdNext1_Click();
    void cmdBack1_Click();
    void cmdEntered1_Click();
    void cmdCancel1_Click();

    void optcatyes_Click();
    void optCatNo_Click();
    void optFalsemem_Click();
    void optFalseno_Click();
    void optMinyes_Click();
    void optMinno_Click();
    void optRateyes_Click();
    void optRateno_Click();
    void optMrkyes_Click();
    void optMrkno_Click();

    void cmdPath1_Click();
    void cmdPath2_Click();
    void drvPath1_Change();
    void txtPath1_Change();
    void dirPath1_DblClick(const QModelIndex& index);

    void cmdAddVar_Click();
    void cmdReview_Click();
    void lblVarName_Click();
    void lblVarLevel_Click(int k);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // WizardPort
    std::string BoxText(WizBox box) override;
    void SetBoxText(WizBox box, const std::string& text) override;
    void FocusBox(WizBox box) override;
    void Tell(const std::string& text, MsgIcon icon) override;
    Reply Ask(const std::string& text, MsgIcon icon, bool defaultNo) override;
    bool CategorizedNo() override;
    bool FalseMemoryYes() override;
    void ResetRatingAnswer() override;
    void ShowLureNotes(bool shown) override;
    bool RatingTicked(int test) override;
    void HighlightVarLabel(int k) override;
    void SetVarPrompt(const std::string& text) override;

    void Build();
    void BuildNavigation();
    void Connect();
    // Each step builds its frame, shows a project's values for View Parameters (ParamVis)
    // and moves the focus when it comes up (givefocus); its handlers sit beside them.
    void BuildStep1();
    void ShowStep1();
    void FocusStep1();
    void BuildStep2();
    void ShowStep2();
    void FocusStep2();
    void BuildStep3();
    void ShowStep3();
    void FocusStep3();
    void BuildStep4();
    void ShowStep4();
    void FocusStep4();
    void BuildStep5();
    void ShowStep5();
    void FocusStep5();
    void BuildStep6();
    void ShowStep6();
    void FocusStep6();
    void BuildStep7();
    void ShowStep7();
    void FocusStep7();
    void BuildStep8();
    void ShowStep8();
    void FocusStep8();

    // Next >> proper; true when the step was accepted.
    bool NextStep();
    void LeaveView();
    void UndoViewLayout();
    void RestoreSavedStep();
    void ResetNavigation();
    void ShowStep(int step);
    void SetCounter();
    // The menus as they were before View Parameters, or TurnOnMnu.
    void MenusBack();

    // Key-down handlers of the text boxes.
    void txtExp_KeyDown(int key);
    void txtTests_KeyDown(int key);
    void txtItemmax_KeyDown(int key);
    void txtCategories_KeyDown(int key);
    void txtMinMax_KeyDown(int key);
    void txtRatemax_KeyDown(int key);
    void txtPath2_KeyDown(int key);
    void txtAbbr_KeyDown(int key);
    void txtVariable_KeyDown(int key);

    void Highlight(QLabel* label, bool on);
    QLabel* Selected();  // the label VarEditIndex points at
    void ClearLevelHighlights();
    void LayOutLevels();
    QLineEdit* Box(WizBox box) const;
    QWidget* Find(const char* name) const;
    AppState& S() { return shell_.State(); }
    ParamEditState& E() { return shell_.State().paramEdit; }
    I16& Step() { return shell_.State().entry.WizardStep; }

    Shell& shell_;
    QString dirOpen_;
    QHash<QObject*, int> helpTopics_;  // right-click help topic of each control

    // Navigation row.
    QLabel* lblParam = nullptr;
    QLabel* lblStep = nullptr;
    QLabel* lblCounter = nullptr;
    QPushButton* cmdBack1 = nullptr;
    QPushButton* cmdNext1 = nullptr;
    QPushButton* cmdEntered1 = nullptr;
    QPushButton* cmdCancel1 = nullptr;
    std::array<QFrame*, 9> FraPrmScr{};  // 1..8

    // Step 1.
    QLineEdit* txtExp = nullptr;
    // Step 2.
    QComboBox* drvPath1 = nullptr;
    FolderList* dirPath1 = nullptr;
    QLineEdit* txtPath1 = nullptr;
    QLineEdit* txtPath2 = nullptr;
    QPushButton* cmdPath1 = nullptr;
    QPushButton* cmdPath2 = nullptr;
    // Step 3.
    QLineEdit* txtTests = nullptr;
    QLineEdit* txtItemmax = nullptr;
    QLabel* lblIncluded = nullptr;
    // Step 4.
    QFrame* sspCat = nullptr;
    QRadioButton* optcatyes = nullptr;
    QRadioButton* optCatNo = nullptr;
    QLabel* lblCat2 = nullptr;
    QLineEdit* txtCategories = nullptr;
    QLabel* lblCat3 = nullptr;
    QFrame* sspFalse = nullptr;
    QRadioButton* optFalsemem = nullptr;
    QRadioButton* optFalseno = nullptr;
    QLabel* lblNote = nullptr;
    // Step 5.
    QFrame* sspMark = nullptr;
    QRadioButton* optMrkyes = nullptr;
    QRadioButton* optMrkno = nullptr;
    QLabel* lblVar1 = nullptr;
    QLineEdit* txtVariable = nullptr;
    QLabel* lblVarName = nullptr;
    std::array<QLabel*, 11> lblVarLevel{};  // 1..10
    QScrollArea* scrVarLevels = nullptr;  // the levels of long names, in one column
    QLabel* lblInstrVar = nullptr;
    QPushButton* cmdAddVar = nullptr;
    QPushButton* cmdReview = nullptr;
    // Step 6.
    QRadioButton* optMinyes = nullptr;
    QRadioButton* optMinno = nullptr;
    QLabel* lblMin2 = nullptr;
    QLineEdit* txtMinMax = nullptr;
    // Step 7.
    QRadioButton* optRateyes = nullptr;
    QRadioButton* optRateno = nullptr;
    QLabel* lblRatemax = nullptr;
    QLineEdit* txtRatemax = nullptr;
    QLabel* lblrating4 = nullptr;
    std::array<QCheckBox*, 16> chkRating{};  // 1..15
    // Step 8.
    QLineEdit* txtAbbr = nullptr;
};

}  // namespace velk
