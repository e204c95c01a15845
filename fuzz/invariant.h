#pragma once

// What a fuzz target does when one of its invariants breaks: name it, show the input
// that broke it, and abort so that libFuzzer keeps the input as a crash.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace QelvanFuzz {

[[noreturn]] inline void fail(const char *what, const QByteArray &detail) {
    std::fprintf(stderr, "invariant broken: %s [%s]\n", what, detail.constData());
    std::abort();
}

[[noreturn]] inline void fail(const char *what, const QString &detail) {
    fail(what, detail.toLocal8Bit());
}

template <typename Detail = QString>
void check(bool ok, const char *what, const Detail &detail = {}) {
    if (!ok)
        fail(what, detail);
}

} // namespace QelvanFuzz
