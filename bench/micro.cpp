// Micro benchmarks: the reply parser and the communication log.
#include "appsetup.h"
#include "commlog.h"
#include "messagebox.h"
#include "panelstate.h"
#include "panelwidgets.h"
#include "pollstate.h"
#include "qelvanmain.h"
#include "replyparser.h"
#include "serialport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

using namespace Qelvan;

namespace {

const QByteArray NumericReply = QByteArrayLiteral("+1.25000E+01\r\n");

void BM_ParseWhole(benchmark::State &state) {
    PanelState panel;
    panel.myTimer = MeasuredVoltage;
    ReplyParser parser(panel);
    for (auto _ : state)
        parser.ParseReply(NumericReply);
    if (panel.RxMsgStr.size() != 0)
        state.SkipWithError("the reply was not consumed");
    state.SetLabel("per reply");
}
BENCHMARK(BM_ParseWhole);

// The reply as a slow line delivers it: one notification per byte.
void BM_ParseBytewise(benchmark::State &state) {
    PanelState panel;
    panel.myTimer = MeasuredVoltage;
    ReplyParser parser(panel);
    std::vector<QByteArray> bytes;
    for (char c : NumericReply)
        bytes.emplace_back(1, c);
    for (auto _ : state) {
        for (const QByteArray &b : bytes)
            parser.ParseReply(b);
    }
    if (panel.RxMsgStr.size() != 0)
        state.SkipWithError("the reply was not consumed");
    state.SetLabel("per reply");
}
BENCHMARK(BM_ParseBytewise);

// One received entry appended to a log of `state.range(0)` characters. The log is put back
// to that length between appends, untimed, so every append sees the same log.
void BM_LogAppend(benchmark::State &state) {
    QPlainTextEdit view;
    view.resize(600, 200);
    view.show();
    CommLog log(&view);
    while (log.text().size() < state.range(0)) {
        log.LogPoll(QStringLiteral("MEASure:SCALar:VOLTage:DC?CR"));
        log.LogReceived(QStringLiteral("+1.25000E+01"));
    }
    log.flush();
    QCoreApplication::processEvents();
    const int mark = view.document()->characterCount() - 1;
    const QString entry = QStringLiteral("+1.25000E+01");
    for (auto _ : state) {
        // The append and its way into the box.
        log.LogReceived(entry);
        log.flush();
        state.PauseTiming();
        QTextCursor cursor(view.document());
        cursor.setPosition(mark);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogAppend)->Arg(0)->Arg(3900)->Unit(benchmark::kMicrosecond);

// A port that delivers what the benchmark hands it, as the device would.
class InjectedPort : public SerialPort {
public:
    void setPortName(const QString &) override {}
    PortError setSettings(const QString &) override { return PortError::None; }
    void setBufferSizes(int, int) override {}
    PortError open() override {
        m_open = true;
        return PortError::None;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void clearBuffers() override { m_pending.clear(); }
    PortError write(const QByteArray &) override { return PortError::None; }
    QByteArray readAll() override { return std::exchange(m_pending, QByteArray()); }

    void deliver(const QByteArray &bytes) {
        m_pending += bytes;
        emit received();
    }

private:
    bool m_open = false;
    QByteArray m_pending;
};

class NoPrompter : public MessagePrompter {
public:
    void warning(const QString &, const QString &) override {}
    void notice(const QString &, const QString &) override {}
};

// The window shown with its port open, taking readings of the measured voltage.
struct OpenWindow {
    InjectedPort port;
    NoPrompter prompter;
    QelvanMain window{port, prompter, {QStringLiteral("COM3")}, [] { return QStringList(); }};

    OpenWindow() {
        window.show();
        window.widgets().CboCom->setEditText(QStringLiteral("COM3"));
        window.widgets().CmdSwitch->click();
        window.state().myTimer = MeasuredVoltage;
    }
};

// The window's whole handling of one numeric reply: parse, log, label and counter, up to
// the paint that follows (which the event loop does later and is not timed here).
void BM_PanelReceive(benchmark::State &state) {
    OpenWindow open;
    InjectedPort &port = open.port;
    QelvanMain &window = open.window;
    const QByteArray replies[] = {QByteArrayLiteral("+1.25000E+01\r\n"),
                                  QByteArrayLiteral("+1.50000E+01\r\n")};
    int i = 0;
    for (auto _ : state)
        port.deliver(replies[++i % 2]);
    if (window.widgets().ReadVolLab->text().isEmpty())
        state.SkipWithError("no reading was shown");
    state.SetLabel("per reply");
}
BENCHMARK(BM_PanelReceive)->Unit(benchmark::kMicrosecond);

// A flood as a pseudo-terminal delivers it: a whole 4 KiB read of numeric replies at once.
void BM_PanelReceiveBurst(benchmark::State &state) {
    OpenWindow open;
    InjectedPort &port = open.port;
    QelvanMain &window = open.window;
    QByteArray burst;
    int lines = 0;
    for (; burst.size() + 28 <= 4096; lines += 2)
        burst += QByteArrayLiteral("+1.25000E+01\r\n+1.50000E+01\r\n");
    for (auto _ : state) {
        port.deliver(burst);
        // The frame's showing of the readings and the log, as the event loop runs it.
        QCoreApplication::processEvents();
    }
    if (window.widgets().ReadVolLab->text().isEmpty())
        state.SkipWithError("no reading was shown");
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetLabel("items are lines");
}
BENCHMARK(BM_PanelReceiveBurst)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The panel's own application settings: the figures are the program's.
    Qelvan::setUpApplication(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
