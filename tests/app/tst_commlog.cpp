// The communication log: entry forms, the operator's own text, clearing, and the box.
#include "commlog.h"
#include "framepacer.h"
#include "pollstate.h"
#include "replyparser.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace Qelvan;

class TestCommLog : public QObject {
    Q_OBJECT

private slots:
    void entryForms_data();
    void entryForms();
    void operatorTextStays();
    void operatorTypesWhileEntriesPending();
    void operatorEditKeepsLineEnds_data();
    void operatorEditKeepsLineEnds();
    void deletionKeepsLoneCrApartFromLf();
    void clearing();
    void clearIfLonger_data();
    void clearIfLonger();
    void readingsLogAsOneByOne_data();
    void readingsLogAsOneByOne();
    void boxShowsEntriesAndFollowsNewest();
    void burstsAfterBurstAllReachTheBox();
    void undoLeavesEntries();
    void framePacing_data();
    void framePacing();
};

void TestCommLog::entryForms_data() {
    QTest::addColumn<QStringList>("entries"); // "S:cmd", "P:query", "R:text"
    QTest::addColumn<QString>("text");
    QTest::newRow("sentOnEmpty") << QStringList{"S:SOUR:MODE 0CR"}
                                 << QStringLiteral("TX>>:SOUR:MODE 0CR\r\n");
    QTest::newRow("sentThenReceived") << QStringList{"S:SOUR:MODE 0CR", "R:0"}
                                      << QStringLiteral("TX>>:SOUR:MODE 0CR\r\n\r\nRX<<:0\r\n");
    QTest::newRow("pollEndsInLfAlone") << QStringList{"P:APPL?CR", "R:1\r\n"}
                                       << QStringLiteral("TX>>:APPL?CR\n\r\nRX<<:1\r\n\r\n");
}

void TestCommLog::entryForms() {
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QPlainTextEdit box;
    CommLog log(&box);
    for (const QString &entry : entries) {
        const QString body = entry.mid(2);
        if (entry.startsWith(QLatin1String("S:")))
            log.LogSent(body);
        else if (entry.startsWith(QLatin1String("P:")))
            log.LogPoll(body);
        else
            log.LogReceived(body);
    }
    QCOMPARE(log.text(), text);
}

void TestCommLog::operatorTextStays() {
    QPlainTextEdit box;
    CommLog log(&box);
    QTest::keyClicks(&box, QStringLiteral("note"));
    log.LogSent(QStringLiteral("APPL 1CR"));
    log.LogReceived(QStringLiteral("1"));
    QCOMPARE(log.text(), QStringLiteral("noteTX>>:APPL 1CR\r\n\r\nRX<<:1\r\n"));
    log.flush();
    QCOMPARE(box.toPlainText(), QStringLiteral("noteTX>>:APPL 1CR\n\nRX<<:1\n"));
}

void TestCommLog::operatorTypesWhileEntriesPending() {
    QPlainTextEdit box;
    CommLog log(&box);
    log.LogSent(QStringLiteral("A"));
    log.flush();
    log.LogSent(QStringLiteral("B"));
    // Typed before the second entry reached the box: it stands before that entry.
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, QStringLiteral("x"));
    QCOMPARE(log.text(), QStringLiteral("TX>>:A\r\nxTX>>:B\r\n"));
    log.flush();
    QCOMPARE(box.toPlainText(), QStringLiteral("TX>>:A\nxTX>>:B\n"));
}

enum class Edit {
    TypeAtEnd,
    EnterAtEnd,
    ShiftEnterAtEnd,
    BackspaceAtEnd,
    TypeAtStart,
    TypeBetweenLines,
    DeleteAll
};
Q_DECLARE_METATYPE(Edit)

void TestCommLog::operatorEditKeepsLineEnds_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("text");
    // A poll entry (LF alone), then a version reply that holds its own CR.
    const QString logged = QStringLiteral("TX>>:VERS?CR\n\r\nRX<<:V2.10\r\r\n");
    QTest::newRow("typedAtEnd") << Edit::TypeAtEnd << logged + "x";
    QTest::newRow("enterIsCrLf") << Edit::EnterAtEnd << logged + "\r\n";
    QTest::newRow("shiftEnterIsCrLf") << Edit::ShiftEnterAtEnd << logged + "\r\nx";
    QTest::newRow("backspaceTakesOneLineEnd")
        << Edit::BackspaceAtEnd << QStringLiteral("TX>>:VERS?CR\n\r\nRX<<:V2.10\r");
    QTest::newRow("typedAtStart") << Edit::TypeAtStart << "x" + logged;
    QTest::newRow("typedOnEmptyLine")
        << Edit::TypeBetweenLines << QStringLiteral("TX>>:VERS?CR\nx\r\nRX<<:V2.10\r\r\n");
    QTest::newRow("allDeleted") << Edit::DeleteAll << QString();
}

