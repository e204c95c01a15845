// The window with the fake port: start-up, the port toggle, the message line, a lost
// connection and the exit button.
#include "commlog.h"
#include "panelfixture.h"
#include "panelstyle.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace Qelvan;

namespace {

using Panel = PanelFixture;

// The first cast that fits decides which property is read; QAbstractButton covers both push and
// radio buttons. The fallback is deliberately not empty, so a control of an unhandled kind cannot
// pass a row that expects "".
QString textOf(QWidget *widget) {
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return group->title();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return plain->toPlainText();
    return QStringLiteral("<unknown kind>");
}

// True as soon as one pixel is not fully transparent, whatever its colour. A null pixmap gives an
// image of height 0, so the loops do not run and the result is false.
bool hasInk(const QPixmap &pixmap) {
    // A fixed 32-bit format with alpha makes the test the same for any source. A picture without
    // an alpha channel comes out with alpha 255 and counts as ink.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// Both status texts are compared character for character, full-width colon and comma included, so
// a change of wording in the window has to be made here as well.
const QString OpenStatus = QStringLiteral("STATUS：COM3 OPEND，9600,N,8,1");
const QString ClosedStatus = QStringLiteral("STATUS：COM Port Cloced");

// `widget` rendered on white into an image of `ratio` device pixels to one.
QImage renderedAt(QWidget &widget, qreal ratio) {
    // The image is sized in device pixels: a box of 160 by 140 at ratio 1.5 needs 240 by 210.
    // Setting the ratio afterwards lets the widget go on painting in its own logical units.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the widget may leave some of them untouched.
    // Without the fill, two renderings could differ for no reason of the style's.
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The tests of the window build a new Panel each
// time, so no row sees the state left by another; the two style comparisons need no window at all.
class TestQelvanMain : public QObject {
    Q_OBJECT

private slots:
    void initialControls_data();
    void initialControls();
    void startUpState();
    void startUpPortList_data();
    void startUpPortList();
    void everyControlInsideWindow();
    void boldTextsDrawnBold_data();
    void boldTextsDrawnBold();
    void pictures_data();
    void pictures();
    void groupBoxFrameAsFusionDrawsIt_data();
    void groupBoxFrameAsFusionDrawsIt();
    void scrollBarAsFusionDrawsIt_data();
    void scrollBarAsFusionDrawsIt();
    void typedTextIsNotCompleted_data();
    void typedTextIsNotCompleted();

    void toggleOpens_data();
    void toggleOpens();
    void toggleFails_data();
    void toggleFails();
    void toggleIgnoresBadNumberLists_data();
    void toggleIgnoresBadNumberLists();
    void toggleClosesOpenPort();
    void openStartsWithEmptyReceiveBuffer();
    void settingsChosenWhileOpenApplyAtNextOpen();

    void portChoice_data();
    void portChoice();

    void messageCountdown();
    void lostConnection();
    void exitClosesPort();
};

// One row per control: its object name and the text it must show before anything is clicked. The
// comparison is exact, so blanks, digits after the point and units in these literals all count.
void TestQelvanMain::initialControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const QList<QPair<const char *, const char *>> rows = {
        {"ClrAlarmAmd", "清除告警"},
        {"OutPutButton", "开"},
        {"Command1", "清除记录"},
        {"EndCmd", "退出"},
        {"Veries", "序列号"},
        {"LabSeries", ""},
        {"FrameVersion", "版本号"},
        {"LabVersion", ""},
        {"SERcmd", "串联"},
        {"INDcmd", "独立"},
        {"PARcmd", "并联"},
        {"OP1", "I路"},
        {"Op2", "II路"},
        {"Label4", "串口"},
        {"CboBaudrate", "9600"},
        {"Label5", "波特率"},
        {"CboParitybit", "NONE"},
        {"Label6", "校验位"},
        {"CboDatabit", "8"},
        {"Label7", "数据位"},
        {"CboStopbit", "1"},
        {"Label8", "停止位"},
        {"CmdSwitch", "打开串口"},
        {"SeekCmd", "开始巡检"},
        {"Label1", "电源型号:"},
        {"Label2", "-"},
        {"VOLSetLab", "电压设定(V):0 - 550"},
        {"OVPSetLab", "过压设置(V):0 - 550"},
        {"VOLSetCmd", "电压设定"},
        {"CVSetText", "0"},
        {"Label11", "V"},
        {"OVPSetCmd", "过压设定"},
        {"OVPSetText", "550"},
        {"Label12", "V"},
        {"CURSetLab", "恒流设定(A):0 - 5"},
        {"OCPSetLab", "过流设定(A):0 - 5"},
        {"CURSetCmd", "恒流设定"},
        {"CCSetText", "0"},
        {"Label13", "A"},
        {"OCPSetCmd", "过流设定"},
        {"OCPSetText", "0.102"},
        {"Label14", "A"},
        {"Frame2", "读取的电流电压及过流过压值"},
        {"Frame6", "当前电压(V)"},
        {"ReadVolLab", "0"},
        {"Frame7", "当前电流(A)"},
        {"ReadCurrentLab", "0.000"},
        {"Frame3", "恒压值(V)"},
        {"CVLab", "0"},
        {"Frame5", "恒流值(A)"},
        {"CCLab", "0.000"},
        {"OVP", "过压值(V)"},
        {"OVPLab", "0"},
        {"Frame4", "过流值(A)"},
        {"OCPLab", "0.000"},
        {"TxtReceive", ""},
        {"msgLab", ""},
        {"TxtStatus", ""},
        {"TxtRXCount", "RX:0"},
        {"TxtTXCount", "TX:0"},
        {"CmdClearCounter", "计数清零"},
        {"LblNewDate", "显示日前"},
        {"LblNowTime", "当前时间"},
        {"Frame1", ""},
        {"Frame8", ""},
        {"Frame9", ""},
        {"FrameIII", ""},
    };
    // The object name doubles as the row label, so a failed row says which control is wrong. The
    // texts go through fromUtf8 because they hold Chinese characters; the names are plain ASCII.
    for (const auto &row : rows)
        QTest::newRow(row.first) << QString::fromLatin1(row.first) << QString::fromUtf8(row.second);
}

void TestQelvanMain::initialControls() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    Panel panel;
    // Searching for QWidget finds a control of any class by its object name; textOf then picks the
    // property to read. A missing control stops the row here, before the pointer is used.
    auto *widget = panel.window->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(textOf(widget), text);
}

// Checks the window as built, with one extra port path handed in and no click or key sent.
void TestQelvanMain::startUpState() {
    Panel panel({QStringLiteral("/dev/pts/99")});
    const PanelWidgets &w = panel.w();
    QCOMPARE(panel.window->windowTitle(), QStringLiteral("Qelvan电源监控-V3.5"));
    QVERIFY(!panel.window->windowIcon().isNull());

    // The ports found plus the one given, none chosen.
    QVERIFY(w.CboCom->findText(QStringLiteral("/dev/pts/99")) >= 0);
    // Adding entries to a combo box can select the first one by itself, so the empty text has to
    // be checked apart from the list.
    QCOMPARE(w.CboCom->currentText(), QString());
    QCOMPARE(panel.window->state().MyOpenPort, quint8(0));

    QCOMPARE(w.PowerTypeCombVol->count(), 19);
    // The padding blanks belong to the entry: " 5  V" and "1   A" are matched as they stand in the
    // list.
    QCOMPARE(w.PowerTypeCombVol->itemText(0), QStringLiteral(" 5  V"));
    QCOMPARE(w.PowerTypeCombVol->itemText(18), QStringLiteral("500 V"));
    QCOMPARE(w.PowerTypeCombCur->count(), 24);
    QCOMPARE(w.PowerTypeCombCur->itemText(6), QStringLiteral("1   A"));
    QCOMPARE(w.PowerTypeCombVol->currentText(), QString());
    QCOMPARE(w.PowerTypeCombCur->currentText(), QString());
    QCOMPARE(w.CboBaudrate->currentIndex(), w.CboBaudrate->findText(QStringLiteral("9600")));
    QCOMPARE(w.CboParitybit->count(), 5);
    QCOMPARE(w.CboParitybit->itemText(2), QStringLiteral("ENEV"));

    for (QPushButton *b : {w.VOLSetCmd, w.OVPSetCmd, w.CURSetCmd, w.OCPSetCmd})
        QVERIFY(!b->isEnabled());
    QVERIFY(w.INDcmd->isChecked());
    QVERIFY(w.OP1->isChecked());
    QVERIFY(w.OP1->isEnabled() && w.Op2->isEnabled());
    // isVisible is true only when all the parents are shown too, so the two switch pictures can be
    // told apart only because the fixture's window is already on display.
    QVERIFY(w.ImgSwitchOff->isVisible());
    QVERIFY(!w.ImgSwitchOn->isVisible());
    QCOMPARE(panel.window->state().MsgDelayTime, qint16(0));
    QCOMPARE(w.CVSetText->maxLength(), 6);
    QCOMPARE(w.msgLab->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(w.ReadVolLab->palette().color(QPalette::Window), QColor(192, 192, 255));
    // A QLabel left on its default format would render a text that looks like markup as rich text.
    // Plain format shows such characters as they are.
    QCOMPARE(w.LabSeries->textFormat(), Qt::PlainText);
    QCOMPARE(w.LabVersion->textFormat(), Qt::PlainText);
    QVERIFY(w.ReadVolLab->font().families().contains(QStringLiteral("Noto Serif CJK SC")));
    QVERIFY(w.ReadVolLab->font().bold());
    // Nothing is sent or opened at start-up.
    QVERIFY(panel.port.writes.isEmpty());
    QVERIFY(!panel.port.isOpen());
}

// The first column is what the port search reports, the second what the box must list, in the same
// order. The empty row shows that the window also starts without a port.
void TestQelvanMain::startUpPortList_data() {
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("twoPorts") << QStringList{"COM1", "COM3"} << QStringList{"COM1", "COM3"};
    QTest::newRow("noPort") << QStringList{} << QStringList{};
}

void TestQelvanMain::startUpPortList() {
    QFETCH(QStringList, found);
    QFETCH(QStringList, listed);
    // The first argument, the ports given by hand, is empty here, so the box can only hold the
    // ports found.
    Panel panel({}, found);
    const PanelWidgets &w = panel.w();
    QStringList items;
    for (int i = 0; i < w.CboCom->count(); ++i)
        items << w.CboCom->itemText(i);
    QCOMPARE(items, listed);
    QCOMPARE(w.CboCom->currentText(), QString());
    QCOMPARE(panel.window->state().MyOpenPort, quint8(0));

    // With none chosen, the toggle fails as an absent port does.
    panel.clickToggle();
    QVERIFY(!panel.port.isOpen());
    QCOMPARE(w.msgLab->text(), QStringLiteral("没有发现此串口或被占用"));
    // The fake prompter keeps each box as kind, title and text joined by bars. Comparing the whole
    // list also proves that exactly one box came up.
    QCOMPARE(panel.prompter.boxes, QStringList{"warning|QELVAN电源|没有成功，请重试"});
    QCOMPARE(w.TxtStatus->text(), ClosedStatus);
}

void TestQelvanMain::everyControlInsideWindow() {
    Panel panel;
    QCOMPARE(panel.window->size(), QSize(628, 604));
    // Places left of or above the client area round to the nearest pixel too.
    QCOMPARE(panel.w().Frame1->pos(), QPoint(0, -4));
    QCOMPARE(panel.w().TxtStatus->pos(), QPoint(-4, 564));
    // Equal minimum and maximum sizes keep the window from being resized, so checking the controls
    // against one client size is enough.
    QVERIFY(panel.window->minimumSize() == panel.window->maximumSize());
    const QRect client = panel.window->rect();
    const auto widgets = panel.window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // isVisibleTo asks whether the widget would show if the window did, so the result does not
        // hang on the window itself. Widgets without an object name and hidden ones are passed
        // over.
        if (widget->objectName().isEmpty() || !widget->isVisibleTo(panel.window.get()))
            continue;
        // pos() counts from the direct parent, and many controls sit inside frames. mapTo turns
        // the corner into window coordinates so that it can be compared with the client area.
        const QRect r(widget->mapTo(panel.window.get(), QPoint(0, 0)), widget->size());
        // QRect::right() is left + width - 1, so in a window 628 wide the last allowed column is
        // 627. Left and top are not checked, because Frame1 and TxtStatus start at -4 on purpose.
        QVERIFY2(r.right() <= client.right() && r.bottom() <= client.bottom(),
                 qPrintable(widget->objectName()));
    }
}

void TestQelvanMain::boldTextsDrawnBold_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("reading") << QStringLiteral("ReadVolLab");
    QTest::newRow("setpointEntry") << QStringLiteral("CVSetText");
    QTest::newRow("messageLine") << QStringLiteral("msgLab");
}

