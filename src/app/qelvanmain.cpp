/*
 * Turns the operator's clicks, picks and double clicks into commands for a power supply on a
 * serial port, and the supply's parsed replies into captions, readings and log lines. The
 * constructor builds the controls, connects them and the conversation's signals, then fills the
 * lists. Commands go through sendPlan, which refuses while the port is closed and tells the parser
 * what was sent; answers come back later as parser signals. The conversation, the rating
 * calculations and the message countdown share m_state, so its mode and limits must be up to date
 * before a setpoint is checked. A rating has to be applied before the setpoint buttons work.
 */
#include "qelvanmain.h"

#include "commands.h"
#include "commlog.h"
#include "constants.h"
#include "messagebox.h"
#include "numbertext.h"
#include "portchoice.h"
#include "ratings.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>

namespace Qelvan {

namespace {

const QString ClosedStatusText = QStringLiteral("STATUS：COM Port Cloced");
// The caption only reports the port's state: togglePort decides by asking the port itself, unlike
// the output button, whose caption chooses the command.
const QString OpenCaption = QStringLiteral("打开串口");
const QString CloseCaption = QStringLiteral("关闭串口");

} // namespace

// Members are initialised in the order the class declares them, whatever the order written here:
// m_log takes its text box from m_w, so m_w has to be declared first.
QelvanMain::QelvanMain(SerialPort &port, MessagePrompter &prompter, const QStringList &extraPorts,
                       PortLister listPorts, QWidget *parent)
    : QWidget(parent)
    , m_port(port)
    , m_prompter(prompter)
    , m_w(buildPanelWidgets(this))
    , m_conversation(port, m_state, this)
    , m_log(new CommLog(m_w.TxtReceive, this))
    , m_messageTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("QelvanMain"));
    m_port.setObjectName(QStringLiteral("MSComm"));

    m_messageTimer->setObjectName(QStringLiteral("TmrAutoSend"));
    m_messageTimer->setInterval(MessageTickInterval);
    connect(m_messageTimer, &QTimer::timeout, this, &QelvanMain::MessageTick);
    // Runs for as long as the panel does. A tick with no message pending returns at once, so
    // showing a message never has to start the timer.
    m_messageTimer->start();

    wireControls();
    wireConversation();
    // The lists are filled with the wiring already in place, yet this applies no rating and
    // chooses no port: the rating lists are connected through activated, which Qt emits for the
    // operator's picks and not for changes from code, and the port list is filled with its signals
    // blocked.
    startUp(extraPorts, listPorts);
}

QelvanMain::~QelvanMain() {
    // QWidget's destructor closes a window still shown. The focus then leaves the list the
    // operator was typing into, and the list reports a pick to this part, already gone:
    // nothing of the controls may reach it any more.
    for (QWidget *control : findChildren<QWidget *>())
        control->disconnect(this);
}

void QelvanMain::startUp(const QStringList &extraPorts, const PortLister &listPorts) {
    m_state.MsgDelayTime = 0;
    if (m_port.isOpen())
        m_port.close();
    // Filling an editable list chooses its first entry; the lists start with none chosen.
    m_w.PowerTypeCombVol->clear();
    m_w.PowerTypeCombVol->addItems(voltageRatingEntries());
    m_w.PowerTypeCombVol->setCurrentIndex(-1);
    m_w.PowerTypeCombCur->clear();
    m_w.PowerTypeCombCur->addItems(currentRatingEntries());
    m_w.PowerTypeCombCur->setCurrentIndex(-1);
    m_state.CVSetValueMin = 0;
    m_state.CCSetValueMin = 0;
    m_state.RxMsgStr.clear();

    // An empty lister is allowed and gives no discovered ports; the list then holds just the extra
    // ones.
    QStringList ports = listPorts ? listPorts() : QStringList();
    // Extra ports follow the discovered ones, and a name already in the list is not added twice:
    // found A and B with extras B and C give A, B, C.
    for (const QString &extra : extraPorts) {
        if (!ports.contains(extra))
            ports << extra;
    }
    {
        // Discovery fills the list without choosing a port.
        const QSignalBlocker blocker(m_w.CboCom);
        m_w.CboCom->clear();
        m_w.CboCom->addItems(ports);
        m_w.CboCom->setCurrentIndex(-1);
        m_w.CboCom->clearEditText();
    }
}

