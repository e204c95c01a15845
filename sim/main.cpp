// qelvan-vsupply: a two-channel supply with a resistive load on a pseudo-terminal.
// Prints the slave path on its first line and serves until SIGTERM or SIGINT.

#include "ptyserver.h"
#include "supplyengine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// What the command line asks for: parseOptions fills it and main hands it on, the load and
// mantissa form to the engine and the rest to the server. An option that is not given leaves its
// default here, for the numeric ones because their fields are written only when the option is set.
struct Parsed {
    Qelvan::ServerOptions server;
    double loadOhms = Qelvan::SupplyEngine::DefaultLoadOhms;
    bool aMantissa = false;
};

// Goes to stderr, so stdout carries nothing but the slave path, and returns 2 for main to use
// directly as its exit status.
int fail(const QString &message) {
    std::fprintf(stderr, "qelvan-vsupply: %s\n", qPrintable(message));
    return 2;
}

// Returns the text of the first error found, or nullopt when every option is good. Values are
// stored before they are checked, so after an error `out` may hold a refused value and must not be
// used.
std::optional<QString> parseOptions(const QCoreApplication &app, Parsed &out) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A virtual two-channel supply on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Place a symbolic link to the port at PATH."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption load(QStringLiteral("load"),
                                  QStringLiteral("Load resistance in ohms (default %1).")
                                      .arg(Qelvan::SupplyEngine::DefaultLoadOhms),
                                  QStringLiteral("OHMS"));
    const QCommandLineOption delay(QStringLiteral("delay"),
                                   QStringLiteral("Reply latency in milliseconds."),
                                   QStringLiteral("MS"));
    const QCommandLineOption chunk(QStringLiteral("chunk"),
                                   QStringLiteral("Write replies in pieces of N bytes."),
                                   QStringLiteral("N"));
    const QCommandLineOption noise(
        QStringLiteral("noise"),
        QStringLiteral("Chance (0 to 1) of a stray byte before each reply byte."),
        QStringLiteral("RATE"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the noise."),
                                  QStringLiteral("S"));
    const QCommandLineOption hangup(QStringLiteral("hangup-after"),
                                    QStringLiteral("Close the port after N replies, then exit."),
                                    QStringLiteral("N"));
    const QCommandLineOption aMantissa(
        QStringLiteral("a-mantissa"),
        QStringLiteral("Write a mantissa of ten as A (+A.00000E+00)."));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Write every command received to FILE."),
                                   QStringLiteral("FILE"));
    parser.addOptions({link, load, delay, chunk, noise, seed, hangup, aMantissa, trace});
    // Handles --help, unknown options and missing values by itself: it prints and exits the
    // process, so those cases never reach the caller's error path.
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());

    // Shared by the conversions below; each one overwrites it, so it has to be tested before the
    // next conversion runs.
    bool ok = true;
    out.server.linkPath = parser.value(link);
    out.server.tracePath = parser.value(trace);
    out.aMantissa = parser.isSet(aMantissa);
    if (parser.isSet(load)) {
        out.loadOhms = parser.value(load).toDouble(&ok);
        if (!ok || !std::isfinite(out.loadOhms) || out.loadOhms <= 0)
            return QStringLiteral("--load needs a positive number of ohms");
    }
    if (parser.isSet(delay)) {
        const int ms = parser.value(delay).toInt(&ok);
        // Zero is accepted here, unlike for --chunk and --hangup-after. A number too large for an
        // int, such as 3000000000, clears ok and is refused like plain text.
        if (!ok || ms < 0)
            return QStringLiteral("--delay needs a number of milliseconds");
        out.server.delay = std::chrono::milliseconds(ms);
    }
    if (parser.isSet(chunk)) {
        out.server.chunk = parser.value(chunk).toInt(&ok);
        if (!ok || out.server.chunk < 1)
            return QStringLiteral("--chunk needs a positive number of bytes");
    }
    if (parser.isSet(noise)) {
        out.server.noiseRate = parser.value(noise).toDouble(&ok);
        // Written as a negated range so that NaN is refused too: it fails both comparisons,
        // whereas a test for below 0 or above 1 would let it through.
        if (!ok || !(out.server.noiseRate >= 0 && out.server.noiseRate <= 1))
            return QStringLiteral("--noise needs a rate from 0 to 1");
    }
    if (parser.isSet(seed)) {
        out.server.seed = parser.value(seed).toUInt(&ok);
        if (!ok)
            return QStringLiteral("--seed needs an unsigned number");
    }
    if (parser.isSet(hangup)) {
        out.server.hangupAfter = parser.value(hangup).toInt(&ok);
        if (!ok || out.server.hangupAfter < 1)
            return QStringLiteral("--hangup-after needs a positive number of replies");
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[]) {
    // Block the ending signals before any thread exists; they arrive on a descriptor.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    // A closed terminal or a quit key ends it too, and must also take the link away.
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGQUIT);
    // A blocked signal stays pending instead of ending the process by its default action, which
    // would skip server.stop(). Threads started later inherit this mask.
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    // Non-blocking, because the handler below reads until nothing is left and would otherwise
    // stall the event loop on its last read.
    const int signalFd = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0)
        return fail(QStringLiteral("signalfd failed"));

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qelvan-vsupply"));

    Parsed options;
    if (const auto error = parseOptions(app, options))
        return fail(*error);

    // Declared before the server that is given it, so it is destroyed after the server.
    Qelvan::SupplyEngine engine(options.loadOhms);
    engine.setAMantissa(options.aMantissa);
    Qelvan::PtyServer server(engine, options.server);
    if (const auto error = server.start())
        return fail(*error);

    std::printf("%s\n", qPrintable(server.slavePath()));
    // Into a pipe stdout is fully buffered, so without the flush a program waiting for the path
    // would see nothing while the server runs.
    std::fflush(stdout);

    // A signal that came during start-up is still pending on the descriptor, so it is noticed as
    // soon as the event loop runs.
    QSocketNotifier endingNotifier(signalFd, QSocketNotifier::Read);
    QObject::connect(&endingNotifier, &QSocketNotifier::activated, &app, [&app, signalFd] {
        signalfd_siginfo info;
        // Each read takes one whole record. With SIGTERM and SIGINT both pending it runs twice,
        // then the read fails and ends the loop; a record left unread would activate the notifier
        // again.
        while (::read(signalFd, &info, sizeof info) == sizeof info) {
        }
        app.quit();
    });
    QObject::connect(&server, &Qelvan::PtyServer::hungUp, &app, &QCoreApplication::quit);

    // Both a signal and a hang-up end the loop through quit(), which gives 0, so either way the
    // server is stopped below and the exit status is success.
    const int code = app.exec();
    server.stop();
    ::close(signalFd);
    return code;
}
