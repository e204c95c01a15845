/*
 * Runs the built panel executable as a child process in environments where no window can open, and
 * checks how it ends. Each data row gives extra environment settings and the whole text expected
 * on standard error; the one test body applies them to a cleaned environment and judges the exit.
 * The test itself needs no display.
 */
#include <QDir>
#include <QProcess>
#include <QtTest>

// The panel program started where it can open no window: one plain line, and exit code 1,
// never the toolkit's abort.
class TestStartMessages : public QObject {
    Q_OBJECT

private slots:
    void noWindowPossible_data();
    void noWindowPossible();
};

namespace {

// A display number no X server listens on here.
QString silentDisplay() {
    for (int n = 97;; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
}

} // namespace

// The message naming DISPLAY is expected only when no setting is given. Naming a platform brings
// the general message, even for xcb with DISPLAY still unset.
void TestStartMessages::noWindowPossible_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("message");

    const QString unreachable = QStringLiteral("qelvan: 无法连接图形显示，无法打开窗口\n");
    QTest::newRow("noDisplayNamed")
        << QStringList{}
        << QStringLiteral("qelvan: 没有可用的图形显示（未设置 DISPLAY），无法打开窗口\n");
    QTest::newRow("displayNotAnswering")
        << QStringList{QStringLiteral("DISPLAY=") + silentDisplay()} << unreachable;
    QTest::newRow("xcbWithoutDisplay")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")} << unreachable;
    QTest::newRow("unknownPlatform")
        << QStringList{QStringLiteral("QT_QPA_PLATFORM=nosuchplatform")} << unreachable;
}

void TestStartMessages::noWindowPossible() {
    QFETCH(QStringList, environment);
    QFETCH(QString, message);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Left in place, these would pass on the tester's own session and could let the panel open a
    // window.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(QString::fromLatin1(name));
    for (const QString &setting : environment) {
        // Splits at the first equals sign, so a value may contain further ones.
        const qsizetype eq = setting.indexOf(QLatin1Char('='));
        env.insert(setting.left(eq), setting.mid(eq + 1));
    }
    QProcess panel;
    panel.setProcessEnvironment(env);
    panel.start(QStringLiteral(QELVAN_PATH), {});
    QVERIFY(panel.waitForFinished(60000));
    // An abort would be reported as CrashExit and fail here.
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(panel.readAllStandardError()), message);
}

QTEST_GUILESS_MAIN(TestStartMessages)
#include "tst_startmessages.moc"