void QelvanMain::wireControls() {
    connect(m_w.CboCom, &QComboBox::editTextChanged, this, &QelvanMain::choosePort);
    // Picking the entry already shown changes no text, so activated is needed as well. A pick that
    // does change the text runs choosePort twice, and the second run stores the same choice.
    connect(m_w.CboCom, &QComboBox::activated, this, &QelvanMain::choosePort);
    connect(m_w.CmdSwitch, &QPushButton::clicked, this, &QelvanMain::togglePort);
    connect(m_w.SeekCmd, &QPushButton::clicked, &m_conversation, &Conversation::TogglePolling);
    connect(&m_port, &SerialPort::connectionLost, this, &QelvanMain::onConnectionLost);

    connect(m_w.PowerTypeCombVol, &QComboBox::activated, this,
            [this] { applyVoltageRating(m_w.PowerTypeCombVol->currentText()); });
    connect(m_w.PowerTypeCombCur, &QComboBox::activated, this,
            [this] { applyCurrentRating(m_w.PowerTypeCombCur->currentText()); });

    connect(m_w.VOLSetCmd, &QPushButton::clicked, this,
            [this] { setpointClicked(Setpoint::Voltage); });
    connect(m_w.CURSetCmd, &QPushButton::clicked, this,
            [this] { setpointClicked(Setpoint::Current); });
    connect(m_w.OVPSetCmd, &QPushButton::clicked, this,
            [this] { setpointClicked(Setpoint::OverVoltage); });
    connect(m_w.OCPSetCmd, &QPushButton::clicked, this,
            [this] { setpointClicked(Setpoint::OverCurrent); });

    // An option button's action runs whenever it becomes selected, by a click or from code.
    const auto onSelected = [this](QRadioButton *button, auto action) {
        // Moving the selection makes two buttons report toggled, the old one with false and the
        // new one with true. Acting on true alone sends one command for each change.
        connect(button, &QRadioButton::toggled, this, [action](bool on) {
            if (on)
                action();
        });
    };
    // The numbers are the tracking modes: 0 independent, 1 parallel, 2 series. The button array in
    // wireConversation is indexed by the same numbers, so the two must change together.
    // Independent is already selected when the controls are built, before this connection, so
    // start-up sends nothing.
    onSelected(m_w.INDcmd, [this] { SetTrackingMode(0); });
    onSelected(m_w.PARcmd, [this] { SetTrackingMode(1); });
    onSelected(m_w.SERcmd, [this] { SetTrackingMode(2); });
    onSelected(m_w.OP1, [this] { SetActiveChannel(1); });
    onSelected(m_w.Op2, [this] { SetActiveChannel(2); });

    connect(m_w.OutPutButton, &QPushButton::clicked, this, &QelvanMain::ToggleOutput);
    connect(m_w.ClrAlarmAmd, &QPushButton::clicked, this, &QelvanMain::ClearProtectionAlarm);
    connect(m_w.Command1, &QPushButton::clicked, m_log, &CommLog::ClearLog);
    connect(m_w.EndCmd, &QPushButton::clicked, this, &QelvanMain::exitPanel);
    connect(m_w.CmdClearCounter, &QPushButton::clicked, &m_conversation,
            &Conversation::resetCounters);

    // Group boxes and plain labels have no double-click signal, so their mouse events are caught
    // in eventFilter.
    for (QWidget *w :
         {static_cast<QWidget *>(m_w.Veries), static_cast<QWidget *>(m_w.LabSeries),
          static_cast<QWidget *>(m_w.FrameVersion), static_cast<QWidget *>(m_w.LabVersion)})
        w->installEventFilter(this);
}