// Whatever the operator changes, the rest of the log keeps its line ends as logged, so its
// length counts them as the length rule expects.
void TestCommLog::operatorEditKeepsLineEnds() {
    QFETCH(Edit, edit);
    QFETCH(QString, text);
    QPlainTextEdit box;
    CommLog log(&box);
    log.LogPoll(QStringLiteral("VERS?CR"));
    log.LogReceived(QStringLiteral("V2.10\r"));
    log.flush();
    switch (edit) {
    case Edit::ShiftEnterAtEnd:
        box.moveCursor(QTextCursor::End);
        QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(&box, QStringLiteral("x"));
        break;
    case Edit::TypeAtEnd:
    case Edit::EnterAtEnd:
    case Edit::BackspaceAtEnd:
        box.moveCursor(QTextCursor::End);
        if (edit == Edit::TypeAtEnd)
            QTest::keyClicks(&box, QStringLiteral("x"));
        else
            QTest::keyClick(&box, edit == Edit::EnterAtEnd ? Qt::Key_Return : Qt::Key_Backspace);
        break;
    case Edit::TypeAtStart:
        box.moveCursor(QTextCursor::Start);
        QTest::keyClicks(&box, QStringLiteral("x"));
        break;
    case Edit::TypeBetweenLines:
        box.moveCursor(QTextCursor::Start);
        box.moveCursor(QTextCursor::Down);
        QTest::keyClicks(&box, QStringLiteral("x"));
        break;
    case Edit::DeleteAll:
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Delete);
        break;
    }
    QCOMPARE(log.text(), text);
}

// A lone CR (a version reply's own) brought up to a lone LF by deletions: the box shows
// two line breaks there, and so must the log.
void TestCommLog::deletionKeepsLoneCrApartFromLf() {
    QPlainTextEdit box;
    CommLog log(&box);
    log.LogReceived(QStringLiteral("V2.10\r"));
    log.LogPoll(QStringLiteral("Q"));
    log.flush();
    // Blocks: "", "RX<<:V2.10", "" (after the lone CR), "TX>>:Q", "".
    const QTextBlock poll = box.document()->findBlockByNumber(3);
    QTextCursor cursor(poll);
    box.setTextCursor(cursor);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QCOMPARE(log.text(), QStringLiteral("\r\nRX<<:V2.10\rTX>>:Q\n"));
    // Now the poll entry itself, leaving its LF.
    const QTextBlock joined = box.document()->findBlockByNumber(2);
    cursor = QTextCursor(joined);
    cursor.setPosition(joined.position() + joined.length() - 1, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    QTest::keyClick(&box, Qt::Key_Delete);
    QCOMPARE(box.toPlainText(), QStringLiteral("\nRX<<:V2.10\n\n"));
    QCOMPARE(log.text(), QStringLiteral("\r\nRX<<:V2.10\r\r\n"));
}

namespace {

// `count` readings one after another, each on a line of its own.
struct Readings {
    explicit Readings(int count) {
        for (int i = 0; i < count; ++i)
            lines += QStringLiteral("+%1.00000E+00\r\n").arg(i % 10);
        run = ReadingRun{MeasuredVoltage, lines, 14, count, QString()};
    }
    QString lines;
    ReadingRun run;
};

} // namespace

void TestCommLog::clearing() {
    QPlainTextEdit box;
    CommLog log(&box);
    log.LogSent(QStringLiteral("OUTP 1CR"));
    const Readings one(1);
    log.LogReadings(one.run, 100);
    QVERIFY(!log.text().isEmpty());
    log.LogReadings(one.run, 5);
    QCOMPARE(log.text(), QString());
    // Nothing appended before the clear reaches the box after it.
    log.flush();
    QCOMPARE(box.toPlainText(), QString());
    log.LogSent(QStringLiteral("X"));
    log.ClearLog();
    log.flush();
    QCOMPARE(box.toPlainText(), QString());
}

// Readings taken together log exactly what they would one by one, each followed by the
// length rule, however often that empties the log.
// Only a log longer than the limit is emptied; one just at it stays.
void TestCommLog::clearIfLonger_data() {
    QTest::addColumn<int>("overLimit");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("belowLimit") << -1 << false;
    QTest::newRow("atLimit") << 0 << false;
    QTest::newRow("oneOver") << 1 << true;
}

void TestCommLog::clearIfLonger() {
    QFETCH(int, overLimit);
    QFETCH(bool, emptied);
    QPlainTextEdit box;
    CommLog log(&box);
    log.LogSent(QStringLiteral("OUTP 1CR"));
    const QString logged = log.text();
    log.clearIfLonger(logged.size() - overLimit);
    QCOMPARE(log.text(), emptied ? QString() : logged);
}

void TestCommLog::readingsLogAsOneByOne_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("limit");
    // An entry is 21 characters.
    QTest::newRow("underLimit") << QString() << 3 << 4000;
    QTest::newRow("emptiedOnce") << QString() << 10 << 100;
    QTest::newRow("emptiedByTheLast") << QString() << 5 << 104;
    QTest::newRow("atLimitKept") << QString() << 5 << 105;
    QTest::newRow("emptiedManyTimes") << QString() << 300 << 4000;
    QTest::newRow("earlierEntriesCount") << QStringLiteral("SOUR:MODE 0CR") << 4 << 100;
}

