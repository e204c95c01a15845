#include "panelwidgets.h"

#include "constants.h"
#include "fonts.h"
#include "panelbutton.h"
#include "pictures.h"

#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace Qelvan {

namespace {

// The nearest pixel, on either side of zero: two controls sit 60 twips left of or above
// their frame.
int px(int twips) {
    const int half = TwipsPerPixel / 2;
    return (twips < 0 ? twips - half : twips + half) / TwipsPerPixel;
}

template <typename W> W *place(QWidget *parent, const char *name, int l, int t, int w, int h) {
    auto *widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    // Nothing on the panel is ever resized; a fixed size also spares every text change a
    // layout request to the parent.
    widget->setFixedSize(px(w), px(h));
    widget->move(px(l), px(t));
    return widget;
}

void setBackground(QWidget *widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setForeground(QWidget *widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QGroupBox *frame(QWidget *parent, const char *name, const QString &caption, int l, int t, int w,
                 int h) {
    auto *box = place<QGroupBox>(parent, name, l, t, w, h);
    box->setTitle(caption);
    box->setFlat(caption.isEmpty());
    return box;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption, int l, int t, int w, int h,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto *lab = place<QLabel>(parent, name, l, t, w, h);
    // Nothing shown on the panel is ever read as markup.
    lab->setTextFormat(Qt::PlainText);
    lab->setText(caption);
    lab->setAlignment(align);
    return lab;
}

QLabel *centred(QWidget *parent, const char *name, const QString &caption, int l, int t, int w,
                int h) {
    return label(parent, name, caption, l, t, w, h, Qt::AlignCenter);
}

// An editable box whose edit field keeps what the operator types: the toolkit's inline
// completion would turn a typed "3" into the entry "30  V". A box given an edit field with no
// completer builds one of its own (a model proxy with a dozen connections, a seventh of the
// window's construction for seven boxes), so the field holds `placeholder` while it goes in.
QComboBox *combo(QWidget *parent, QCompleter &placeholder, const char *name,
                 const QStringList &entries, int l, int t, int w, int h) {
    auto *box = place<QComboBox>(parent, name, l, t, w, h);
    auto *edit = new QLineEdit;
    edit->setPalette(box->palette());
    edit->setCompleter(&placeholder);
    box->setLineEdit(edit);
    // The box takes a typed text that matches an entry, once editing ends, as a pick of that
    // entry. Only the list and its arrow keys pick: a pick of a rating resets the setpoint
    // boxes, which typing must not.
    QObject::disconnect(edit, &QLineEdit::editingFinished, box, nullptr);
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(entries);
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int l, int t, int w,
                    int h) {
    auto *b = place<PanelButton>(parent, name, l, t, w, h);
    b->setText(caption);
    return b;
}

QPushButton *pictureButton(QWidget *parent, const char *name, const QString &caption,
                           const QIcon &icon, int l, int t, int w, int h) {
    QPushButton *b = button(parent, name, caption, l, t, w, h);
    b->setIcon(icon);
    b->setIconSize(QSize(14, 14));
    // Small enough that a four-character caption fits on one line under the picture.
    b->setFont(songFont(7));
    return b;
}

QRadioButton *option(QWidget *parent, const char *name, const QString &caption, bool selected,
                     int l, int t, int w, int h) {
    auto *b = place<QRadioButton>(parent, name, l, t, w, h);
    b->setText(caption);
    b->setChecked(selected);
    return b;
}

// The most characters a setpoint entry holding `text` lets the operator have.
int entryLimit(const QString &text) {
    return std::max<int>(EntryTypedLimit, int(text.size()));
}

// Holds the operator to six characters in a setpoint entry while a longer text the panel puts
// in stays whole. The toolkit's maximum length is raised to hold such a text, so an edit that
// adds characters to it is cut here: what it leaves of the text before, plus what it adds, is
// at most six, and one that leaves no room adds nothing. Deleting alone may leave more.
class TypedLimit : public QObject {
public:
    explicit TypedLimit(QLineEdit *entry)
        : QObject(entry)
        , m_entry(entry) {
        connect(entry, &QLineEdit::textEdited, this, &TypedLimit::edited);
        // Read from the box: a correction below comes before the toolkit's own signal, which
        // still carries the text as edited.
        connect(entry, &QLineEdit::textChanged, this, [this] { m_before = m_entry->text(); });
    }

private:
    void edited(const QString &typed) {
        const QString before = m_before;
        if (typed.size() > EntryTypedLimit) {
            qsizetype head = 0;
            while (head < typed.size() && head < before.size() && typed[head] == before[head])
                ++head;
            qsizetype tail = 0;
            while (tail < typed.size() - head && tail < before.size() - head &&
                   typed[typed.size() - 1 - tail] == before[before.size() - 1 - tail])
                ++tail;
            const QString added = typed.mid(head, typed.size() - head - tail);
            if (!added.isEmpty()) {
                const qsizetype room = std::max<qsizetype>(0, EntryTypedLimit - head - tail);
                const QString kept =
                    room > 0 ? before.left(head) + added.left(room) + before.right(tail) : before;
                m_entry->setMaxLength(entryLimit(kept));
                m_entry->setText(kept);
                m_entry->setCursorPosition(
                    int(room > 0 ? head + std::min(room, added.size()) : head));
                return;
            }
        }
        // A longer text from the panel shrinks back to the limit as the operator shortens it.
        // Setting the limit puts the text in afresh (cursor to the end, no undo), so only then.
        const int limit = entryLimit(typed);
        if (limit < m_entry->maxLength()) {
            const int cursor = m_entry->cursorPosition();
            m_entry->setMaxLength(limit);
            m_entry->setCursorPosition(cursor);
        }
    }

    QLineEdit *m_entry;
    QString m_before;
};

QLineEdit *entry(QWidget *parent, const char *name, const QString &text, int l, int t, int w,
                 int h) {
    auto *e = place<QLineEdit>(parent, name, l, t, w, h);
    new TypedLimit(e);
    e->setFont(songFont(9, true));
    setEntryText(e, text);
    return e;
}

QLineEdit *statusBox(QWidget *parent, const char *name, const QString &text, int l, int t, int w,
                     int h) {
    auto *e = place<QLineEdit>(parent, name, l, t, w, h);
    e->setAlignment(Qt::AlignCenter);
    e->setReadOnly(true);
    e->setText(text);
    setBackground(e, QColor(202, 202, 145));
    return e;
}

QLabel *reading(QGroupBox *box, const char *name, const QString &caption, int width) {
    QLabel *lab = label(box, name, caption, 60, 300, width, 375);
    lab->setFont(songFont(15.75, true));
    setBackground(lab, QColor(192, 192, 255));
    setForeground(lab, QColor(192, 0, 0));
    return lab;
}

} // namespace

void setEntryText(QLineEdit *entry, const QString &text) {
    // The toolkit's maximum length would also cut what the panel puts in: a typed rating
    // of 9999 V gives the default "10998.9", which must not be shown and sent as "10998.".
    entry->setMaxLength(entryLimit(text));
    entry->setText(text);
}

PanelWidgets buildPanelWidgets(QWidget *window) {
    PanelWidgets w{};
    const QColor magenta(255, 0, 255);
    const QColor peach(255, 224, 192);
    const QString readTip = QStringLiteral("双击读取版本信息！");
    QCompleter placeholder;

    // Port frame
    w.Frame1 = frame(window, "Frame1", QString(), 0, -60, 2910, 1755);
    centred(w.Frame1, "Label4", QStringLiteral("串口"), 180, 240, 480, 195);
    QStringList ports;
    for (int n = 1; n <= 15; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    w.CboCom = combo(w.Frame1, placeholder, "CboCom", ports, 750, 165, 1000, 300);
    w.CboCom->setEditText(QStringLiteral("COM1"));
    centred(w.Frame1, "Label5", QStringLiteral("波特率"), 45, 525, 600, 255);
    w.CboBaudrate = combo(w.Frame1, placeholder, "CboBaudrate",
                          {"300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "28800",
                           "38400", "56000", "128000", "256000"},
                          750, 465, 1000, 300);
    // The entry itself, not only its text: the list opens at it and the arrow keys step
    // from it.
    w.CboBaudrate->setCurrentIndex(w.CboBaudrate->findText(QStringLiteral("9600")));
    centred(w.Frame1, "Label6", QStringLiteral("校验位"), 45, 825, 600, 255);
    w.CboParitybit = combo(w.Frame1, placeholder, "CboParitybit",
                           {"NONE", "ODD", "ENEV", "SPACE", "MARK"}, 750, 765, 1000, 300);
    centred(w.Frame1, "Label7", QStringLiteral("数据位"), 45, 1140, 600, 255);
    w.CboDatabit =
        combo(w.Frame1, placeholder, "CboDatabit", {"8", "7", "6", "5"}, 750, 1065, 1000, 300);
    centred(w.Frame1, "Label8", QStringLiteral("停止位"), 45, 1455, 600, 210);
    w.CboStopbit =
        combo(w.Frame1, placeholder, "CboStopbit", {"1", "1.5", "2"}, 750, 1365, 1000, 300);
    w.ImgSwitchOff = place<QLabel>(w.Frame1, "ImgSwitchOff", 1680, 240, 450, 420);
    w.ImgSwitchOff->setPixmap(portClosedPicture().pixmap(28, 28));
    w.ImgSwitchOn = place<QLabel>(w.Frame1, "ImgSwitchOn", 1740, 300, 450, 420);
    w.ImgSwitchOn->setPixmap(portOpenPicture().pixmap(28, 28));
    w.ImgSwitchOn->setVisible(false);
    w.CmdSwitch = button(w.Frame1, "CmdSwitch", QStringLiteral("打开串口"), 2160, 240, 645, 615);
    w.SeekCmd = button(w.Frame1, "SeekCmd", QStringLiteral("开始巡检"), 2160, 1020, 630, 555);

    // Top row
    w.ClrAlarmAmd = pictureButton(window, "ClrAlarmAmd", QStringLiteral("清除告警"), alarmPicture(),
                                  3060, 180, 615, 555);
    setBackground(w.ClrAlarmAmd, magenta);
    w.OutPutButton = pictureButton(window, "OutPutButton", QStringLiteral("开"), outputPicture(),
                                   3840, 180, 735, 555);
    setBackground(w.OutPutButton, magenta);
    w.Command1 = pictureButton(window, "Command1", QStringLiteral("清除记录"), clearLogPicture(),
                               3060, 1020, 615, 495);
    setBackground(w.Command1, magenta);
    w.EndCmd = pictureButton(window, "EndCmd", QStringLiteral("退出"), exitPicture(), 3840, 1020,
                             735, 495);

    w.Veries = frame(window, "Veries", QStringLiteral("序列号"), 4680, 180, 3315, 555);
    setBackground(w.Veries, peach);
    w.Veries->setToolTip(readTip);
    w.LabSeries = label(w.Veries, "LabSeries", QString(), 60, 240, 2955, 255);
    setBackground(w.LabSeries, peach);
    w.LabSeries->setToolTip(readTip);
    w.FrameVersion = frame(window, "FrameVersion", QStringLiteral("版本号"), 8040, 180, 1155, 555);
    setBackground(w.FrameVersion, peach);
    w.FrameVersion->setToolTip(readTip);
    w.LabVersion = label(w.FrameVersion, "LabVersion", QString(), 180, 240, 735, 255);
    setBackground(w.LabVersion, peach);
    w.LabVersion->setToolTip(readTip);

    w.Frame9 = frame(window, "Frame9", QString(), 4680, 900, 2775, 615);
    w.SERcmd = option(w.Frame9, "SERcmd", QStringLiteral("串联"), false, 180, 240, 795, 255);
    w.INDcmd = option(w.Frame9, "INDcmd", QStringLiteral("独立"), true, 1020, 240, 795, 255);
    w.PARcmd = option(w.Frame9, "PARcmd", QStringLiteral("并联"), false, 1920, 240, 795, 255);
    w.FrameIII = frame(window, "FrameIII", QString(), 7500, 900, 1875, 615);
    w.OP1 = option(w.FrameIII, "OP1", QStringLiteral("I路"), true, 180, 240, 795, 255);
    w.Op2 = option(w.FrameIII, "Op2", QStringLiteral("II路"), false, 1020, 240, 675, 255);

    // Settings
    w.Frame8 = frame(window, "Frame8", QString(), 0, 1680, 4815, 2715);
    centred(w.Frame8, "Label1", QStringLiteral("电源型号:"), 120, 240, 780, 255);
    w.PowerTypeCombVol = combo(w.Frame8, placeholder, "PowerTypeCombVol", {}, 1020, 240, 975, 300);
    centred(w.Frame8, "Label2", QStringLiteral("-"), 1980, 240, 300, 255)->setFont(songFont(12));
    w.PowerTypeCombCur = combo(w.Frame8, placeholder, "PowerTypeCombCur", {}, 2280, 240, 915, 300);
    w.VOLSetLab =
        label(w.Frame8, "VOLSetLab", QStringLiteral("电压设定(V):0 - 550"), 120, 780, 2295, 255);
    w.OVPSetLab =
        label(w.Frame8, "OVPSetLab", QStringLiteral("过压设置(V):0 - 550"), 2460, 780, 2295, 255);
    w.VOLSetCmd = button(w.Frame8, "VOLSetCmd", QStringLiteral("电压设定"), 120, 1200, 1095, 420);
    w.CVSetText = entry(w.Frame8, "CVSetText", QStringLiteral("0"), 1260, 1260, 735, 375);
    centred(w.Frame8, "Label11", QStringLiteral("V"), 1980, 1320, 300, 255)->setFont(songFont(12));
    w.OVPSetCmd = button(w.Frame8, "OVPSetCmd", QStringLiteral("过压设定"), 2460, 1200, 1095, 435);
    w.OVPSetText = entry(w.Frame8, "OVPSetText", QStringLiteral("550"), 3660, 1260, 675, 375);
    centred(w.Frame8, "Label12", QStringLiteral("V"), 4320, 1320, 300, 255)->setFont(songFont(12));
    w.CURSetLab =
        label(w.Frame8, "CURSetLab", QStringLiteral("恒流设定(A):0 - 5"), 120, 1680, 1935, 315);
    w.OCPSetLab =
        label(w.Frame8, "OCPSetLab", QStringLiteral("过流设定(A):0 - 5"), 2460, 1740, 2295, 255);
    w.CURSetCmd = button(w.Frame8, "CURSetCmd", QStringLiteral("恒流设定"), 120, 2040, 1095, 420);
    w.CCSetText = entry(w.Frame8, "CCSetText", QStringLiteral("0"), 1260, 2040, 735, 375);
    centred(w.Frame8, "Label13", QStringLiteral("A"), 1980, 2100, 300, 255)->setFont(songFont(12));
    w.OCPSetCmd = button(w.Frame8, "OCPSetCmd", QStringLiteral("过流设定"), 2460, 2100, 1095, 435);
    w.OCPSetText = entry(w.Frame8, "OCPSetText", QStringLiteral("0.102"), 3660, 2160, 675, 375);
    centred(w.Frame8, "Label14", QStringLiteral("A"), 4320, 2160, 300, 255)->setFont(songFont(12));
    for (QPushButton *b : {w.VOLSetCmd, w.OVPSetCmd, w.CURSetCmd, w.OCPSetCmd})
        b->setEnabled(false);

    // Readings
    w.Frame2 =
        frame(window, "Frame2", QStringLiteral("读取的电流电压及过流过压值"), 60, 4500, 4755, 3015);
    struct Reading {
        const char *frame;
        int l, t, width;
        const char *caption;
        const char *label;
        int labelWidth;
        const char *initial;
        QLabel *PanelWidgets::*slot;
    };
    const Reading readings[] = {
        {"Frame6", 120, 300, 1635, "当前电压(V)", "ReadVolLab", 1515, "0",
         &PanelWidgets::ReadVolLab},
        {"Frame7", 2220, 360, 1695, "当前电流(A)", "ReadCurrentLab", 1575, "0.000",
         &PanelWidgets::ReadCurrentLab},
        {"Frame3", 120, 1260, 1635, "恒压值(V)", "CVLab", 1515, "0", &PanelWidgets::CVLab},
        {"Frame5", 2220, 1320, 1695, "恒流值(A)", "CCLab", 1575, "0.000", &PanelWidgets::CCLab},
        {"OVP", 120, 2100, 1635, "过压值(V)", "OVPLab", 1515, "0", &PanelWidgets::OVPLab},
        {"Frame4", 2220, 2160, 1695, "过流值(A)", "OCPLab", 1575, "0.000", &PanelWidgets::OCPLab},
    };
    for (const Reading &r : readings) {
        QGroupBox *box =
            frame(w.Frame2, r.frame, QString::fromUtf8(r.caption), r.l, r.t, r.width, 795);
        w.*r.slot = reading(box, r.label, QString::fromUtf8(r.initial), r.labelWidth);
    }

    // Log, message line and status row
    w.TxtReceive = place<QPlainTextEdit>(window, "TxtReceive", 4860, 1620, 4455, 5895);
    w.TxtReceive->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    w.msgLab = label(window, "msgLab", QString(), 60, 7620, 4755, 555);
    w.msgLab->setFont(songFont(12, true));
    setForeground(w.msgLab, QColor(255, 0, 0));
    w.TxtStatus = statusBox(window, "TxtStatus", QString(), -60, 8460, 3100, 270);
    w.TxtRXCount = statusBox(window, "TxtRXCount", QStringLiteral("RX:0"), 3060, 8460, 1350, 270);
    w.TxtTXCount = statusBox(window, "TxtTXCount", QStringLiteral("TX:0"), 4380, 8460, 1340, 270);
    w.CmdClearCounter =
        button(window, "CmdClearCounter", QStringLiteral("计数清零"), 6060, 8520, 865, 300);
    // The clock labels sit left of their laid-out places so that the time lies inside.
    w.LblNewDate = centred(window, "LblNewDate", QStringLiteral("显示日前"), 7020, 8520, 1215, 255);
    setBackground(w.LblNewDate, QColor(202, 202, 145));
    w.LblNowTime = centred(window, "LblNowTime", QStringLiteral("当前时间"), 8280, 8520, 1080, 255);
    setBackground(w.LblNowTime, QColor(202, 202, 145));
    setForeground(w.LblNowTime, QColor(0, 0, 0));

    window->setWindowTitle(QStringLiteral("Qelvan电源监控-V3.5"));
    window->setWindowIcon(supplyPicture());
    window->setFont(panelFont());
    window->setFixedSize(px(ClientWidthTwips), px(ClientHeightTwips));
    return w;
}

} // namespace Qelvan