void QelvanMain::wireConversation() {
    ReplyParser &parser = m_conversation.parser();
    connect(&parser, &ReplyParser::logReceived, this, [this](const QString &text) {
        m_log->LogReceived(text);
        m_log->clearIfLonger(LogUndecodedLengthLimit);
    });
    connect(&parser, &ReplyParser::readingsReceived, this, [this](const ReadingRun &run) {
        // The log's own length is its only bound: emptied by the byte count, it would be
        // wiped at every reading for the rest of a long run.
        m_log->LogReadings(run, LogLengthLimit);
        // Guards the subtraction below: a state outside the reading positions would index past the
        // array. Such a run is logged but has no label to go to.
        if (isReadingPosition(run.state)) {
            // Just the newest text of each position is kept. It waits here until showReadings puts
            // it up, so a fast run of replies does not repaint the labels for each one.
            m_readings[std::size_t(run.state - MeasuredVoltage)] = run.text;
            m_readingsPacer.count(run.count);
        }
    });
    // This caption is also what ToggleOutput reads to choose its command, so a reported state
    // corrects the next click as well as the display.
    connect(&parser, &ReplyParser::outputStateShown, this,
            [this](bool on) { m_w.OutPutButton->setText(outputCaption(on)); });
    connect(&parser, &ReplyParser::trackingModeSelected, this, [this](qint16 mode) {
        QRadioButton *const buttons[] = {m_w.INDcmd, m_w.PARcmd, m_w.SERcmd};
        // A mode outside 0 to 2 has no button and leaves the selection as it is.
        if (mode >= 0 && mode <= 2)
            selectOption(buttons[mode]);
    });
    // A reply that changes the mode has selected its button first, which has narrowed the
    // limits to the sides' ratings: a list text that does not read then changes nothing.
    connect(&parser, &ReplyParser::ratingsRecomputeRequested, this, [this] {
        // The text now in the list is used, not the rating last applied, so a rating that was
        // typed rather than picked takes effect here.
        applyVoltageRating(m_w.PowerTypeCombVol->currentText());
        applyCurrentRating(m_w.PowerTypeCombCur->currentText());
    });
    // Any channel other than 2 selects the first one.
    connect(&parser, &ReplyParser::channelSelected, this,
            [this](int channel) { selectOption(channel == 2 ? m_w.Op2 : m_w.OP1); });
    connect(&parser, &ReplyParser::versionShown, m_w.LabVersion, &QLabel::setText);
    connect(&parser, &ReplyParser::identityShown, m_w.LabSeries, &QLabel::setText);
    // The count comes at the end of every read, and a reset of the counters.
    connect(&parser, &ReplyParser::rxCountChanged, this, [this] {
        // When the pacer refuses, the readings stay in m_readings and the next count signal tries
        // again with whatever is newest by then.
        if (m_readingsPacer.mayRunNow())
            showReadings();
    });

    connect(&m_conversation, &Conversation::txCountChanged, this, &QelvanMain::showTxCount);
    connect(&m_conversation, &Conversation::querySent, this, [this](const QString &query) {
        m_log->LogPoll(query);
        m_log->clearIfLonger(LogUndecodedLengthLimit);
    });
    connect(&m_conversation, &Conversation::clockDue, this, &QelvanMain::updateClock);
    connect(&m_conversation, &Conversation::pollingChanged, this, [this](bool on) {
        m_w.SeekCmd->setText(on ? QStringLiteral("停止巡检") : QStringLiteral("开始巡检"));
    });
}

// Checking a button clears the others in its frame and, through toggled, runs the same action as a
// click, command included. A button already checked is left alone, so a reply that repeats the
// present state sends nothing.
void QelvanMain::selectOption(QRadioButton *button) {
    if (!button->isChecked())
        button->setChecked(true);
}

// ---- message line -------------------------------------------------------------------

void QelvanMain::ShowTransientMessage(const QString &text) {
    m_w.msgLab->setText(text);
    // A new message replaces the old one and restarts the countdown. The timer is not restarted
    // with it, so the text stays between MessageTicks - 1 and MessageTicks intervals.
    m_state.MsgDelayTime = MessageTicks;
}

void QelvanMain::PortNotOpenMessage() {
    ShowTransientMessage(QStringLiteral("串口没有打开，请打开串口"));
}

