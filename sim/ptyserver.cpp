#include "ptyserver.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace Qelvan {

namespace {

// Between two pieces of a chunked reply.
constexpr int ChunkGapMs = 2;
constexpr qsizetype ReadBlock = 4096;
// How long a hangup waits for the client to read the last reply.
constexpr qint64 HangupDrainMs = 1000;
constexpr int HangupPollMs = 5;
// Replies waiting for a client that does not read: beyond this the supply answers no more,
// as a supply whose output buffer is full.
constexpr qsizetype QueueLimitBytes = 64 * 1024;

// Whether a process other than this one has `path` open. Processes whose descriptors
// cannot be read (another user's) are passed over: they cannot open this user's terminal.
bool openElsewhere(const std::filesystem::path &path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string self = std::to_string(::getpid());
    for (fs::directory_iterator process("/proc", error), end; !error && process != end;
         process.increment(error)) {
        const std::string pid = process->path().filename();
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code fdError;
        for (fs::directory_iterator fd(process->path() / "fd", fdError);
             !fdError && fd != fs::directory_iterator(); fd.increment(fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd->path(), linkError) == path)
                return true;
        }
    }
    return false;
}

QString systemError(const char *what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray escaped(const QByteArray &bytes) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        }
    }
    return out;
}

QByteArray outcomeWord(CommandOutcome outcome) {
    switch (outcome) {
    case CommandOutcome::Query:
        return "query";
    case CommandOutcome::Set:
        return "set";
    case CommandOutcome::Ignored:
        return "ignored";
    case CommandOutcome::Unknown:
        break;
    }
    return "unknown";
}

} // namespace

PtyServer::PtyServer(SupplyEngine &engine, ServerOptions options, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_options(std::move(options))
    , m_random(m_options.seed) {
    m_writeTimer.setSingleShot(true);
    connect(&m_writeTimer, &QTimer::timeout, this, &PtyServer::pump);
    m_hangupTimer.setInterval(HangupPollMs);
    connect(&m_hangupTimer, &QTimer::timeout, this, &PtyServer::checkHangup);
    m_clock.start();
}

PtyServer::~PtyServer() {
    stop();
}

std::optional<QString> PtyServer::start() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return systemError("posix_openpt");
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (::grantpt(m_master) != 0)
        return systemError("grantpt");
    if (::unlockpt(m_master) != 0)
        return systemError("unlockpt");
    char name[256];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return systemError("ptsname_r");
    m_slavePath = QString::fromLocal8Bit(name);

    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return systemError("open slave");
    termios raw{};
    if (::tcgetattr(m_slave, &raw) != 0)
        return systemError("tcgetattr");
    ::cfmakeraw(&raw);
    if (::tcsetattr(m_slave, TCSANOW, &raw) != 0)
        return systemError("tcsetattr");

    if (!m_options.tracePath.isEmpty()) {
        m_trace.setFileName(m_options.tracePath);
        if (!m_trace.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("trace %1: %2").arg(m_options.tracePath, m_trace.errorString());
    }

    if (!m_options.linkPath.isEmpty()) {
        const QByteArray link = QFile::encodeName(m_options.linkPath);
        // Replace a stale link of an earlier run, but never a file.
        if (QFileInfo(m_options.linkPath).isSymLink())
            ::unlink(link.constData());
        if (::symlink(name, link.constData()) != 0)
            return systemError("symlink");
        m_linked = true;
    }

    // Without the watch the supply still serves; only a dead client's lock stays.
    m_closeWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_closeWatch >= 0 && ::inotify_add_watch(m_closeWatch, name, IN_CLOSE) >= 0) {
        m_closeNotifier = new QSocketNotifier(m_closeWatch, QSocketNotifier::Read, this);
        connect(m_closeNotifier, &QSocketNotifier::activated, this, &PtyServer::onSlaveClosed);
    }

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyServer::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyServer::pump);
    return std::nullopt;
}

void PtyServer::stop() {
    m_writeTimer.stop();
    m_hangupTimer.stop();
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    delete m_closeNotifier;
    m_closeNotifier = nullptr;
    if (m_closeWatch >= 0)
        ::close(m_closeWatch);
    m_closeWatch = -1;
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = -1;
    if (m_linked) {
        // Only our own link: another run may have replaced it since.
        const QByteArray link = QFile::encodeName(m_options.linkPath);
        if (QFileInfo(m_options.linkPath).symLinkTarget() == m_slavePath)
            ::unlink(link.constData());
        m_linked = false;
    }
    m_trace.close();
}

void PtyServer::onReadable() {
    for (const QByteArray &reply : readCommands())
        enqueue(reply);
}

