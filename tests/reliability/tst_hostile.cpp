// Hostile text, through the real window: what a device sends is shown literally and never
// as markup; what an operator types or pastes gets a clear message or the panel's normal
// answer, and never a crash.

#include "commlog.h"
#include "deviceserialport.h"
#include "panelfixture.h"
#include "pty.h"
#include "realpanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qelvan;

namespace {

// QCOMPARE matches these texts character for character, so the full-width colon, the spelling and
// the capitals have to stay exactly as the window shows them.
const QString ClosedStatus = QStringLiteral("STATUS：COM Port Cloced");
const QString NotFoundMessage = QStringLiteral("没有发现此串口或被占用");
// A recorded box is one string: kind, title and message joined by bars. The two titles differ in
// letter case, so the constants cannot share one.
const QString RetryBox = QStringLiteral("warning|QELVAN电源|没有成功，请重试");
const QString OutOfRangeBox = QStringLiteral("notice|Qelvan电源|设定值超出合法范围");

// Closed before it goes, as the program ends it.
struct ClosingRealPanel : RealPanel {
    // A derived destructor runs before the base class is torn down, so the window and what it uses
    // still exist while it handles the close.
    ~ClosingRealPanel() { window->close(); }
};

// The window over the fake port, closed before it goes.
struct FakePanel : PanelFixture {
    // The same order as above. closedWhileTyping takes a bare PanelFixture instead, because it
    // needs the window destroyed without this close.
    ~FakePanel() { window->close(); }
};

// How an operator's text reaches an entry box.
enum class Entry { Typed, Pasted };

// How a typed port name climbs out to a file.
enum class Climb { OutOfDev, OutOfWorkingDir };

// Typed text arrives as one key event per character, pasted text as a single insertion through
// Ctrl+V, so the box's length limit is met in both ways. The box is cleared first, so only the new
// text is judged. Pasting replaces what the clipboard held.
void enter(QLineEdit *box, const QString &text, Entry how) {
    box->setFocus();
    box->clear();
    if (how == Entry::Typed) {
        QTest::keyClicks(box, text);
    } else {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
}

// Every label shows plain text, except the two port pictures, which show no text at all.
void verifyLabelsPlain(const QWidget *window) {
    // findChildren searches the whole tree below the window, so labels inside nested containers
    // are checked as well.
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        // A QLabel starts out as Qt::AutoText, which guesses whether a text is markup. A label
        // therefore has to be set to PlainText explicitly to pass here; one left at the default
        // passes only while it is empty.
        if (label->textFormat() == Qt::PlainText)
            continue;
        // The failure message is the label's object name. A failing QVERIFY2 returns from this
        // helper, not from the test function that called it.
        QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName()));
    }
}

} // namespace

// Qt Test runs each test slot once per row of the _data slot with the same name. The window is
// created inside the test function, so no row sees what an earlier one left behind.
class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void deviceText_data();
    void deviceText();

    void portTexts_data();
    void portTexts();
    void climbingNameLeavesFileAlone_data();
    void climbingNameLeavesFileAlone();
    void lineSettings_data();
    void lineSettings();

    void entryBoxes_data();
    void entryBoxes();

    void typedRatings_data();
    void typedRatings();

    void closedWhileTyping_data();
    void closedWhileTyping();
};