void TestQelvanMain::boldTextsDrawnBold() {
    // The bold is made from the regular face: it must still come out thicker.
    QFETCH(QString, name);
    Panel panel;
    auto *widget = panel.window->findChild<QWidget *>(name);
    QVERIFY(widget);
    // Measures how dark a sample text comes out: a white pixel adds 0, a black one 255 and a
    // smoothed edge something between. Thicker strokes therefore give a larger sum for the same
    // text.
    const auto ink = [](const QFont &font) {
        QImage image(200, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("电源12.5"));
        painter.end();
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                sum += 255 - qGray(image.pixel(x, y));
        }
        return sum;
    };
    QFont regular = widget->font();
    regular.setBold(false);
    // A style name, when set, takes precedence over the weight when Qt matches a font. Left in
    // place, it could make the regular copy come out bold and spoil the comparison.
    regular.setStyleName(QString());
    QVERIFY(widget->font().bold());
    const qint64 bold = ink(widget->font());
    const qint64 plain = ink(regular);
    // Bold must be more than a tenth darker: with a plain sum of 100000 it has to exceed 110000.
    // If nothing is drawn at all, 0 > 0 is false and the row still fails.
    QVERIFY2(bold > plain * 11 / 10,
             qPrintable(QStringLiteral("%1 against %2").arg(bold).arg(plain)));
}

