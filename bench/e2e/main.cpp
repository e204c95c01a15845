// End-to-end figures of the panel over real pseudo-terminals, each beside its floor.
// Prints one "ROW|figure|measured|floor|ratio|goal|ok" line per figure on stdout, progress
// on stderr. Exits 1 when a goal is missed, 2 when a run failed (a timeout, no reply).
//   --quick   shorter runs
//   --smoke   a few seconds in all, nothing judged
//   --figures latency,flood,startup,cadence,memory   a subset
#include "appsetup.h"
#include "constants.h"
#include "deviceserialport.h"
#include "messagebox.h"
#include "panelwidgets.h"
#include "pollstate.h"
#include "pty.h"
#include "qelvanmain.h"
#include "stats.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

using namespace Qelvan;
using namespace QelvanBench;
using Clock = std::chrono::steady_clock;

namespace {

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void note(const QString &text) {
    std::fprintf(stderr, "e2e: %s\n", qPrintable(text));
    std::fflush(stderr);
}

struct Settings {
    bool quick = false;
    bool smoke = false;
    QStringList figures;
    bool wants(const QString &figure) const { return figures.contains(figure); }
};

class Report {
public:
    explicit Report(bool judged)
        : m_judged(judged) {}

    void row(const QString &figure, const QString &measured, const QString &floor,
             const QString &ratio, const QString &goal, bool ok) {
        const QString verdict =
            m_judged ? (ok ? QStringLiteral("yes") : QStringLiteral("NO")) : QStringLiteral("-");
        if (m_judged && !ok)
            m_missed = true;
        std::printf("ROW|%s|%s|%s|%s|%s|%s\n", qPrintable(figure), qPrintable(measured),
                    qPrintable(floor), qPrintable(ratio), qPrintable(goal), qPrintable(verdict));
        std::fflush(stdout);
    }
    // A figure with no goal, shown beside the judged ones.
    void info(const QString &figure, const QString &measured, const QString &floor,
              const QString &ratio) {
        std::printf("ROW|%s|%s|%s|%s||-\n", qPrintable(figure), qPrintable(measured),
                    qPrintable(floor), qPrintable(ratio));
        std::fflush(stdout);
    }
    void failed(const QString &figure, const QString &why) {
        note(figure + QStringLiteral(": FAILED: ") + why);
        std::printf("ROW|%s|failed: %s|||||NO\n", qPrintable(figure), qPrintable(why));
        std::fflush(stdout);
        m_failed = true;
    }
    int exitCode() const { return m_failed ? 2 : (m_missed ? 1 : 0); }

private:
    bool m_judged;
    bool m_missed = false;
    bool m_failed = false;
};

QString num(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// No box may stop a benchmark; what would have been shown goes to the progress output.
class SilentPrompter : public MessagePrompter {
public:
    void warning(const QString &title, const QString &text) override {
        note(QStringLiteral("panel warning: %1 %2").arg(title, text));
    }
    void notice(const QString &title, const QString &text) override {
        note(QStringLiteral("panel notice: %1 %2").arg(title, text));
    }
};

// As the operator's mouse click does it: the button takes the focus, then is clicked. The
// focus matters to the figures: a caret left blinking in an edit field repaints it twice a
// second.
void operatorClick(QPushButton *button) {
    button->setFocus(Qt::MouseFocusReason);
    button->click();
}

// The real window over the real serial layer, with the port at `path` open.
struct Panel {
    DeviceSerialPort port;
    SilentPrompter prompter;
    std::unique_ptr<QelvanMain> window;

    explicit Panel(const QString &path) {
        window = std::make_unique<QelvanMain>(port, prompter, QStringList{path},
                                              [] { return QStringList(); });
        window->show();
        window->widgets().CboCom->setEditText(path);
        operatorClick(window->widgets().CmdSwitch);
    }
    bool isOpen() const { return port.isOpen(); }
};

// Runs the event loop until `done` or `timeoutMs`; false on the timeout.
bool runUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

const QByteArray ReplyA = QByteArrayLiteral("+1.25000E+01\r\n");
const QByteArray ReplyB = QByteArrayLiteral("+1.50000E+01\r\n");

// Something that shows the lines written into a master pty, and says when it has.
class Receiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    qint64 shownCount = 0;
    qint64 firstShownNs = 0;
    qint64 lastShownNs = 0;

signals:
    void shown(qint64 atNs);

protected:
    // `lines` more lines are shown now.
    void markShown(qint64 lines = 1) {
        const qint64 t = nowNs();
        if (shownCount == 0)
            firstShownNs = t;
        lastShownNs = t;
        shownCount += lines;
        emit shown(t);
    }
};

// The panel: a line counts once it is parsed and the reading label holds its value, or
// the value of a later line of the same burst.
class PanelReceiver : public Receiver {
public:
    explicit PanelReceiver(const QString &path)
        : m_panel(path) {
        m_panel.window->state().myTimer = MeasuredVoltage;
        connect(&m_panel.window->conversation().parser(), &ReplyParser::readingsReceived, this,
                [this](const ReadingRun &run) {
                    if (run.state != MeasuredVoltage)
                        return;
                    m_parsed += run.count;
                    m_lastText = run.text;
                });
        connect(m_panel.window.get(), &QelvanMain::readingsShown, this, [this] {
            if (m_parsed > 0 && m_panel.window->widgets().ReadVolLab->text() == m_lastText)
                markShown(std::exchange(m_parsed, 0));
        });
    }
    bool isOpen() const { return m_panel.isOpen(); }
    Panel &panel() { return m_panel; }

private:
    Panel m_panel;
    qint64 m_parsed = 0;
    QString m_lastText;
};

// Opens a bare reader's port on the pseudo-terminal at `path`, with nothing left in it.
void openBare(QSerialPort &port, const QString &path) {
    port.setPortName(path);
    port.setBaudRate(9600);
    if (port.open(QIODevice::ReadWrite))
        port.clear();
}

// The floor: a bare QSerialPort whose readyRead handler finds the line complete.
class FloorReceiver : public Receiver {
public:
    explicit FloorReceiver(const QString &path) {
        openBare(m_port, path);
        connect(&m_port, &QSerialPort::readyRead, this, [this] {
            const QByteArray bytes = m_port.readAll();
            if (const qint64 lines = bytes.count('\n'))
                markShown(lines);
        });
    }
    bool isOpen() const { return m_port.isOpen(); }

private:
    QSerialPort m_port{this};
};

// Beside the floor, with no goal: the same bare read, whose last complete line is then put
// as it came on the voltage label of a shown window of the panel's controls. What it costs
// over the floor is the showing, which the panel cannot do without.
class LabelFloorReceiver : public Receiver {
public:
    explicit LabelFloorReceiver(const QString &path)
        : m_controls(buildPanelWidgets(&m_window)) {
        m_window.show();
        openBare(m_port, path);
        connect(&m_port, &QSerialPort::readyRead, this, [this] {
            m_pending += m_port.readAll();
            const qint64 lines = m_pending.count('\n');
            if (!lines)
                return;
            const qsizetype end = m_pending.lastIndexOf('\n');
            const qsizetype start = m_pending.lastIndexOf('\n', end - 1) + 1;
            m_controls.ReadVolLab->setText(
                QString::fromLatin1(m_pending.mid(start, end - start)).trimmed());
            m_pending.remove(0, end + 1);
            markShown(lines);
        });
    }
    bool isOpen() const { return m_port.isOpen(); }

private:
    QWidget m_window;
    PanelWidgets m_controls;
    QSerialPort m_port{this};
    QByteArray m_pending;
};

// The panel and the floor, each on a pseudo-terminal of its own, ports open.
struct Contestants {
    MasterPty panelPty, floorPty;
    PanelReceiver panel{panelPty.path()};
    FloorReceiver floor{floorPty.path()};