// A row gives the reply line the window is made to wait for, the raw bytes sent, and the text
// expected in the label, which is the reply without its CR LF.
void TestHostile::deviceText_data() {
    QTest::addColumn<qint16>("position");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");

    const QByteArray markup = "<b>x</b><img src=\"file:///etc/passwd\">,a,b,c,d";
    QTest::newRow("identityMarkup") << qint16(IdentityLine) << markup + "\r\n"
                                    << QString::fromLatin1(markup);
    // Entities must not be decoded either: the label has to keep the four characters of "&lt;" and
    // not turn them into "<".
    QTest::newRow("identityEntities")
        << qint16(IdentityLine) << QByteArray("&lt;b&gt;x&amp;&#65;,1,2,3,4,5,6\r\n")
        << QStringLiteral("&lt;b&gt;x&amp;&#65;,1,2,3,4,5,6");
    QTest::newRow("identityLink") << qint16(IdentityLine)
                                  << QByteArray("<a href=\"http://x/\">a</a>,<hr>,<br>,x\r\n")
                                  << QStringLiteral("<a href=\"http://x/\">a</a>,<hr>,<br>,x");
    // NUL, escape and bytes above 127 arrive as the characters of those codes.
    QTest::newRow("identityControlBytes")
        << qint16(IdentityLine) << QByteArray("\x1b[2J\x07<i>,\xff\xe9,\x01,0123456789\r\n", 26)
        << QString::fromLatin1("\x1b[2J\x07<i>,\xff\xe9,\x01,0123456789", 24);
    // The length is passed explicitly because a plain C string would end at the NUL and leave just
    // "a". It is 28 bytes with CR LF and 26 without; a new text here needs both counts redone.
    QTest::newRow("identityNul") << qint16(IdentityLine)
                                 << QByteArray("a\0b,<u>c</u>,0123456789xyz\r\n", 28)
                                 << QString::fromLatin1("a\0b,<u>c</u>,0123456789xyz", 26);
    QTest::newRow("versionScript")
        << qint16(VersionLine) << QByteArray("<script>alert(1)</script>\r\n")
        << QStringLiteral("<script>alert(1)</script>");
    QTest::newRow("versionTable") << qint16(VersionLine)
                                  << QByteArray("<table><tr><td>V9</td></tr></table>\r\n")
                                  << QStringLiteral("<table><tr><td>V9</td></tr></table>");
    QTest::newRow("versionImage") << qint16(VersionLine)
                                  << QByteArray("<img src=\"file:///etc/shadow\">\r\n")
                                  << QStringLiteral("<img src=\"file:///etc/shadow\">");
}

void TestHostile::deviceText() {
    QFETCH(qint16, position);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);

    FakePanel panel;
    panel.open();
    // Sets directly which reply is expected next. It has to come before the first inject, since
    // the same bytes go to a different label depending on this value.
    panel.state().myTimer = position;
    // In pieces, the way a slow line delivers it.
    panel.port.inject(reply.left(5));
    // The first five bytes contain no line end, so the reply completes only here. The cut also
    // falls inside tags: "<table>" arrives as "<tabl" and "e>".
    panel.port.inject(reply.mid(5));

    QLabel *label = position == IdentityLine ? panel.w().LabSeries : panel.w().LabVersion;
    QCOMPARE(label->text(), shown);
    // text() returns the string that was set, even when the label would draw it as markup. Only
    // the format proves that the tags are seen as characters.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    verifyLabelsPlain(panel.window.get());

    // The log keeps the reply as it came, up to its CR, and its box shows exactly that.
    const QString logged = QStringLiteral("\r\nRX<<:") + shown + QStringLiteral("\r\r\n");
    QVERIFY(panel.window->log().text().endsWith(logged));
    // The box is polled while events run, so it may fill a little later than the log. Only the
    // reply text is searched for, because toPlainText gives line breaks as a bare \n and could not
    // match the CRs in the log entry.
    QTRY_VERIFY(panel.w().TxtReceive->toPlainText().contains(shown));
}

// None of these texts names a port that can be opened, and portTexts expects the same refusal for
// each.
void TestHostile::portTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("veryLong") << QString(100000, QLatin1Char('A'));
    // 5000 characters in one path component, far more than the 255 bytes Linux file systems
    // usually allow for a name.
    QTest::newRow("veryLongPath") << QStringLiteral("/tmp/") + QString(5000, QLatin1Char('x'));
    QTest::newRow("controlCharacters") << QStringLiteral("\x01\x02\x1b[31mtty\x7f");
    QTest::newRow("onlyLineBreaks") << QStringLiteral("\t\r\n\v");
    QTest::newRow("comNegative") << QStringLiteral("COM-1");
    QTest::newRow("comExponent") << QStringLiteral("COM1e5");
    QTest::newRow("comHuge") << QStringLiteral("COM99999999999999999999999");
    // 1e400 is beyond the largest double, about 1.8e308, so the number after COM cannot be held as
    // a finite value.
    QTest::newRow("comOverflow") << QStringLiteral("COM1e400");
    QTest::newRow("comHex") << QStringLiteral("COM&HFFFFFFFF");
    // A string of one NUL character, which is not the same as an empty string.
    QTest::newRow("nul") << QString(QChar(u'\0'));
    // A C call given this path would stop at the NUL and find /dev/null, which exists. The name
    // has to be refused as a whole, not opened in its shortened form.
    QTest::newRow("nulInPath") << QStringLiteral("/dev/null") + QChar(u'\0') + QStringLiteral("x");
    QTest::newRow("markup") << QStringLiteral("<b>COM3</b>");
    // This path exists but is a directory, so a check for existence alone would not refuse it.
    QTest::newRow("trailingSlash") << QStringLiteral("/dev/pts/");
}

