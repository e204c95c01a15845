#pragma once

#include <QProcess>
#include <QStringList>
#include <QTest>

// One run of the virtual supply, ended when the object goes. Needs VSUPPLY_PATH.
class VirtualSupply {
public:
    static constexpr int StartTimeoutMs = 10000;

    explicit VirtualSupply(const QStringList &options) {
        m_process.setProgram(QStringLiteral(VSUPPLY_PATH));
        m_process.setArguments(options);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~VirtualSupply() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(StartTimeoutMs);
        }
    }
    QProcess &process() { return m_process; }
    // The slave path from the first line of output; empty if it never came.
    QString path() {
        if (m_path.isEmpty() &&
            QTest::qWaitFor([this] { return m_process.canReadLine(); }, StartTimeoutMs))
            m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return m_path;
    }

private:
    QProcess m_process;
    QString m_path;
};