void TestQelvanMain::pictures_data() {
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"ClrAlarmAmd", "OutPutButton", "Command1", "EndCmd", "ImgSwitchOff", "ImgSwitchOn"})
        QTest::newRow(name) << QString::fromLatin1(name);
    // The empty name stands for the window itself, which pictures() takes as its cue to test the
    // window icon.
    QTest::newRow("window icon") << QString();
}

void TestQelvanMain::pictures() {
    QFETCH(QString, name);
    Panel panel;
    QWidget *widget =
        name.isEmpty() ? panel.window.get() : panel.window->findChild<QWidget *>(name);
    QVERIFY(widget);
    // The two switch pictures are labels that hold a pixmap and have no icon, so having ink is all
    // that is asked of them.
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QVERIFY(hasInk(label->pixmap()));
        return;
    }
    auto *button = qobject_cast<QPushButton *>(widget);
    // For the window the cast to QPushButton gives null, and the icon is then taken from the
    // window.
    const QIcon icon = button ? button->icon() : widget->windowIcon();
    const QPixmap normal = icon.pixmap(28, 28);
    QVERIFY(hasInk(normal));
    // The disabled picture must differ from the normal one, so that a control that cannot be used
    // also looks that way.
    QVERIFY(icon.pixmap(28, 28, QIcon::Disabled).toImage() != normal.toImage());
    // Drawn for the screen's pixels, not scaled up from a small picture.
    QCOMPARE(icon.pixmap(QSize(28, 28), 2.0).size(), QSize(56, 56));
}