    // Empty when both are ready.
    QString failure() const {
        if (!panelPty.ok() || !floorPty.ok())
            return QStringLiteral("no pseudo-terminal");
        if (!panel.isOpen() || !floor.isOpen())
            return QStringLiteral("the port did not open");
        return QString();
    }
};

// Writes one reply, waits until it is shown, pauses 5 to 15 ms (caches cool as between
// real polls, without making the run long), and again. The latencies
// are from the write to the moment the receiver reports it shown.
class LockstepWriter {
public:
    LockstepWriter(const MasterPty &pty, Receiver &receiver, int count, bool pause)
        : m_pty(pty)
        , m_count(count)
        , m_pause(pause) {
        m_connection = QObject::connect(&receiver, &Receiver::shown, &receiver, [this](qint64 t) {
            m_shownNs.store(t);
            m_shownSignal.release();
        });
    }
    ~LockstepWriter() { QObject::disconnect(m_connection); }
    LockstepWriter(const LockstepWriter &) = delete;
    LockstepWriter &operator=(const LockstepWriter &) = delete;

    // Latencies in microseconds; false when a reply was never shown.
    // Without `latencies` nothing is kept: the memory figure must not count the harness.
    bool run(std::vector<double> *latencies) {
        std::atomic<bool> ok{true};
        std::unique_ptr<QThread> thread(QThread::create([&] {
            std::mt19937 random(7);
            std::uniform_int_distribution<int> gapUs(5000, 15000);
            for (int i = 0; i < m_count; ++i) {
                if (m_pause)
                    QThread::usleep(gapUs(random));
                const QByteArray &reply = (i % 2) ? ReplyB : ReplyA;
                const qint64 t0 = nowNs();
                if (!m_pty.writeAll(reply.constData(), size_t(reply.size())) ||
                    !m_shownSignal.tryAcquire(1, 3000)) {
                    ok = false;
                    return;
                }
                if (latencies)
                    latencies->push_back(double(m_shownNs.load() - t0) / 1000.0);
            }
        }));
        QEventLoop loop;
        QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(m_count * 3000 + 5000, &loop, &QEventLoop::quit);
        thread->start();
        loop.exec();
        if (!thread->wait(5000)) {
            thread->terminate();
            thread->wait();
            return false;
        }
        return ok;
    }

private:
    const MasterPty &m_pty;
    int m_count;
    bool m_pause;
    QSemaphore m_shownSignal;
    std::atomic<qint64> m_shownNs{0};
    QMetaObject::Connection m_connection;
};

// Reply-to-display latency, the panel and the floor in alternating blocks.
void latency(const Settings &s, Report &report) {
    const QString figure = QStringLiteral("reply-to-display latency");
    const int rounds = s.smoke ? 1 : (s.quick ? 3 : 10);
    const int block = s.smoke ? 30 : 200;
    Contestants c;
    if (const QString why = c.failure(); !why.isEmpty())
        return report.failed(figure, why);
    auto &[panelPty, floorPty, panel, floor] = c;

    MasterPty labelPty;
    LabelFloorReceiver labelFloor(labelPty.path());
    if (!labelPty.ok() || !labelFloor.isOpen())
        return report.failed(figure, QStringLiteral("the label floor's port did not open"));

    std::vector<double> panelUs, floorUs, labelUs;
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> p, f, l;
        LockstepWriter panelWriter(panelPty, panel, block, true);
        LockstepWriter floorWriter(floorPty, floor, block, true);
        LockstepWriter labelWriter(labelPty, labelFloor, block, true);
        if (!panelWriter.run(&p) || !floorWriter.run(&f) || !labelWriter.run(&l))
            return report.failed(figure, QStringLiteral("a reply was never shown"));
        // The first replies of a run warm the caches.
        const size_t skip = r == 0 ? std::min<size_t>(10, p.size()) : 0;
        panelUs.insert(panelUs.end(), p.begin() + skip, p.end());
        floorUs.insert(floorUs.end(), f.begin() + skip, f.end());
        labelUs.insert(labelUs.end(), l.begin() + skip, l.end());
    }
    for (double pct : {50.0, 99.0}) {
        const double m = percentile(panelUs, pct);
        const double f = percentile(floorUs, pct);
        const double ratio = f > 0 ? m / f : 0;
        report.row(figure + QStringLiteral(" p%1").arg(pct, 0, 'f', 0),
                   num(m, 1) + QStringLiteral(" µs"), num(f, 1) + QStringLiteral(" µs"),
                   num(ratio, 2), QStringLiteral("ratio ≤ 1.5"), ratio <= 1.5);
    }
    const double m = percentile(panelUs, 50);
    const double l = percentile(labelUs, 50);
    report.info(figure + QStringLiteral(" p50 against a bare read shown on a label (no goal)"),
                num(m, 1) + QStringLiteral(" µs"), num(l, 1) + QStringLiteral(" µs (label)"),
                num(l > 0 ? m / l : 0, 2));
    note(QStringLiteral("latency: %1 samples each").arg(panelUs.size()));
}