void QelvanMain::MessageTick() {
    if (m_state.MsgDelayTime <= 0)
        return;
    --m_state.MsgDelayTime;
    // The line is cleared on the step from 1 to 0 and not again; later ticks return above.
    if (m_state.MsgDelayTime == 0)
        m_w.msgLab->setText(QString());
}

// ---- port choice and connection -----------------------------------------------------

void QelvanMain::choosePort() {
    // Stores the choice for the next opening; a port already open keeps its connection.
    const PortChoice choice = ChoosePort(m_w.CboCom->currentText());
    m_state.MyOpenPort = choice.number;
    m_state.MyOpenPortName = choice.deviceName;
}

// Joins the settings in the order baud, parity, data bits, stop bits: 9600, NONE, 8 and 1 give
// "9600,N,8,1", as readLists keeps just the first letter of the parity.
QString QelvanMain::ListSettings::settingsText() const {
    return baud + QLatin1Char(',') + parity + QLatin1Char(',') + QString::number(dataBits) +
           QLatin1Char(',') + stopBits;
}

// Gives nothing when the data bits or the stop bits do not read as a number. The baud rate is not
// checked here; a bad one is left for setSettings to report.
std::optional<QelvanMain::ListSettings> QelvanMain::readLists() const {
    ListSettings lists;
    lists.baud = m_w.CboBaudrate->currentText();
    lists.parity = m_w.CboParitybit->currentText().left(1);
    lists.dataBitsText = m_w.CboDatabit->currentText();
    lists.stopBits = m_w.CboStopbit->currentText();
    // The data bits go to the port as the converted number, while the stop bits are merely tested
    // and stay text, so "1.5" reaches the settings as it stands.
    const Converted<qint16> dataBits = TextToInteger(lists.dataBitsText);
    if (!dataBits.ok() || !TextToInteger(lists.stopBits).ok())
        return std::nullopt;
    lists.dataBits = dataBits.value;
    return lists;
}

QString QelvanMain::openStatusText(const ListSettings &lists) const {
    return QStringLiteral("STATUS：") + m_w.CboCom->currentText() + QStringLiteral(" OPEND，") +
           lists.baud + QLatin1Char(',') + lists.parity + QLatin1Char(',') + lists.dataBitsText +
           QLatin1Char(',') + lists.stopBits;
}

// Opening goes in two steps: the first opening sets the buffer sizes and clears the buffers, then
// reopenPort closes the port and opens it again through openPort, which also resets the parser.
// The second step runs even when the first fails. Unreadable lists end the call before anything on
// the panel changes.
void QelvanMain::togglePort() {
    if (m_port.isOpen()) {
        closePortAndReset();
    } else {
        const std::optional<ListSettings> lists = readLists();
        if (!lists)
            return;
        openPortWithBuffers(*lists);
        reopenPort();
    }
    showPortState(m_port.isOpen());
    // Also removes a message left by a failed first step when the second one succeeds.
    if (m_port.isOpen())
        m_w.msgLab->setText(QString());
}

void QelvanMain::openPortWithBuffers(const ListSettings &lists) {
    if (m_port.isOpen())
        m_port.close();
    m_port.setPortName(m_state.MyOpenPortName);
    PortError error = m_port.setSettings(lists.settingsText());
    // Name and settings are given while the port is closed, and refused settings skip the opening,
    // so `error` holds the first failure of either step.
    if (error == PortError::None) {
        m_port.setBufferSizes(PortBufferSize, PortBufferSize);
        m_port.clearBuffers();
        error = m_port.open();
    }
    showStatus(m_port.isOpen() ? openStatusText(lists) : ClosedStatusText);
    if (error != PortError::None) {
        ShowTransientMessage(QStringLiteral("没有发现此串口或被占用"));
        closePortAndReset();
    }
}

void QelvanMain::reopenPort() {
    if (m_port.isOpen())
        m_port.close();
    // The lists are read afresh; if they no longer read, the port stays closed.
    const std::optional<ListSettings> lists = readLists();
    if (!lists)
        return;
    openPort(*lists);
    const bool open = m_port.isOpen();
    showStatus(open ? openStatusText(*lists) : ClosedStatusText);
    m_w.CmdSwitch->setText(open ? CloseCaption : OpenCaption);
    showPortState(open);
}