// The rows cover what moves or changes the frame: a title, flat drawing and a check box. The
// titled box is repeated at 2.0 and 1.5 device pixels to one, where lines are rounded to other
// places.
void TestQelvanMain::groupBoxFrameAsFusionDrawsIt_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("titled") << QStringLiteral("序列号") << false << false << 1.0;
    QTest::newRow("untitled") << QString() << false << false << 1.0;
    QTest::newRow("flatUntitled") << QString() << true << false << 1.0;
    QTest::newRow("checkableUntitled") << QString() << false << true << 1.0;
    QTest::newRow("titledDoublePixels") << QStringLiteral("序列号") << false << false << 2.0;
    QTest::newRow("titledFractionalPixels") << QStringLiteral("序列号") << false << false << 1.5;
}

// The panel's style draws the group-box frame itself; it must land where Fusion's does and
// look the same, short of a few corner pixels rounded a little differently.
void TestQelvanMain::groupBoxFrameAsFusionDrawsIt() {
    QFETCH(QString, title);
    QFETCH(bool, flat);
    QFETCH(bool, checkable);
    QFETCH(qreal, ratio);
    // Builds the same box for either style, so the style is the only difference between the
    // images. setStyle does not take ownership; the box is gone when the lambda returns, well
    // before both styles are.
    const auto render = [&](QStyle *style) {
        QGroupBox box;
        box.setStyle(style);
        box.setTitle(title);
        box.setFlat(flat);
        box.setCheckable(checkable);
        box.resize(160, 140);
        return renderedAt(box, ratio);
    };
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    PanelStyle panelStyle;
    const QImage expected = render(fusion.get());
    const QImage drawn = render(&panelStyle);
    // Has to come before the loops, which read both images with the coordinates of one.
    QCOMPARE(drawn.size(), expected.size());
    int differing = 0;
    int largest = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            // The distance of two pixels is their largest difference in any one colour channel:
            // (200, 200, 200) against (190, 205, 200) gives 10.
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            differing += d > 0 ? 1 : 0;
            largest = std::max(largest, d);
        }
    }
    // Two limits work together: this one bounds how far a single pixel may be off, the next one
    // how many may be off at all.
    QVERIFY2(largest <= 24, qPrintable(QString::number(largest)));
    // The four corners' few pixels; a frame out of place differs along its whole length.
    QVERIFY2(differing <= 64 * ratio * ratio, qPrintable(QString::number(differing)));
}