void TestCommLog::readingsLogAsOneByOne() {
    QFETCH(QString, before);
    QFETCH(int, count);
    QFETCH(int, limit);
    const Readings readings(count);

    QPlainTextEdit box;
    CommLog log(&box);
    QPlainTextEdit oneByOneBox;
    CommLog oneByOne(&oneByOneBox);
    if (!before.isEmpty()) {
        log.LogSent(before);
        oneByOne.LogSent(before);
    }
    log.LogReadings(readings.run, limit);
    for (qsizetype i = 0; i < count; ++i) {
        oneByOne.LogReceived(readings.run.reply(i).toString());
        if (oneByOne.text().size() > limit)
            oneByOne.ClearLog();
    }
    QCOMPARE(log.text(), oneByOne.text());
    log.flush();
    oneByOne.flush();
    QCOMPARE(box.toPlainText(), oneByOneBox.toPlainText());
}

void TestCommLog::boxShowsEntriesAndFollowsNewest() {
    QPlainTextEdit box;
    box.resize(200, 100);
    box.show();
    CommLog log(&box);
    for (int n = 0; n < 100; ++n)
        log.LogSent(QStringLiteral("VOLTage:LEVel %1CR").arg(n));
    // The box catches up at the next turn of the event loop, by itself.
    QTRY_VERIFY(box.toPlainText().endsWith(QStringLiteral("VOLTage:LEVel 99CR\n")));
    QVERIFY(box.verticalScrollBar()->maximum() > 0);
    QCOMPARE(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum());
}

// Bursts straight after one another are paced to the frame; none of them is lost or
// reordered on its way into the box.
void TestCommLog::burstsAfterBurstAllReachTheBox() {
    QPlainTextEdit box;
    CommLog log(&box);
    QString expected;
    for (int burst = 0; burst < 3; ++burst) {
        for (int n = 0; n < 5; ++n) {
            const QString reply = QStringLiteral("+%1.00000E+00").arg(burst * 5 + n);
            log.LogReceived(reply);
            expected += QStringLiteral("\r\nRX<<:") + reply + QStringLiteral("\r\n");
        }
        QCoreApplication::processEvents();
    }
    QCOMPARE(log.text(), expected);
    QTRY_COMPARE(box.toPlainText(), QString(expected).replace(QStringLiteral("\r\n"), "\n"));
}

// The operator's undo key in the box takes back nothing the panel logged.
void TestCommLog::undoLeavesEntries() {
    QPlainTextEdit box;
    CommLog log(&box);
    log.LogSent(QStringLiteral("APPL 1CR"));
    log.flush();
    log.LogReceived(QStringLiteral("1"));
    log.flush();
    const QString text = log.text();
    const QString shown = box.toPlainText();
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box.toPlainText(), shown);
    QCOMPARE(log.text(), text);
}

// One item goes up at once; several within a frame of the last showing wait for the
// frame's end, and are shown then.
void TestCommLog::framePacing_data() {
    QTest::addColumn<QStringList>("steps"); // "shown", "shownNothing", "countN", "forget", "ask"
    QTest::addColumn<bool>("runsNow");
    QTest::newRow("oneItem") << QStringList{"count1"} << true;
    QTest::newRow("floodBeforeAnyShowing") << QStringList{"count5"} << true;
    QTest::newRow("oneItemJustAfterShowing") << QStringList{"shown", "count1"} << true;
    QTest::newRow("floodJustAfterShowing") << QStringList{"shown", "count5"} << false;
    QTest::newRow("floodAfterRunShowingNothing") << QStringList{"shownNothing", "count5"} << true;
    QTest::newRow("oneItemAfterForgottenFlood")
        << QStringList{"shown", "count5", "forget", "count1"} << true;
    QTest::newRow("oneItemWhileFrameEndAwaited")
        << QStringList{"shown", "count5", "ask", "forget", "count1"} << false;
}

void TestCommLog::framePacing() {
    QFETCH(QStringList, steps);
    QFETCH(bool, runsNow);
    QObject context;
    int runs = 0;
    FramePacer pacer(&context, [&runs] { ++runs; });
    for (const QString &step : std::as_const(steps)) {
        if (step == u"shown")
            pacer.running();
        else if (step == u"shownNothing")
            pacer.running(false);
        else if (step == u"forget")
            pacer.forget();
        else if (step == u"ask")
            QVERIFY(!pacer.mayRunNow());
        else
            pacer.count(step.mid(5).toInt());
    }
    QCOMPARE(pacer.mayRunNow(), runsNow);
    if (!runsNow)
        QTRY_COMPARE(runs, 1);
}

QTEST_MAIN(TestCommLog)
#include "tst_commlog.moc"
