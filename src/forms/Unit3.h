// The settings window: its controls are the live capture, timer and destination settings
// that the shot pipeline, the timed shots and the settings file read.
#pragma once

#include "shot_clock.h"
#include "shot_timer.h"
#include "platform/screen_source.h"
#include "ui/spin_edit.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <string>

class TButtonPanel;
class TIniFile;
class QWidget;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    // The settings file is read from `settingsFolder` (the running program's folder unless
    // given).
    explicit TForm3(std::string settingsFolder = {}, QWidget* parent = nullptr);
    ~TForm3() override;

    // The modal display, which the area pick hides the window in for a while without ending it.
    int exec() override;

    // Handlers.
    void FormCreate();
    void Panel6Click();
    void Button4Click();
    void Button3Click();
    void Button2Click(QObject* sender);
    // The area pick behind Button2Click, for `sender` (this window's button, or the main
    // window for a shot in the pick-at-each-shot mode). `afterPick` runs once the pick is
    // over: true when an area was marked, false when the screen could not be read. It does
    // not run when the program was closed during the pick.
    void PickArea(QObject* sender, std::function<void(bool picked)> afterPick);
    void CTimerClick();
    void ChorainicialClick();
    void ChorafinalClick();
    void initwinClick();
    void TIMERSHOTTimer();

    // Controls (the live settings).
    QWidget* Panel6 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Panel1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QPushButton* Button2 = nullptr;
    QCheckBox* incluimouse = nullptr;
    QCheckBox* CTimer = nullptr;
    QCheckBox* Chorainicial = nullptr;
    TSpinEdit* HIH = nullptr;
    QLabel* Label10 = nullptr;
    TSpinEdit* HIM = nullptr;
    QCheckBox* Chorafinal = nullptr;
    TSpinEdit* HFH = nullptr;
    QLabel* Label11 = nullptr;
    TSpinEdit* HFM = nullptr;
    QLabel* Label12 = nullptr;
    TSpinEdit* tempo = nullptr;
    QLabel* Label13 = nullptr;
    QCheckBox* initwin = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    // The hidden Internet group: only Edit6's text is kept (by the settings file).
    QLabel* Label2 = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EditIP = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QPushButton* Button1 = nullptr;
    TTimer* TIMERSHOT = nullptr;

    // True while an area pick is open; a shot asked for meanwhile is dropped.
    bool PickOpen = false;
    // The clock that timed shots go by: the local clock unless a test sets another.
    void SetClock(IClock& clock) { clock_ = &clock; }

    // The settings file's Config and Timer sections.
    void ReadSettings(const TIniFile& file);
    void WriteSettings(TIniFile& file) const;

private:
    void BuildControls();
    void ConnectHandlers();
    void ShowAgainAfterShot();
    struct PickStart;
    bool RunPick(PictureResult result);
    void EndPick(const PickStart& start);

    std::string settingsFolder_;
    TLocalClock localClock_;
    IClock* clock_ = &localClock_;
};

extern TForm3* Form3;