// The lengths sit around the edges of a band of 47 rows: 47 fills one, 48 is one row over, and 95
// is 47 + 47 + 1, which leaves a single row for the third. The values of the tall bars put the
// slider at the top, in the middle and at the bottom.
void TestQelvanMain::scrollBarAsFusionDrawsIt_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("value");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("shortVertical") << 40 << Qt::Vertical << 50 << 1.0;
    QTest::newRow("oneBandExactly") << 47 << Qt::Vertical << 50 << 1.0;
    QTest::newRow("oneRowOverABand") << 48 << Qt::Vertical << 50 << 1.0;
    QTest::newRow("lastBandOneRow") << 95 << Qt::Vertical << 50 << 1.0;
    QTest::newRow("tallAtTop") << 300 << Qt::Vertical << 0 << 1.0;
    QTest::newRow("tallSliderAcrossBands") << 300 << Qt::Vertical << 47 << 1.0;
    QTest::newRow("tallAtBottom") << 300 << Qt::Vertical << 100 << 1.0;
    QTest::newRow("wideHorizontal") << 300 << Qt::Horizontal << 30 << 1.0;
    QTest::newRow("tallDoublePixels") << 300 << Qt::Vertical << 47 << 2.0;
    QTest::newRow("tallFractionalPixels") << 300 << Qt::Vertical << 47 << 1.5;
}

// Tall scroll bars are painted in bands; the picture must be Fusion's to the pixel.
void TestQelvanMain::scrollBarAsFusionDrawsIt() {
    QFETCH(int, length);
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, value);
    QFETCH(qreal, ratio);
    const auto render = [&](QStyle *style) {
        QScrollBar bar(orientation);
        bar.setStyle(style);
        // The range goes before the value because setValue clamps to it. Under the default maximum
        // of 99, the row that asks for 100 would stop one short.
        bar.setRange(0, 100);
        bar.setPageStep(20);
        bar.setValue(value);
        // The length runs along the bar's own direction, with 16 pixels across it in both cases.
        bar.resize(orientation == Qt::Vertical ? QSize(16, length) : QSize(length, 16));
        return renderedAt(bar, ratio);
    };
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    PanelStyle panelStyle;
    const QImage expected = render(fusion.get());
    QCOMPARE(render(&panelStyle), expected);
}

void TestQelvanMain::typedTextIsNotCompleted_data() {
    QTest::addColumn<QString>("name");
    for (const char *name : {"CboCom", "CboBaudrate", "CboParitybit", "CboDatabit", "CboStopbit",
                             "PowerTypeCombVol", "PowerTypeCombCur"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every box's edit field keeps the operator's keys as typed: the start of an entry stays the
// start, it is not completed to the entry.
void TestQelvanMain::typedTextIsNotCompleted() {
    QFETCH(QString, name);
    Panel panel;
    auto *box = panel.window->findChild<QComboBox *>(name);
    QVERIFY(box && box->isEditable());
    // The fixture must offer at least one port as well, or CboCom would have no entry to take a
    // first character from.
    QVERIFY(box->count() > 0);
    // Takes one character from a real entry, so that completion would have something to offer. For
    // PowerTypeCombVol the last entry is "500 V", so "5" is typed and "5" must remain.
    const QString start = box->itemText(box->count() - 1).left(1);
    // Completion follows the keys only in the focused field of a window on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(panel.window.get()));
    box->setFocus();
    // Emptied first, so that the text compared below comes from the key alone.
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), start);
    QCOMPARE(box->lineEdit()->text(), start);
    QCOMPARE(box->currentText(), start);
}

// The settings string is baud rate, first letter of the parity, data bits and stop bits, so ENEV
// with 1 stop bit gives 9600,E,8,1. The status line repeats it after the port name.
void TestQelvanMain::toggleOpens_data() {
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("status");
    QTest::newRow("startValues") << "NONE"
                                 << "1"
                                 << "9600,N,8,1" << OpenStatus;
    QTest::newRow("parityEnev") << "ENEV"
                                << "1"
                                << "9600,E,8,1" << QStringLiteral("STATUS：COM3 OPEND，9600,E,8,1");
    QTest::newRow("paritySpace") << "SPACE"
                                 << "2"
                                 << "9600,S,8,2"
                                 << QStringLiteral("STATUS：COM3 OPEND，9600,S,8,2");
    QTest::newRow("parityMark") << "MARK"
                                << "1"
                                << "9600,M,8,1" << QStringLiteral("STATUS：COM3 OPEND，9600,M,8,1");
    // Taken whole where the platform can set it (this one cannot: see the port's tests).
    QTest::newRow("oneAndAHalfStopBits")
        << "NONE"
        << "1.5"
        << "9600,N,8,1.5" << QStringLiteral("STATUS：COM3 OPEND，9600,N,8,1.5");
}

void TestQelvanMain::toggleOpens() {
    QFETCH(QString, parity);
    QFETCH(QString, stopBits);
    QFETCH(QString, settings);
    QFETCH(QString, status);
    Panel panel;
    panel.port.checkSettings = false;
    // setEditText changes the field without picking an entry, as typing does; the toggle has to
    // work from the text in the field.
    panel.w().CboParitybit->setEditText(parity);
    panel.w().CboStopbit->setEditText(stopBits);
    panel.choosePort(QStringLiteral("COM3"));
    // Puts a message on the line first, since otherwise the check for an empty line after opening
    // would prove nothing.
    panel.window->ShowTransientMessage(QStringLiteral("旧消息"));
    // Drops what the set-up recorded, so the list compared below starts with the toggle's own
    // first call.
    panel.port.calls.clear();
    panel.clickToggle();

    // Opened with buffers, closed, and opened again with port and settings alone.
    const QStringList expected = {
        "name COM3",
        "settings " + settings,
        "buffers 1024 1024",
        "clear",
        "open",
        "close",
        "name COM3",
        "settings " + settings,
        "open",
    };
    QCOMPARE(panel.port.calls, expected);
    QVERIFY(panel.port.isOpen());
    QCOMPARE(panel.w().TxtStatus->text(), status);
    QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("关闭串口"));
    QVERIFY(panel.w().ImgSwitchOn->isVisible());
    QVERIFY(!panel.w().ImgSwitchOff->isVisible());
    QCOMPARE(panel.w().msgLab->text(), QString());
    // Opening clears the text but leaves the count where ShowTransientMessage put it, at 10.
    QCOMPARE(panel.window->state().MsgDelayTime, qint16(10));
    QVERIFY(panel.prompter.boxes.isEmpty());
}

