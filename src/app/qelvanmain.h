#pragma once

#include "conversation.h"
#include "framepacer.h"
#include "panelstate.h"
#include "panelwidgets.h"
#include "pollstate.h"
#include "portchoice.h"
#include "setpoints.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QRadioButton;

namespace Qelvan {

class CommLog;
class MessagePrompter;
class SerialPort;
struct CommandPlan;

// The panel window. It owns the shared state, wires the link and control layers to the
// controls, and carries the actions the controls run.
class QelvanMain : public QWidget {
    Q_OBJECT
public:
    using PortLister = std::function<QStringList()>;

    // `extraPorts` are added to the ports `listPorts` finds (a virtual supply, say).
    // Tests pass a lister of their own: probing the machine's ports touches its console.
    QelvanMain(SerialPort &port, MessagePrompter &prompter, const QStringList &extraPorts = {},
               PortLister listPorts = DiscoverPorts, QWidget *parent = nullptr);
    ~QelvanMain() override;

    const PanelWidgets &widgets() const { return m_w; }
    PanelState &state() { return m_state; }
    Conversation &conversation() { return m_conversation; }
    CommLog &log() { return *m_log; }

    void ShowTransientMessage(const QString &text);
    void PortNotOpenMessage();
    // One tick of the message countdown; the timer runs it, tests call it directly.
    void MessageTick();

    // Selects an option button from code. Its click action runs when it was not selected.
    static void selectOption(QRadioButton *button);

signals:
    // The operator left through the exit button.
    void exitRequested();
    // The reading labels now show the newest readings of a read.
    void readingsShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startUp(const QStringList &extraPorts, const PortLister &listPorts);
    void wireControls();
    void wireConversation();

    // Port choice and the open/close toggle.
    void choosePort();
    void togglePort();
    struct ListSettings {
        QString baud, parity, dataBitsText, stopBits;
        qint16 dataBits;
        QString settingsText() const;
    };
    std::optional<ListSettings> readLists() const;
    QString openStatusText(const ListSettings &lists) const;
    void openPortWithBuffers(const ListSettings &lists);
    void reopenPort();
    void openPort(const ListSettings &lists);
    void closePortAndReset();
    void showStatus(const QString &text);
    void showPortState(bool open);
    void onConnectionLost();

    // Commands.
    bool sendPlan(const CommandPlan &plan);
    void setpointClicked(Setpoint which);
    void SetTrackingMode(qint16 mode);
    void SetActiveChannel(int channel);
    void ToggleOutput();
    void ClearProtectionAlarm();
    void ReadVersion();
    void ReadIdentity();
    void exitPanel();

    // Ratings.
    void markLimitsUnconfirmed();
    void keepLimitsWithinMode();
    void narrowVoltageLimits();
    void narrowCurrentLimits();
    // Runs a side's rating operation on `rating`; a run that fails shows nothing.
    void applyVoltageRating(const QString &rating);
    void applyCurrentRating(const QString &rating);

    void updateClock();
    void showRxCount(qint64 count);
    void showTxCount(qint64 count);
    // Puts each reading label's newest value on the label, then the received count. After a
    // read it runs at once, or at the frame's end in a flood (m_readingsPacer).
    void showReadings();

    SerialPort &m_port;
    MessagePrompter &m_prompter;
    PanelState m_state;
    PanelWidgets m_w;
    Conversation m_conversation;
    CommLog *m_log;
    // The newest reading of the read being parsed, by position; a burst of replies sets
    // each label once, with its last value.
    std::array<std::optional<QString>, OverCurrentLevel - MeasuredVoltage + 1> m_readings;
    // Counts the replies parsed since the readings last went up.
    FramePacer m_readingsPacer{this, &QelvanMain::showReadings};
    QTimer *m_messageTimer;
    // Each side's rating: the text its limits were last computed from. The list may hold
    // other text since, typed and not picked.
    QString m_voltageRating;
    QString m_currentRating;
    bool m_skipLabelRelease = false;
};

} // namespace Qelvan
