#pragma once

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QAbstractButton;
class QPushButton;
class QString;
class QRadioButton;
class QWidget;

namespace Qelvan {

// Every control of the panel with its initial caption, state, font, colour and place.
struct PanelWidgets {
    // Port frame
    QGroupBox *Frame1;
    QComboBox *CboCom, *CboBaudrate, *CboParitybit, *CboDatabit, *CboStopbit;
    QLabel *ImgSwitchOff, *ImgSwitchOn;
    QPushButton *CmdSwitch, *SeekCmd;

    // Top row
    QPushButton *ClrAlarmAmd, *OutPutButton, *Command1, *EndCmd;
    QGroupBox *Veries, *FrameVersion;
    QLabel *LabSeries, *LabVersion;
    QGroupBox *Frame9, *FrameIII;
    QRadioButton *SERcmd, *INDcmd, *PARcmd, *OP1, *Op2;

    // Settings
    QGroupBox *Frame8;
    QComboBox *PowerTypeCombVol, *PowerTypeCombCur;
    QLabel *VOLSetLab, *OVPSetLab, *CURSetLab, *OCPSetLab;
    QPushButton *VOLSetCmd, *OVPSetCmd, *CURSetCmd, *OCPSetCmd;
    QLineEdit *CVSetText, *OVPSetText, *CCSetText, *OCPSetText;

    // Readings
    QGroupBox *Frame2;
    QLabel *ReadVolLab, *ReadCurrentLab, *CVLab, *CCLab, *OVPLab, *OCPLab;

    // Log, message line and status row
    QPlainTextEdit *TxtReceive;
    QLabel *msgLab;
    QLineEdit *TxtStatus, *TxtRXCount, *TxtTXCount;
    QPushButton *CmdClearCounter;
    QLabel *LblNewDate, *LblNowTime;
};

// Builds the controls as children of `window` and gives the window its caption, icon, font
// and size.
PanelWidgets buildPanelWidgets(QWidget *window);

// Puts the panel's own text into a setpoint entry, all of it: the typing limit holds the
// operator's keys only.
void setEntryText(QLineEdit *entry, const QString &text);

} // namespace Qelvan
