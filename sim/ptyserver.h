#pragma once

#include "supplyengine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class QSocketNotifier;

namespace Qelvan {

struct ServerOptions {
    QString linkPath;                   // a symbolic link to the slave, if not empty
    std::chrono::milliseconds delay{0}; // latency of every reply
    int chunk = 0;                      // write replies in pieces of this many bytes; 0: whole
    double noiseRate = 0.0;             // chance of a stray byte before each reply byte
    quint32 seed = 1;
    int hangupAfter = 0; // close the terminal after this many replies; 0: never
    QString tracePath;   // every command received, with a timestamp
};

// Serves the engine on a pseudo-terminal. It keeps a slave descriptor of its own open,
// so the master sees no hangup while clients open and close the slave. Because of that
// descriptor the terminal is never closed for good, so when a client closes it and no
// other process holds it, the server drops the exclusive-use lock a client may have left
// (a serial port's last close does that; without it a client that died leaves the port
// locked for everybody but root).
class PtyServer : public QObject {
    Q_OBJECT
public:
    PtyServer(SupplyEngine &engine, ServerOptions options, QObject *parent = nullptr);
    ~PtyServer() override;

    // Opens the terminal (and the link and the trace); gives the failure, if any.
    std::optional<QString> start();
    QString slavePath() const { return m_slavePath; }
    // Closes the terminal and removes the link.
    void stop();

signals:
    // The terminal was closed after the set number of replies.
    void hungUp();

private:
    struct Pending {
        qint64 dueMs;
        QByteArray bytes;
    };

    void onReadable();
    // Feeds what the client wrote to the engine; the replies it gives.
    QList<QByteArray> readCommands();
    void enqueue(const QByteArray &reply);
    void pump();
    void beginHangup();
    void checkHangup();
    void trace(const Exchange &exchange);
    void onSlaveClosed();
    void dropReplies();
    QByteArray withNoise(const QByteArray &reply);

    SupplyEngine &m_engine;
    ServerOptions m_options;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    bool m_linked = false;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    // Tells of every close of the slave by anybody.
    int m_closeWatch = -1;
    QSocketNotifier *m_closeNotifier = nullptr;
    QTimer m_writeTimer;
    QElapsedTimer m_clock;
    QTimer m_hangupTimer;
    QElapsedTimer m_hangupClock;
    QList<Pending> m_queue;
    qsizetype m_queuedBytes = 0;
    int m_repliesWritten = 0;
    QRandomGenerator m_random;
    QFile m_trace;
};

} // namespace Qelvan