void TestHostile::portTexts() {
    QFETCH(QString, text);
    ClosingRealPanel panel;
    panel.w().CboCom->setEditText(text);
    panel.w().CmdSwitch->click();
    QVERIFY(!panel.port.isOpen());
    QCOMPARE(panel.w().msgLab->text(), NotFoundMessage);
    // Comparing the whole list also proves that the box appeared once and that no other box came
    // with it.
    QCOMPARE(panel.prompter.boxes, QStringList{RetryBox});
    QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
    QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("打开串口"));

    // The window stays usable: a real port opens afterwards.
    Pty pty;
    QVERIFY(pty.ok());
    // The refusal above left its box in the list; without clearing it the final isEmpty check
    // would fail.
    panel.prompter.boxes.clear();
    panel.w().CboCom->setEditText(pty.slavePath());
    panel.w().CmdSwitch->click();
    QVERIFY(panel.port.isOpen());
    QVERIFY(panel.prompter.boxes.isEmpty());
}

void TestHostile::climbingNameLeavesFileAlone_data() {
    QTest::addColumn<Climb>("climb");
    QTest::newRow("outOfDev") << Climb::OutOfDev;
    QTest::newRow("outOfWorkingDir") << Climb::OutOfWorkingDir;
}

// A plain name is looked up under /dev, and one starting with "./" or "../" from the working
// directory; either can climb out to a file that is no port, which is left as it was.
void TestHostile::climbingNameLeavesFileAlone() {
    QFETCH(Climb, climb);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The path must be absolute: its leading slash joins it to "pts/../.." further down.
    const QString target = QFileInfo(dir.filePath(QStringLiteral("file"))).absoluteFilePath();
    const QByteArray content = "not a port\n";
    {
        // The inner scope destroys the QFile, which flushes and closes it, before the modification
        // time is read. A later flush would change the time and fail the last check.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QDateTime modified = QFileInfo(target).lastModified();

    // With a target of /tmp/d/file the first form is "pts/../../tmp/d/file". Under /dev, the first
    // ".." leads from pts back to /dev and the second to the root, so it ends at /tmp/d/file.
    const QString name = climb == Climb::OutOfDev ? QStringLiteral("pts/../..") + target
                                                  : QDir::current().relativeFilePath(target);
    // The name really reaches the file, or the test would prove nothing.
    const QString resolved = climb == Climb::OutOfDev ? QStringLiteral("/dev/") + name : name;
    // If the temporary directory lay below the working directory, the relative name would have no
    // "../" and the row would not climb at all.
    QVERIFY2(climb == Climb::OutOfDev || name.startsWith(QStringLiteral("../")), qPrintable(name));
    // canonicalFilePath resolves ".." and symbolic links, and gives an empty string for a path
    // that does not exist. A name that misses the file therefore fails here.
    QCOMPARE(QFileInfo(resolved).canonicalFilePath(), QFileInfo(target).canonicalFilePath());

    ClosingRealPanel panel;
    panel.w().CboCom->setEditText(name);
    panel.w().CmdSwitch->click();
    QVERIFY(!panel.port.isOpen());
    QCOMPARE(panel.w().msgLab->text(), NotFoundMessage);
    QCOMPARE(panel.prompter.boxes, QStringList{RetryBox});
    QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);

    QFile after(target);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), content);
    // The time catches what the content check cannot: a write that puts the same bytes back.
    QCOMPARE(QFileInfo(target).lastModified(), modified);
}