// A flood of lines for `seconds`; the lines per second the receiver showed, -1 on failure.
double floodRate(const MasterPty &pty, Receiver &receiver, double seconds, qint64 &written) {
    QByteArray pattern;
    for (int i = 0; i < 64; ++i)
        pattern += (i % 2) ? ReplyB : ReplyA;
    receiver.shownCount = 0;
    std::atomic<bool> failed{false};
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> writerEndNs{0};
    const qint64 startNs = nowNs();
    std::unique_ptr<QThread> thread(QThread::create([&] {
        const qint64 end = nowNs() + qint64(seconds * 1e9);
        qint64 offset = 0;
        while (nowNs() < end) {
            const ssize_t n =
                pty.writeSome(pattern.constData() + offset, size_t(pattern.size() - offset), 100);
            if (n < 0) {
                failed = true;
                return;
            }
            bytes += n;
            offset = (offset + n) % pattern.size();
        }
        // The stream ends on a whole line.
        if (offset != 0 &&
            pty.writeAll(pattern.constData() + offset, size_t(pattern.size() - offset)))
            bytes += pattern.size() - offset;
        writerEndNs = nowNs();
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(int(seconds * 1000) + 10000, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    if (!thread->wait(5000)) {
        thread->terminate();
        thread->wait();
        return -1;
    }
    // What is still in the pipe is shown after the writer stops.
    qint64 seen = -1;
    runUntil(
        [&] {
            const bool idle = seen == receiver.shownCount;
            seen = receiver.shownCount;
            return idle && nowNs() - receiver.lastShownNs > 300'000'000;
        },
        10000);
    written = bytes / ReplyA.size();
    if (failed)
        return -1;
    // Lines shown over the whole flood, from its first byte: lines dropped count as lost time.
    const double span = double(std::max(receiver.lastShownNs, writerEndNs.load()) - startNs) / 1e9;
    return span > 0 ? double(receiver.shownCount) / span : 0;
}

void sustainedReceive(const Settings &s, Report &report) {
    const QString figure = QStringLiteral("sustained receive");
    const double seconds = s.smoke ? 0.3 : (s.quick ? 1.0 : 3.0);
    // The rate of a flood settles into one of two states, a fast one of large reads and a
    // slow one of small reads, and keeps it for the round: the median of several rounds is
    // the usual state, where two would give whichever state one round fell into.
    const int rounds = s.smoke ? 1 : (s.quick ? 3 : 5);
    Contestants c;
    if (const QString why = c.failure(); !why.isEmpty())
        return report.failed(figure, why);
    auto &[panelPty, floorPty, panel, floor] = c;

    std::vector<double> panelRates, floorRates;
    for (int r = 0; r < rounds; ++r) {
        qint64 panelWritten = 0, floorWritten = 0;
        const double p = floodRate(panelPty, panel, seconds, panelWritten);
        const qint64 panelShown = panel.shownCount;
        const double f = floodRate(floorPty, floor, seconds, floorWritten);
        if (p < 0 || f < 0)
            return report.failed(figure, QStringLiteral("the flood could not be written"));
        note(QStringLiteral("flood: panel showed %1 of %2 lines, floor read %3 of %4")
                 .arg(panelShown)
                 .arg(panelWritten)
                 .arg(floor.shownCount)
                 .arg(floorWritten));
        // A line written and never shown is a line lost: the rate counts only what showed.
        panelRates.push_back(p);
        floorRates.push_back(f);
    }
    const double m = median(panelRates);
    const double f = median(floorRates);
    const double ratio = f > 0 ? m / f : 0;
    report.row(figure, num(m, 0) + QStringLiteral(" lines/s"),
               num(f, 0) + QStringLiteral(" lines/s"), num(ratio, 2), QStringLiteral("ratio ≥ 0.8"),
               ratio >= 0.8);
}

// Process start to first frame in ms, -1 on failure. The program runs on `cpu` when it is
// not negative.
double startupOnce(const QString &program, int cpu) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProgram(program);
    if (cpu >= 0) {
        // In the child between fork and exec, where only system calls belong.
        process.setChildProcessModifier([cpu] {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            sched_setaffinity(0, sizeof set, &set);
        });
    }
    const qint64 t0 = nowNs();
    process.start();
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (process.exitCode() != 0 || words.size() != 2 || words[0] != "first-frame-ns") {
        note(program + QStringLiteral(": ") +
             QString::fromLocal8Bit(process.readAllStandardError()));
        return -1;
    }
    bool ok = false;
    const qint64 frame = words[1].toLongLong(&ok);
    return ok ? double(frame - t0) / 1e6 : -1;
}

void startup(const Settings &s, Report &report) {
    const QString figure = QStringLiteral("start-up to first frame");
    const int runs = s.smoke ? 1 : (s.quick ? 7 : 15);
    const QString panel = QStringLiteral(STARTUP_PANEL_PATH);
    const QString bare = QStringLiteral(STARTUP_FLOOR_PATH);
    const QString controls = QStringLiteral(STARTUP_CONTROLS_PATH);
    std::vector<double> panelMs, floorMs, controlsMs;
    // Every launch of all three on one CPU: on a shared machine the CPUs differ in speed, and
    // launches left to the scheduler moved the ratio between 1.3 and 2.3 from run to run.
    const int cpu = sched_getcpu();
    note(QStringLiteral("start-up: every launch on CPU %1").arg(cpu));
    // One unmeasured run each fills the file caches.
    for (const QString &program : {panel, bare, controls})
        startupOnce(program, cpu);
    for (int i = 0; i < runs; ++i) {
        const double p = startupOnce(panel, cpu);
        const double f = startupOnce(bare, cpu);
        const double c = startupOnce(controls, cpu);
        if (p < 0 || f < 0 || c < 0)
            return report.failed(figure, QStringLiteral("a launcher did not report its frame"));
        panelMs.push_back(p);
        floorMs.push_back(f);
        controlsMs.push_back(c);
    }
    const double m = median(panelMs);
    const double f = median(floorMs);
    const double c = median(controlsMs);
    const double ratio = f > 0 ? m / f : 0;
    report.row(figure + QStringLiteral(" (median of %1, one CPU)").arg(runs),
               num(m, 1) + QStringLiteral(" ms"), num(f, 1) + QStringLiteral(" ms"), num(ratio, 2),
               QStringLiteral("ratio ≤ 1.5"), ratio <= 1.5);
    report.info(QStringLiteral("start-up against the panel's controls alone (no goal)"),
                num(m, 1) + QStringLiteral(" ms"), num(c, 1) + QStringLiteral(" ms (controls)"),
                num(c > 0 ? m / c : 0, 2));
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Polling against the virtual supply: the tick cadence and the panel's CPU time.
void cadence(const Settings &s, Report &report) {
    const QString figure = QStringLiteral("poll cadence");
    const int ticks = s.smoke ? 10 : (s.quick ? 40 : 200);
    const int warmTicks = s.smoke ? 2 : 5;
    const int cpuTicks = s.smoke ? 8 : (s.quick ? 30 : 120);
    const std::chrono::milliseconds interval = s.smoke ? 50ms : PollInterval;
    const double intervalMs = double(interval.count());

    QProcess supply;
    supply.setProgram(QStringLiteral(VSUPPLY_PATH));
    supply.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    supply.start();
    if (!supply.waitForReadyRead(10000) || !supply.canReadLine()) {
        supply.kill();
        supply.waitForFinished(2000);
        return report.failed(figure, QStringLiteral("the virtual supply did not start"));
    }
    const QString path = QString::fromLocal8Bit(supply.readLine()).trimmed();
    const auto stopSupply = [&supply] {
        supply.terminate();
        if (!supply.waitForFinished(5000)) {
            supply.kill();
            supply.waitForFinished(2000);
        }
    };

    std::vector<qint64> tickNs;
    double cpuStart = 0, cpuEnd = 0;
    qint64 cpuStartNs = 0, cpuEndNs = 0;
    qint64 rx = 0;
    bool opened = false;
    {
        Panel panel(path);
        opened = panel.isOpen();
        if (opened) {
            Conversation &conversation = panel.window->conversation();
            conversation.setPollInterval(interval);
            // Woken only by the ticks: a polling wait would add its own CPU time.
            QEventLoop loop;
            QObject::connect(&conversation, &Conversation::clockDue, &conversation, [&] {
                tickNs.push_back(nowNs());
                const int n = int(tickNs.size());
                if (n == warmTicks) {
                    cpuStart = cpuSeconds();
                    cpuStartNs = tickNs.back();
                } else if (n == warmTicks + cpuTicks) {
                    cpuEnd = cpuSeconds();
                    cpuEndNs = tickNs.back();
                }
                if (n >= ticks + 1)
                    loop.quit();
            });
            operatorClick(panel.window->widgets().SeekCmd);
            note(QStringLiteral("polling %1 ticks of %2 ms").arg(ticks).arg(interval.count()));
            QTimer::singleShot(int((ticks + 1) * intervalMs) + 10000, &loop, &QEventLoop::quit);
            loop.exec();
            if (conversation.isPolling())
                operatorClick(panel.window->widgets().SeekCmd);
            rx = panel.window->state().RxCount;
        }
    }
    stopSupply();
    if (!opened)
        return report.failed(figure, QStringLiteral("the virtual supply's port did not open"));
    if (int(tickNs.size()) < ticks + 1)
        return report.failed(figure, QStringLiteral("only %1 ticks came").arg(tickNs.size()));
    if (rx == 0)
        return report.failed(figure, QStringLiteral("the supply never answered"));

    std::vector<double> periods, deviations;
    for (int i = 1; i <= ticks; ++i) {
        const double period = double(tickNs[i] - tickNs[i - 1]) / 1e6;
        periods.push_back(period);
        deviations.push_back(std::fabs(period - intervalMs));
    }
    const double meanPeriod = mean(periods);
    const double p99 = percentile(deviations, 99);
    report.row(figure + QStringLiteral(" mean period (%1 ticks)").arg(ticks),
               num(meanPeriod, 2) + QStringLiteral(" ms"), QString(), QString(),
               QStringLiteral("%1 ± 2 ms").arg(intervalMs),
               std::fabs(meanPeriod - intervalMs) <= 2);
    report.row(figure + QStringLiteral(" p99 deviation"), num(p99, 2) + QStringLiteral(" ms"),
               QString(), QString(), QStringLiteral("≤ 20 ms"), p99 <= 20);

    const double wall = double(cpuEndNs - cpuStartNs) / 1e9;
    const double share = wall > 0 ? (cpuEnd - cpuStart) / wall * 100 : 0;
    report.row(QStringLiteral("CPU while polling (%1 s)").arg(wall, 0, 'f', 1),
               num(share, 3) + QStringLiteral(" %"), QString(), QString(),
               QStringLiteral("≤ 0.5 % of a core"), share <= 0.5);
}

double residentMiB() {
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long size = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    if (got != 2)
        return -1;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Resident size after a few replies and after many, fed one after the other.
void memory(const Settings &s, Report &report) {
    const QString figure = QStringLiteral("memory growth");
    const int early = 100;
    const int total = s.smoke ? 1000 : 10000;
    MasterPty pty;
    if (!pty.ok())
        return report.failed(figure, QStringLiteral("no pseudo-terminal"));
    PanelReceiver panel(pty.path());
    if (!panel.isOpen())
        return report.failed(figure, QStringLiteral("the port did not open"));
    double rssEarly = 0, rssLate = 0;
    QObject::connect(&panel, &Receiver::shown, &panel, [&] {
        if (panel.shownCount == early)
            rssEarly = residentMiB();
        else if (panel.shownCount == total)
            rssLate = residentMiB();
    });
    LockstepWriter writer(pty, panel, total, false);
    if (!writer.run(nullptr))
        return report.failed(figure, QStringLiteral("a reply was never shown"));
    const double growth = rssLate - rssEarly;
    report.row(figure + QStringLiteral(" (%1 → %2 replies)").arg(early).arg(total),
               num(growth * 1024, 0) + QStringLiteral(" KiB"),
               QStringLiteral("RSS %1 → %2 MiB").arg(num(rssEarly, 1), num(rssLate, 1)), QString(),
               QStringLiteral("≤ 1024 KiB"), growth <= 1.0);
}

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The panel's own application settings: the figures are the program's.
    Qelvan::setUpApplication(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("End-to-end benchmarks of the panel."));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("Shorter runs."));
    const QCommandLineOption smoke(QStringLiteral("smoke"),
                                   QStringLiteral("A few seconds in all; nothing is judged."));
    const QStringList all = {QStringLiteral("latency"), QStringLiteral("flood"),
                             QStringLiteral("startup"), QStringLiteral("cadence"),
                             QStringLiteral("memory")};
    const QCommandLineOption figures(QStringLiteral("figures"),
                                     QStringLiteral("Comma-separated subset of: ") +
                                         all.join(QLatin1Char(',')),
                                     QStringLiteral("LIST"), all.join(QLatin1Char(',')));
    parser.addOptions({quick, smoke, figures});
    parser.process(app);

    Settings s;
    s.quick = parser.isSet(quick);
    s.smoke = parser.isSet(smoke);
    s.figures = parser.value(figures).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &f : s.figures) {
        if (!all.contains(f)) {
            std::fprintf(stderr, "e2e: unknown figure %s\n", qPrintable(f));
            return 2;
        }
    }

    Report report(!s.smoke);
    if (s.wants(QStringLiteral("latency")))
        latency(s, report);
    if (s.wants(QStringLiteral("flood")))
        sustainedReceive(s, report);
    if (s.wants(QStringLiteral("memory")))
        memory(s, report);
    if (s.wants(QStringLiteral("startup")))
        startup(s, report);
    if (s.wants(QStringLiteral("cadence")))
        cadence(s, report);
    return report.exitCode();
}

#include "main.moc"