// These entries all end in the failure message and the box. An unusable baud rate or parity is
// treated like an absent port, unlike the data and stop bits in toggleIgnoresBadNumberLists.
void TestQelvanMain::toggleFails_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("parity");
    QTest::newRow("absentPort") << "COM4"
                                << "9600"
                                << "NONE";
    QTest::newRow("noPortChosen") << ""
                                  << "9600"
                                  << "NONE";
    QTest::newRow("lowerCaseCom") << "com3"
                                  << "9600"
                                  << "NONE";
    QTest::newRow("portNumberTooLarge") << "COM999"
                                        << "9600"
                                        << "NONE";
    QTest::newRow("baudNotDigits") << "COM3"
                                   << "abc"
                                   << "NONE";
    QTest::newRow("emptyParity") << "COM3"
                                 << "9600"
                                 << "";
    QTest::newRow("unknownParity") << "COM3"
                                   << "9600"
                                   << "XYZ";
}

void TestQelvanMain::toggleFails() {
    QFETCH(QString, port);
    QFETCH(QString, baud);
    QFETCH(QString, parity);
    Panel panel;
    // Only COM3 exists here, so COM4 fails as absent, while the rows that choose COM3 can fail
    // only through their baud rate or parity.
    panel.port.presentPorts = {QStringLiteral("COM3")};
    panel.w().CboBaudrate->setEditText(baud);
    panel.w().CboParitybit->setEditText(parity);
    panel.choosePort(port);
    QString messageDuringBox;
    // Copies the message line at the moment the box comes up. Looking at it only after the click
    // could not tell which of the two came first.
    panel.prompter.onShow = [&] { messageDuringBox = panel.w().msgLab->text(); };
    panel.clickToggle();

    QVERIFY(!panel.port.isOpen());
    // The message line first, then the box.
    QCOMPARE(messageDuringBox, QStringLiteral("没有发现此串口或被占用"));
    QCOMPARE(panel.prompter.boxes,
             QStringList{QStringLiteral("warning|QELVAN电源|没有成功，请重试")});
    QCOMPARE(panel.w().msgLab->text(), QStringLiteral("没有发现此串口或被占用"));
    QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
    QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("打开串口"));
    QVERIFY(panel.w().ImgSwitchOff->isVisible());
    QVERIFY(!panel.w().ImgSwitchOn->isVisible());
}