// Each row departs from 9600, NONE, 8 and 1 in a single setting, so the outcome can be put down to
// that one. "refused" means the message and the retry box, "nothing" means the click leaves no
// trace in the window.
void TestHostile::lineSettings_data() {
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<QString>("outcome"); // "refused", "nothing" or "opened"

    // The settings are read as UTF-8 because one parity is a full-width letter, which takes three
    // bytes in the source string.
    const auto row = [](const char *tag, const char *baud, const char *parity, const char *data,
                        const char *stop, const char *outcome) {
        QTest::newRow(tag) << QString::fromUtf8(baud) << QString::fromUtf8(parity)
                           << QString::fromUtf8(data) << QString::fromUtf8(stop)
                           << QString::fromLatin1(outcome);
    };
    row("baudZero", "0", "NONE", "8", "1", "refused");
    row("baudNegative", "-9600", "NONE", "8", "1", "refused");
    // The largest unsigned 32-bit number is 4294967295, so a conversion that wrapped round would
    // produce some other rate.
    row("baudBeyond32Bits", "99999999999", "NONE", "8", "1", "refused");
    row("baudExponent", "96e2", "NONE", "8", "1", "refused");
    row("baudBlank", " 9600", "NONE", "8", "1", "refused");
    row("baudEmpty", "", "NONE", "8", "1", "refused");
    row("parityQuestionMark", "9600", "?", "8", "1", "refused");
    row("parityFullWidth", "9600", "Ｎ", "8", "1", "refused");
    // Data bits are rounded half to even: 8.5 opens with 8, where 9 would be refused.
    row("dataBitsHalf", "9600", "NONE", "8.5", "1", "opened");
    // A pseudo-terminal carries neither parity nor short words, and says so only when
    // asked after the open.
    row("parityTheLineDrops", "9600", "ENEV", "8", "1", "refused");
    row("dataBitsTheLineWidens", "9600", "NONE", "7", "1", "refused");
    row("dataBitsFour", "9600", "NONE", "4", "1", "refused");
    row("dataBitsNine", "9600", "NONE", "9", "1", "refused");
    // Compare the two rows above: 4 and 9 are usable numbers that get refused, while 1e400, 99999
    // and a control character do not fit a 16-bit number and end the click silently.
    row("dataBitsOverflow", "9600", "NONE", "1e400", "1", "nothing");
    row("dataBitsBeyond16Bits", "9600", "NONE", "99999", "1", "nothing");
    row("dataBitsControl", "9600", "NONE", "\x01", "1", "nothing");
    row("stopBitsOneAndAHalf", "9600", "NONE", "8", "1.5", "refused");
    row("stopBitsThree", "9600", "NONE", "8", "3", "refused");
    row("stopBitsNegative", "9600", "NONE", "8", "-1", "refused");
    // Again the silent outcome, because the text is no number; 1.5, 3 and -1 are numbers and are
    // refused.
    row("stopBitsText", "9600", "NONE", "8", "one", "nothing");
}