void QelvanMain::openPort(const ListSettings &lists) {
    if (m_port.isOpen())
        m_port.close();
    m_port.setPortName(m_state.MyOpenPortName);
    PortError error = m_port.setSettings(lists.settingsText());
    if (error == PortError::None)
        error = m_port.open();
    if (error == PortError::None) {
        // A new connection starts with nothing left over from the last one.
        m_conversation.parser().newConnection();
        m_w.CmdSwitch->setText(CloseCaption);
        showPortState(true);
        showStatus(openStatusText(lists));
        return;
    }
    // The panel shows the port as closed before the modal box goes up, so it does not claim an
    // open port while the box waits for an answer.
    m_w.CmdSwitch->setText(OpenCaption);
    showPortState(false);
    showStatus(ClosedStatusText);
    m_prompter.warning(QStringLiteral("QELVAN电源"), QStringLiteral("没有成功，请重试"));
    closePortAndReset();
}

// The common end of a close by button, a failed opening and a lost connection. It may be called
// with the port already closed. It leaves the message line alone, so a caller's message survives
// it.
void QelvanMain::closePortAndReset() {
    if (m_port.isOpen())
        m_port.close();
    showStatus(ClosedStatusText);
    m_w.CmdSwitch->setText(OpenCaption);
    showPortState(false);
}

void QelvanMain::showStatus(const QString &text) {
    m_w.TxtStatus->setText(text);
    // The port's name and state lead the line: when it is longer than the box, its start
    // shows, not its end.
    m_w.TxtStatus->setCursorPosition(0);
}

void QelvanMain::showPortState(bool open) {
    m_w.ImgSwitchOn->setVisible(open);
    m_w.ImgSwitchOff->setVisible(!open);
}

void QelvanMain::onConnectionLost() {
    closePortAndReset();
    ShowTransientMessage(QStringLiteral("串口已断开，请检查连接"));
}

// ---- commands -----------------------------------------------------------------------

bool QelvanMain::sendPlan(const CommandPlan &plan) {
    // A closed port is answered here for all commands alike: a message for the operator, false for
    // the caller, and no change to the parser, the mode timer or the log.
    if (!m_conversation.isOpen()) {
        PortNotOpenMessage();
        return false;
    }
    // A failed write means the device went away; the port layer reports that once.
    if (m_conversation.send(plan.text) != PortError::None)
        return false;
    // From here on the command has gone out. The parser, m_state and the log learn of it after the
    // write, so a failed write leaves no reply expected and no line logged as sent.
    m_conversation.parser().commandSent(plan.next.has_value(), plan.supersedesReplies);
    // A plan with no next state leaves myTimer where it was.
    if (plan.next)
        m_state.myTimer = *plan.next;
    if (plan.readPause) {
        m_state.bReadVersion = true;
        m_conversation.parser().lineQuerySent();
    }
    m_log->LogSent(plan.text);
    return true;
}

void QelvanMain::setpointClicked(Setpoint which) {
    // Indexed by the value of Setpoint, so the order of the entries has to follow the order of
    // that enumeration.
    QLineEdit *const entries[] = {m_w.CVSetText, m_w.CCSetText, m_w.OVPSetText, m_w.OCPSetText};
    const SetpointRequest request =
        SetpointCommand(which, entries[static_cast<int>(which)]->text(), m_state);
    // The text is checked against the limits in m_state, which the last applied rating set. An
    // out-of-range value ends here with a box and is not sent.
    if (request.check == SetpointCheck::OutOfRange) {
        m_prompter.notice(QStringLiteral("Qelvan电源"), QStringLiteral("设定值超出合法范围"));
        return;
    }
    CommandPlan plan;
    plan.text = request.command;
    plan.next = setpointRow(which).next;
    sendPlan(plan);
}

// Runs for a click and for a mode reply that selects another button.
void QelvanMain::SetTrackingMode(qint16 mode) {
    sendPlan(trackingModeCommand(mode));
    // Recorded whatever sendPlan returned, so PowerMode follows the selected button even while the
    // port is closed. It must be set before the limits are narrowed, as they are computed for this
    // mode.
    m_state.PowerMode = mode;
    const bool enabled = channelsEnabled(mode);
    m_w.OP1->setEnabled(enabled);
    m_w.Op2->setEnabled(enabled);
    keepLimitsWithinMode();
}

