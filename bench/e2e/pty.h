#pragma once

#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace QelvanBench {

// A pseudo-terminal of the benchmark's own: the program under test opens the slave side,
// the benchmark writes the supply's replies into the master side.
class MasterPty {
public:
    MasterPty() {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd >= 0 && grantpt(m_fd) == 0 && unlockpt(m_fd) == 0)
            m_path = QString::fromLocal8Bit(ptsname(m_fd));
    }
    ~MasterPty() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MasterPty(const MasterPty &) = delete;
    MasterPty &operator=(const MasterPty &) = delete;

    bool ok() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // Writes everything, waiting at most `timeoutMs` for room each time; false on failure.
    bool writeAll(const char *data, size_t size, int timeoutMs = 2000) const {
        while (size > 0) {
            pollfd p{m_fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // One write of at most `size` bytes once there is room; the count written, or -1.
    ssize_t writeSome(const char *data, size_t size, int timeoutMs) const {
        pollfd p{m_fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready == 0)
            return 0;
        if (ready < 0)
            return errno == EINTR ? 0 : -1;
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0)
            return (errno == EINTR || errno == EAGAIN) ? 0 : -1;
        return n;
    }

    // Discards whatever the program under test wrote (the poll queries).
    void drain() const {
        char buffer[4096];
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) &&
               ::read(m_fd, buffer, sizeof buffer) > 0) {
        }
    }

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace QelvanBench