void TestHostile::lineSettings() {
    QFETCH(QString, baud);
    QFETCH(QString, parity);
    QFETCH(QString, dataBits);
    QFETCH(QString, stopBits);
    QFETCH(QString, outcome);

    // Declared before the panel and so destroyed after it: the pseudo-terminal is still there when
    // the panel closes its window.
    Pty pty;
    QVERIFY(pty.ok());
    ClosingRealPanel panel;
    panel.w().CboBaudrate->setEditText(baud);
    panel.w().CboParitybit->setEditText(parity);
    panel.w().CboDatabit->setEditText(dataBits);
    panel.w().CboStopbit->setEditText(stopBits);
    panel.w().CboCom->setEditText(pty.slavePath());
    panel.w().CmdSwitch->click();

    if (outcome == QLatin1String("opened")) {
        QVERIFY(panel.port.isOpen());
        QVERIFY(panel.prompter.boxes.isEmpty());
        // The status repeats the settings as typed, with parity cut to its first letter. The
        // dataBitsHalf row on /dev/pts/3 gives "/dev/pts/3 OPEND，9600,N,8.5,1", with 8.5 and not
        // the 8 the port was opened with.
        QCOMPARE(panel.w().TxtStatus->text(), QStringLiteral("STATUS：") + pty.slavePath() +
                                                  QStringLiteral(" OPEND，") + baud + ',' +
                                                  parity.left(1) + ',' + dataBits + ',' + stopBits);
    } else if (outcome == QLatin1String("nothing")) {
        QVERIFY(!panel.port.isOpen());
        QVERIFY(panel.prompter.boxes.isEmpty());
        QCOMPARE(panel.w().msgLab->text(), QString());
        // Empty, not ClosedStatus: a refused open writes the closed status, whereas this click
        // ends before any status is written.
        QCOMPARE(panel.w().TxtStatus->text(), QString());
    } else {
        QVERIFY(!panel.port.isOpen());
        QCOMPARE(panel.w().msgLab->text(), NotFoundMessage);
        QCOMPARE(panel.prompter.boxes, QStringList{RetryBox});
        QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
    }
}

void TestHostile::entryBoxes_data() {
    // Ratings "30  V" and "5   A", independent: CV 0..31.5, CC 0..5.25, OVP 3..33, OCP 0.5..5.5.
    QTest::addColumn<int>("row");
    QTest::addColumn<Entry>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value"); // what is sent after the prefix; empty: the box

    const char *names[] = {"cv", "cc", "ovp", "ocp"};
    for (int row = 0; row < 4; ++row) {
        // Zero lies inside the CV and CC ranges but below the OVP minimum of 3 and the OCP minimum
        // of 0.5. A text that reads as 0 is thus sent in the first two rows and answered with the
        // box in the other two.
        const bool setpoint = row < 2;
        // Tags combine both names, as in "ovp_typedLong", so a single case can be run by itself
        // for one of the four boxes.
        const auto add = [&](const char *tag, Entry how, const QString &text, const char *value) {
            QTest::addRow("%s_%s", names[row], tag)
                << row << how << text << QString::fromLatin1(value);
        };
        // Six characters at most: the rest of a long text never reaches the box.
        add("typedLong", Entry::Typed, QStringLiteral("1234567890123"), "");
        // The box keeps "300000", which is above all four maxima.
        add("pastedLong", Entry::Pasted, QStringLiteral("3") + QString(5000, QLatin1Char('0')), "");
        // Six characters leave "4.5" and three blanks, so the pasted command never gets to the
        // port. 4.5 was usable for all four rows: it lies between the highest minimum, 3, and the
        // lowest maximum, 5.25.
        add("pastedDigitsThenJunk", Entry::Pasted, QStringLiteral("4.5   VOLTage:LEVel 99CR"),
            "4.5");
        add("typedOverflow", Entry::Typed, QStringLiteral("1e400"), "");
        add("typedHugeHex", Entry::Typed, QStringLiteral("&HFFFFFFFF"), "");
        add("typedNegativeZero", Entry::Typed, QStringLiteral("-0"), setpoint ? "0" : "");
        // Exactly six characters, so the text fits whole. The value is too small for a double and
        // becomes 0.
        add("typedTinyExponent", Entry::Typed, QStringLiteral("1e-400"), setpoint ? "0" : "");
        add("pastedLineBreaks", Entry::Pasted, QStringLiteral("4\r\nX"), "4");
        // The value ends at the NUL; joining the two digits to 45 would be out of range and bring
        // up the box.
        add("pastedNul", Entry::Pasted, QStringLiteral("4") + QChar(u'\0') + QStringLiteral("5"),
            "4");
        // Full-width digits do not count as digits here: the text reads as 0, not 12.
        add("pastedFullWidthDigits", Entry::Pasted, QStringLiteral("１２"), setpoint ? "0" : "");
        // The box holds "<b>1</", which does not begin with a number and so reads as 0.
        add("typedMarkup", Entry::Typed, QStringLiteral("<b>1</b>"), setpoint ? "0" : "");
    }
}