void QelvanMain::SetActiveChannel(int channel) {
    sendPlan(channelCommand(channel));
}

void QelvanMain::ToggleOutput() {
    // The qualified name reaches the free function; unqualified, it would find this method. The
    // present caption decides which way the output is switched.
    const OutputToggle toggle = Qelvan::ToggleOutput(m_w.OutPutButton->text());
    // The caption changes only once the command is written, so after a failed send the next click
    // asks for the same thing again.
    if (sendPlan(toggle.plan))
        m_w.OutPutButton->setText(toggle.caption);
}

void QelvanMain::ClearProtectionAlarm() {
    sendPlan(clearAlarmCommand());
}

void QelvanMain::ReadVersion() {
    // Emptied first, so an old version cannot pass for the answer to this query. It stays empty
    // until a reply arrives, also when the send fails.
    m_w.LabVersion->setText(QString());
    sendPlan(versionCommand());
}

void QelvanMain::ReadIdentity() {
    m_w.LabSeries->setText(QString());
    sendPlan(identityCommand());
}

void QelvanMain::exitPanel() {
    if (m_port.isOpen())
        m_port.close();
    // TogglePolling would start polling if it were off, hence the test.
    if (m_conversation.isPolling())
        m_conversation.TogglePolling();
    m_messageTimer->stop();
    close();
    // The application's quit is connected to this signal as a queued call, so it runs after this
    // method has returned.
    emit exitRequested();
}