void TestQelvanMain::toggleIgnoresBadNumberLists_data() {
    QTest::addColumn<QString>("dataBits");
    QTest::addColumn<QString>("stopBits");
    QTest::newRow("dataBitsLetter") << "x"
                                    << "1";
    QTest::newRow("dataBitsEmpty") << ""
                                   << "1";
    QTest::newRow("stopBitsLetter") << "8"
                                    << "one";
}

// Data or stop bits that are not a number make the toggle do nothing at all: no call to the port,
// no box and no message.
void TestQelvanMain::toggleIgnoresBadNumberLists() {
    QFETCH(QString, dataBits);
    QFETCH(QString, stopBits);
    Panel panel;
    panel.w().CboDatabit->setEditText(dataBits);
    panel.w().CboStopbit->setEditText(stopBits);
    panel.choosePort(QStringLiteral("COM3"));
    panel.port.calls.clear();
    panel.clickToggle();
    QVERIFY(panel.port.calls.isEmpty());
    QVERIFY(panel.prompter.boxes.isEmpty());
    // Still the empty start-up text and not ClosedStatus, which shows that the attempt stopped
    // before the status line was written.
    QCOMPARE(panel.w().TxtStatus->text(), QString());
    QCOMPARE(panel.w().msgLab->text(), QString());
    QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("打开串口"));
}

// The first click opens the port and the second, the one under test, closes it. The calls are
// cleared in between, so a single close is all that may be recorded.
void TestQelvanMain::toggleClosesOpenPort() {
    Panel panel;
    panel.choosePort(QStringLiteral("COM3"));
    panel.clickToggle();
    panel.window->ShowTransientMessage(QStringLiteral("保留"));
    panel.port.calls.clear();
    panel.clickToggle();
    QCOMPARE(panel.port.calls, QStringList{QStringLiteral("close")});
    QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
    QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("打开串口"));
    QVERIFY(panel.w().ImgSwitchOff->isVisible());
    // Closing leaves the message line alone.
    QCOMPARE(panel.w().msgLab->text(), QStringLiteral("保留"));
}

void TestQelvanMain::openStartsWithEmptyReceiveBuffer() {
    Panel panel;
    // Stands for the beginning of a reply left over from earlier. If it survived the opening, the
    // first data of the new connection would be added to it.
    panel.window->state().RxMsgStr = QStringLiteral("+1.0000");
    panel.choosePort(QStringLiteral("COM3"));
    panel.clickToggle();
    QCOMPARE(panel.window->state().RxMsgStr, QString());
}

void TestQelvanMain::settingsChosenWhileOpenApplyAtNextOpen() {
    Panel panel;
    panel.choosePort(QStringLiteral("COM3"));
    panel.clickToggle();
    panel.w().CboBaudrate->setEditText(QStringLiteral("19200"));
    // The new baud rate is only text in the box so far; port and status line keep the settings the
    // port was opened with.
    QCOMPARE(panel.port.settings(), QStringLiteral("9600,N,8,1"));
    QCOMPARE(panel.w().TxtStatus->text(), OpenStatus);
    // The first click closes the port and the second opens it again, which is when 19200 is read
    // from the box.
    panel.clickToggle();
    panel.clickToggle();
    QCOMPARE(panel.port.settings(), QStringLiteral("19200,N,8,1"));
    QCOMPARE(panel.w().TxtStatus->text(), QStringLiteral("STATUS：COM3 OPEND，19200,N,8,1"));
}

// A port number needs capital COM; a blank before the digits and a letter after them do no harm,
// so COM3x gives 3. The number is kept in a quint8: cutting 999 down to it would give 231, but the
// row demands 0. A device path also has number 0 and is told from no choice by its name.
void TestQelvanMain::portChoice_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("device");
    QTest::newRow("com12") << "COM12" << 12 << "COM12";
    QTest::newRow("comBlank7") << "COM 7" << 7 << "COM7";
    QTest::newRow("lowerCase") << "com3" << 0 << "";
    QTest::newRow("trailingLetter") << "COM3x" << 3 << "COM3";
    QTest::newRow("outOfRange") << "COM999" << 0 << "";
    QTest::newRow("empty") << "" << 0 << "";
    QTest::newRow("ptyPath") << "/dev/pts/7" << 0 << "/dev/pts/7";
}

void TestQelvanMain::portChoice() {
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, device);
    Panel panel;
    // Chooses a valid port first, so that 0 and an empty name must come from the second choice and
    // not from the start-up state.
    panel.choosePort(QStringLiteral("COM5"));
    panel.choosePort(text);
    QCOMPARE(int(panel.window->state().MyOpenPort), number);
    QCOMPARE(panel.window->state().MyOpenPortName, device);
}