void TestHostile::entryBoxes() {
    QFETCH(int, row);
    QFETCH(Entry, how);
    QFETCH(QString, text);
    QFETCH(QString, value);

    FakePanel panel;
    // The ratings set the limits the expected values rely on, so they are picked before a button
    // is clicked.
    PanelFixture::pick(panel.w().PowerTypeCombVol, QStringLiteral("30  V"));
    PanelFixture::pick(panel.w().PowerTypeCombCur, QStringLiteral("5   A"));
    panel.open();
    QLineEdit *box = entryBox(panel.w(), row);
    enter(box, text, how);
    QVERIFY(box->text().size() <= 6);
    setButton(panel.w(), row)->click();

    // Indexed by row, so the order has to stay the same as in the names array of entryBoxes_data.
    const char *prefixes[] = {"VOLTage:LEVel ", "CURRent:LEVel ", "VOLTage:PROTection:LEVel ",
                              "CURRent:PROTection:LEVel "};
    if (value.isEmpty()) {
        QCOMPARE(panel.prompter.boxes, QStringList{OutOfRangeBox});
        QVERIFY(panel.port.writes.isEmpty());
    } else {
        QVERIFY(panel.prompter.boxes.isEmpty());
        // The command ends in the two letters C and R, not in a carriage return: 4.5 in the first
        // box is sent as "VOLTage:LEVel 4.5CR". Comparing the list also proves there was exactly
        // one write.
        QCOMPARE(panel.port.writes,
                 QList<QByteArray>{QByteArray(prefixes[row]) + value.toLatin1() + "CR"});
    }
    QVERIFY(panel.window->isVisible());
}

void TestHostile::typedRatings_data() {
    // A typed rating is read when a tracking-mode reply changes the mode; here to series
    // (reply 2) for the voltage side and to parallel (reply 1) for the current side.
    QTest::addColumn<bool>("voltageSide");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("setpointLabel"); // empty: the display is left as it was
    QTest::addColumn<QString>("protectionLabel");

    const auto volts = [](const char *tag, const QString &typed, const QString &set,
                          const QString &protect) {
        QTest::newRow(tag) << true << typed << set << protect;
    };
    const auto amps = [](const char *tag, const QString &typed, const QString &set,
                         const QString &protect) {
        QTest::newRow(tag) << false << typed << set << protect;
    };
    volts("voltsOverflow", QStringLiteral("1e400"), {}, {});
    volts("voltsBeyond16Bits", QStringLiteral("99999 V"), {}, {});
    // 16384 fits a signed 16-bit number, but series mode doubles it to 32768, one more than the
    // maximum of 32767.
    volts("voltsDoubledBeyond16Bits", QStringLiteral("16384 V"), {}, {});
    volts("voltsHex", QStringLiteral("&HFFFF"), {}, {});
    // -5 doubled is -10. The setpoint maximum is 1.05 times that, -10.5, and the protection range
    // runs from 0.1 to 1.1 times, -1 to -11. The second minus sign in the label belongs to the
    // number.
    volts("voltsNegative", QStringLiteral("-5 V"), QStringLiteral("恒压值范围: 0 --10.5"),
          QStringLiteral("过压值范围:-1 --11"));
    // An empty rating counts as 0 and the labels are rewritten, unlike the overflowing rows, which
    // leave them alone.
    volts("voltsEmpty", QString(), QStringLiteral("恒压值范围: 0 - 0"),
          QStringLiteral("过压值范围: 0 - 0"));
    volts("voltsMarkup", QStringLiteral("<b>30</b> V"), QStringLiteral("恒压值范围: 0 - 0"),
          QStringLiteral("过压值范围: 0 - 0"));
    // 400 nines are about 1e400, again beyond a double.
    volts("voltsVeryLong", QString(400, QLatin1Char('9')), {}, {});
    amps("ampsOverflow", QStringLiteral("1e400"), {}, {});
    // 1e308 is still a finite double; only the doubling for parallel mode takes it past the limit.
    amps("ampsDoubledOverflow", QStringLiteral("1e308 A"), {}, {});
    amps("ampsNegative", QStringLiteral("-5 A"), QStringLiteral("恒流值范围:0 - -10.5"),
         QStringLiteral("过流值范围: -1 - -11"));
    amps("ampsEmpty", QString(), QStringLiteral("恒流值范围:0 - 0"),
         QStringLiteral("过流值范围: 0 - 0"));
    amps("ampsVeryLong", QString(400, QLatin1Char('9')), {}, {});
}