// The frames and the version label answer a double click, the serial number label a single one. Qt
// reports a double click as press, release, double click, release: on the serial number label the
// first release sends the query, the double click sets the skip flag, and the last release clears
// it, so one query goes out, not two.
bool QelvanMain::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonDblClick) {
        if (watched == m_w.Veries)
            ReadIdentity();
        else if (watched == m_w.FrameVersion || watched == m_w.LabVersion)
            ReadVersion();
        // The release that ends a double click is not a click of its own.
        m_skipLabelRelease = watched == m_w.LabSeries;
        // A label's double click is its own: it must not reach the frame around it too.
        return true;
    }
    if (type == QEvent::MouseButtonRelease && watched == m_w.LabSeries) {
        // As with a button, the click counts when the left button is released inside the label;
        // dragging off it cancels.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_skipLabelRelease)
            m_skipLabelRelease = false;
        else if (mouse->button() == Qt::LeftButton &&
                 m_w.LabSeries->rect().contains(mouse->position().toPoint()))
            ReadIdentity();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- ratings ------------------------------------------------------------------------

void QelvanMain::markLimitsUnconfirmed() {
    // Limits computed for a mode the supply has not reported, perhaps series, must be
    // recomputed at its next mode reply even when that reports the mode last confirmed:
    // kept in independent mode they would let a doubled setpoint through.
    if (m_state.PowerMode != m_state.PowerModeBack)
        m_state.PowerModeBack = PanelState::NoPowerMode;
}

// Limits wait for the supply's mode reply before they widen. A side whose limits reach
// beyond what the mode just chosen allows for its rating is recomputed at once: doubled
// limits kept in independent mode would let a doubled setpoint through.
void QelvanMain::keepLimitsWithinMode() {
    // Voltage and current are handled apart, since a rating may have been applied to one and not
    // yet to the other.
    narrowVoltageLimits();
    narrowCurrentLimits();
}

void QelvanMain::narrowVoltageLimits() {
    // The rating is tried on a copy, because computing it writes the limits into the state it is
    // given. An enabled button shows that a rating has been applied. If the present limit is 200
    // and the new mode gives 100, the rating is applied now; if 100 would become 200, nothing
    // happens until the supply's mode reply.
    PanelState trial = m_state;
    if (m_w.VOLSetCmd->isEnabled() && ApplyVoltageRating(m_voltageRating, trial).ok() &&
        (trial.CVSetValueMax < m_state.CVSetValueMax ||
         trial.OVPSetValueMax < m_state.OVPSetValueMax))
        applyVoltageRating(m_voltageRating);
}

void QelvanMain::narrowCurrentLimits() {
    // The same trial for the current side, with its own button and last applied rating.
    PanelState trial = m_state;
    if (m_w.CURSetCmd->isEnabled() && ApplyCurrentRating(m_currentRating, trial).ok() &&
        (trial.CCSetValueMax < m_state.CCSetValueMax ||
         trial.OCPSetValueMax < m_state.OCPSetValueMax))
        applyCurrentRating(m_currentRating);
}

void QelvanMain::applyVoltageRating(const QString &rating) {
    // Done before the rating is read, so it also takes effect when the text turns out not to be a
    // rating.
    markLimitsUnconfirmed();
    const RatingOutcome outcome = ApplyVoltageRating(rating, m_state);
    if (!outcome.ok())
        return;
    // Kept for narrowVoltageLimits, which must recompute from the rating in force and not from a
    // list text edited since.
    m_voltageRating = rating;
    m_w.VOLSetLab->setText(outcome.display.setpointLabel);
    m_w.OVPSetLab->setText(outcome.display.protectionLabel);
    setEntryText(m_w.CVSetText, outcome.display.setpointEntry);
    setEntryText(m_w.OVPSetText, outcome.display.protectionEntry);
    // The buttons start disabled because there are no limits to check against until a first rating
    // is applied; nothing here disables them again.
    m_w.VOLSetCmd->setEnabled(true);
    m_w.OVPSetCmd->setEnabled(true);
}

// Works as applyVoltageRating does: a text that does not read leaves the labels, entries and
// buttons as they were.
void QelvanMain::applyCurrentRating(const QString &rating) {
    markLimitsUnconfirmed();
    const RatingOutcome outcome = ApplyCurrentRating(rating, m_state);
    if (!outcome.ok())
        return;
    m_currentRating = rating;
    m_w.CURSetLab->setText(outcome.display.setpointLabel);
    m_w.OCPSetLab->setText(outcome.display.protectionLabel);
    m_w.CURSetCmd->setEnabled(true);
    m_w.OCPSetCmd->setEnabled(true);
    setEntryText(m_w.CCSetText, outcome.display.setpointEntry);
    setEntryText(m_w.OCPSetText, outcome.display.protectionEntry);
}

// ---- clock and counters -------------------------------------------------------------

void QelvanMain::updateClock() {
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    m_w.LblNewDate->setText(locale.toString(now.date(), QLocale::ShortFormat));
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // The clock ticks twice a second: show the seconds even where the short form has none.
    if (!timeFormat.contains(QLatin1Char('s')))
        timeFormat.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
    // A short form of "HH:mm" has become "HH:mm:ss" by now; one that already has seconds is used
    // unchanged.
    m_w.LblNowTime->setText(locale.toString(now.time(), timeFormat));
}

void QelvanMain::showReadings() {
    // Tells the pacer that a display run begins, before the labels are touched.
    m_readingsPacer.running();
    // In the order of the reply states counted from MeasuredVoltage, as m_readings is filled; a
    // label out of place would show another quantity's value.
    QLabel *const labels[] = {m_w.ReadVolLab, m_w.ReadCurrentLab, m_w.CVLab,
                              m_w.CCLab,      m_w.OVPLab,         m_w.OCPLab};
    bool any = false;
    for (std::size_t i = 0; i < m_readings.size(); ++i) {
        if (m_readings[i]) {
            labels[i]->setText(*m_readings[i]);
            // Emptied once shown, so a position with no new reply is not written again next time.
            m_readings[i].reset();
            any = true;
        }
    }
    // A change of the byte count alone, such as a counter reset, updates the count below without
    // announcing readings.
    if (any)
        emit readingsShown();
    showRxCount(m_state.RxCount);
}

void QelvanMain::showRxCount(qint64 count) {
    m_w.TxtRXCount->setText(QStringLiteral("RX:") + QString::number(count));
}

void QelvanMain::showTxCount(qint64 count) {
    m_w.TxtTXCount->setText(QStringLiteral("TX:") + QString::number(count));
}

} // namespace Qelvan