// The ticks are called directly and no event loop runs between them, so the real timer cannot add
// one of its own until the wait at the end.
void TestQelvanMain::messageCountdown() {
    Panel panel;
    QLabel *msg = panel.w().msgLab;
    panel.window->PortNotOpenMessage();
    QCOMPARE(msg->text(), QStringLiteral("串口没有打开，请打开串口"));
    QCOMPARE(panel.window->state().MsgDelayTime, qint16(10));
    // Brings the count from 10 to 7. Had the next message not restarted it, its text would be gone
    // after seven more ticks; instead it is still there after nine and goes with the tenth.
    for (int tick = 1; tick <= 3; ++tick)
        panel.window->MessageTick();
    // A new message restarts the count at 10.
    panel.window->ShowTransientMessage(QStringLiteral("第二条"));
    for (int tick = 1; tick <= 9; ++tick)
        panel.window->MessageTick();
    QCOMPARE(msg->text(), QStringLiteral("第二条"));
    panel.window->MessageTick();
    QCOMPARE(msg->text(), QString());
    QCOMPARE(panel.window->state().MsgDelayTime, qint16(0));
    // At zero a tick changes nothing, whatever the line shows.
    msg->setText(QStringLiteral("x"));
    panel.window->MessageTick();
    QCOMPARE(msg->text(), QStringLiteral("x"));
    QCOMPARE(panel.window->state().MsgDelayTime, qint16(0));
    // The ticks come from a running 2-second timer.
    auto *timer = panel.window->findChild<QTimer *>(QStringLiteral("TmrAutoSend"));
    QCOMPARE(timer->interval(), 2000);
    QVERIFY(timer->isActive());
    panel.window->ShowTransientMessage(QStringLiteral("第三条"));
    QSignalSpy ticked(timer, &QTimer::timeout);
    // Waits longer than the 2000 ms interval, so one timeout is sure to fit, and returns after the
    // first. The count has then gone from 10 to 9.
    QVERIFY(ticked.wait(3000));
    QCOMPARE(panel.window->state().MsgDelayTime, qint16(9));
}

void TestQelvanMain::lostConnection() {
    Panel panel;
    panel.choosePort(QStringLiteral("COM3"));
    panel.clickToggle();
    // Starts polling, so that the loss of the device meets a running conversation.
    panel.w().SeekCmd->click();
    panel.port.loseDevice();
    QVERIFY(!panel.port.isOpen());
    QCOMPARE(panel.w().TxtStatus->text(), ClosedStatus);
    QCOMPARE(panel.w().CmdSwitch->text(), QStringLiteral("打开串口"));
    QVERIFY(panel.w().ImgSwitchOff->isVisible());
    QVERIFY(!panel.w().ImgSwitchOn->isVisible());
    QCOMPARE(panel.w().msgLab->text(), QStringLiteral("串口已断开，请检查连接"));
    // The next tick finds the port closed and stops polling; nothing reopens it.
    panel.window->conversation().PollTick();
    QVERIFY(!panel.window->conversation().isPolling());
    QCOMPARE(panel.w().SeekCmd->text(), QStringLiteral("开始巡检"));
    // Opening calls open twice, so the last one counts: it has to stand before the recorded loss,
    // or something has reopened the port.
    QVERIFY(!panel.port.calls.contains(QStringLiteral("open"), Qt::CaseSensitive) ||
            panel.port.calls.lastIndexOf(QStringLiteral("open")) <
                panel.port.calls.lastIndexOf(QStringLiteral("lost")));
}

void TestQelvanMain::exitClosesPort() {
    Panel panel;
    panel.choosePort(QStringLiteral("COM3"));
    panel.clickToggle();
    // The button reports the wish to leave through a signal. The spy catches it here, and the test
    // goes on to look at the port.
    QSignalSpy exited(panel.window.get(), &QelvanMain::exitRequested);
    panel.port.calls.clear();
    panel.w().EndCmd->click();
    QCOMPARE(exited.count(), 1);
    QCOMPARE(panel.port.calls, QStringList{QStringLiteral("close")});

    // With the port closed, the exit button must not touch it, not even with a needless close.
    Panel closedPanel;
    closedPanel.port.calls.clear();
    closedPanel.w().EndCmd->click();
    QVERIFY(closedPanel.port.calls.isEmpty());
}

// Supplies main() with the application object the widgets need and runs the slots above. The
// include after it brings in the moc output, which is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestQelvanMain)
#include "tst_qelvanmain.moc"