QList<QByteArray> PtyServer::readCommands() {
    QList<QByteArray> replies;
    char buffer[ReadBlock];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (const Exchange &exchange : m_engine.feed(QByteArrayView(buffer, n))) {
            trace(exchange);
            if (!exchange.reply.isEmpty())
                replies.append(exchange.reply);
        }
    }
    return replies;
}

void PtyServer::onSlaveClosed() {
    // The events only say that somebody closed it (equal ones run together), so who still
    // holds it is looked up.
    alignas(inotify_event) char events[ReadBlock];
    while (::read(m_closeWatch, events, sizeof events) > 0) {
    }
    const std::string slave = QFile::encodeName(m_slavePath).toStdString();
    if (m_slave < 0 || openElsewhere(slave))
        return;
    int locked = 0;
    ::ioctl(m_slave, TIOCGEXCL, &locked);
    if (locked)
        ::ioctl(m_slave, TIOCNXCL);
    // A client that opened meanwhile, while the look went past it, has just taken the
    // lock: it gets it back, and its replies stay.
    if (openElsewhere(slave)) {
        if (locked)
            ::ioctl(m_slave, TIOCEXCL);
        return;
    }
    // Nobody listens: what the supply still had to say is lost, as on a real line, and does
    // not reach the next client. That includes the answers to commands the client wrote
    // just before it closed, still waiting to be read: they take effect unanswered. A
    // client that opened while the look went past it may have written them itself: then
    // they are answered, as a real line would answer whoever listens now.
    const QList<QByteArray> replies = readCommands();
    if (openElsewhere(slave)) {
        for (const QByteArray &reply : replies)
            enqueue(reply);
        return;
    }
    dropReplies();
    ::tcflush(m_slave, TCIFLUSH);
}

void PtyServer::dropReplies() {
    m_queue.clear();
    m_queuedBytes = 0;
    m_writeTimer.stop();
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void PtyServer::beginHangup() {
    // No more replies; let the client read the last one before the line goes.
    m_readNotifier->setEnabled(false);
    dropReplies();
    m_hangupClock.start();
    m_hangupTimer.start();
}

void PtyServer::checkHangup() {
    int unread = 0;
    if (m_slave >= 0 && ::ioctl(m_slave, TIOCINQ, &unread) == 0 && unread > 0 &&
        !m_hangupClock.hasExpired(HangupDrainMs))
        return;
    m_hangupTimer.stop();
    stop();
    emit hungUp();
}

void PtyServer::trace(const Exchange &exchange) {
    if (!m_trace.isOpen())
        return;
    const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1();
    m_trace.write(stamp + ' ' + escaped(exchange.command) + "CR " + outcomeWord(exchange.outcome) +
                  '\n');
    m_trace.flush();
}

QByteArray PtyServer::withNoise(const QByteArray &reply) {
    if (m_options.noiseRate <= 0.0)
        return reply;
    QByteArray out;
    for (const char c : reply) {
        if (m_random.generateDouble() < m_options.noiseRate)
            out += char(m_random.bounded(256));
        out += c;
    }
    return out;
}

void PtyServer::enqueue(const QByteArray &reply) {
    // Hanging up: commands read in the same go as the last answered one get no reply.
    if (m_hangupClock.isValid())
        return;
    QByteArray bytes = withNoise(reply);
    if (m_queuedBytes + bytes.size() > QueueLimitBytes)
        return;
    m_queuedBytes += bytes.size();
    m_queue.append({m_clock.elapsed() + m_options.delay.count(), std::move(bytes)});
    if (!m_writeTimer.isActive() && !(m_writeNotifier && m_writeNotifier->isEnabled()))
        pump();
}

void PtyServer::pump() {
    if (m_master < 0)
        return;
    m_writeNotifier->setEnabled(false);
    while (!m_queue.isEmpty()) {
        Pending &head = m_queue.first();
        const qint64 wait = head.dueMs - m_clock.elapsed();
        if (wait > 0) {
            m_writeTimer.start(int(wait));
            return;
        }
        const qsizetype size = m_options.chunk > 0
                                   ? std::min<qsizetype>(m_options.chunk, head.bytes.size())
                                   : head.bytes.size();
        const ssize_t n = ::write(m_master, head.bytes.constData(), size_t(size));
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                m_writeNotifier->setEnabled(true);
            else
                dropReplies();
            return;
        }
        head.bytes.remove(0, n);
        m_queuedBytes -= n;
        if (head.bytes.isEmpty()) {
            m_queue.removeFirst();
            ++m_repliesWritten;
            if (m_options.hangupAfter > 0 && m_repliesWritten >= m_options.hangupAfter) {
                beginHangup();
                return;
            }
        }
        if (m_options.chunk > 0 && !m_queue.isEmpty()) {
            m_writeTimer.start(ChunkGapMs);
            return;
        }
    }
}

} // namespace Qelvan