void TestHostile::typedRatings() {
    QFETCH(bool, voltageSide);
    QFETCH(QString, typed);
    QFETCH(QString, setpointLabel);
    QFETCH(QString, protectionLabel);

    FakePanel panel;
    const PanelWidgets &w = panel.w();
    QComboBox *list = voltageSide ? w.PowerTypeCombVol : w.PowerTypeCombCur;
    QLabel *setLab = voltageSide ? w.VOLSetLab : w.CURSetLab;
    QLabel *protectLab = voltageSide ? w.OVPSetLab : w.OCPSetLab;
    // A listed rating comes first, so the labels hold a known range that the rows with no expected
    // text can be compared with.
    PanelFixture::pick(list, voltageSide ? QStringLiteral("30  V") : QStringLiteral("5   A"));
    const QString setBefore = setLab->text();
    const QString protectBefore = protectLab->text();

    // Typed as the operator types: into the list's edit field, with Enter at the end.
    QLineEdit *edit = list->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // The old text is deleted with its own key press, because the empty rows send no characters
    // that would replace the selection.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    // An editable combo box may complete what is typed to one of its entries. This makes sure the
    // rating read later is the operator's text.
    QCOMPARE(list->currentText(), typed);

    panel.open();
    // Set before the inject so that the reply is taken as a tracking mode; the mode change is what
    // makes the window read the typed rating.
    panel.state().myTimer = TrackingMode;
    panel.port.inject(voltageSide ? "2\r\n" : "1\r\n");

    if (setpointLabel.isEmpty()) {
        QCOMPARE(setLab->text(), setBefore);
        QCOMPARE(protectLab->text(), protectBefore);
    } else {
        QCOMPARE(setLab->text(), setpointLabel);
        QCOMPARE(protectLab->text(), protectionLabel);
    }
    // The limits never hold a value the range check cannot compare.
    for (const double limit :
         {panel.state().CVSetValueMax, panel.state().OVPSetValueMax, panel.state().OVPSetValueMin,
          panel.state().CCSetValueMax, panel.state().OCPSetValueMax, panel.state().OCPSetValueMin})
        QVERIFY(std::isfinite(limit));
    QVERIFY(panel.window->isVisible());
}

// The values are object names, looked up with findChild in the test.
void TestHostile::closedWhileTyping_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("portList") << QStringLiteral("CboCom");
    QTest::newRow("voltageRating") << QStringLiteral("PowerTypeCombVol");
    QTest::newRow("currentRating") << QStringLiteral("PowerTypeCombCur");
    QTest::newRow("baudList") << QStringLiteral("CboBaudrate");
}

void TestHostile::closedWhileTyping() {
    // The window goes while the operator is still typing into a list: the focus leaves the
    // list as the window closes, and the list reports what was typed. Nothing may reach the
    // window then (the sanitizer build sees a call into the half-destroyed window).
    QFETCH(QString, list);
    // Held by pointer so that the test chooses the moment of destruction, and a plain PanelFixture
    // because FakePanel would close the window first and take the focus away too early.
    auto panel = std::make_unique<PanelFixture>();
    panel->window->activateWindow();
    // A widget gets the keyboard focus only in an active window; without this wait hasFocus below
    // could stay false.
    QVERIFY(QTest::qWaitForWindowActive(panel->window.get()));
    auto *combo = panel->window->findChild<QComboBox *>(list);
    QVERIFY(combo);
    QLineEdit *edit = combo->lineEdit();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // No Enter follows, so the edit is still unfinished when the window goes.
    QTest::keyClicks(edit, QStringLiteral("12"));
    // This line is the test itself: there is nothing left to compare afterwards, and a failure
    // shows as a crash or a sanitizer report.
    panel.reset();
}

// Creates the application object the widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
