/*
 * Turns the operator's port text into a port to open, and lists the ports present in a stable,
 * readable order. ChoosePort either takes the text as a device name or reads a COM number from it
 * and rebuilds the name. DiscoverPorts passes the platform's names through orderPortNames, which
 * sorts and removes duplicates.
 */
#include "portchoice.h"

#include "numbertext.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace Qelvan {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// "COM" followed by digits only, the way the platform names a numbered port.
bool isComName(const QString &name) {
    // At least four characters, since all_of is true for an empty range and a bare "COM" would
    // pass.
    if (name.size() < 4 || !name.startsWith(u"COM"))
        return false;
    return std::all_of(name.cbegin() + 3, name.cend(), isDigit);
}

// Compares two runs of digits by value, whatever their length.
int compareDigitRuns(QStringView a, QStringView b) {
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    // With leading zeros gone, the longer run is the larger number: "007" against "10" becomes "7"
    // against "10". Nothing is converted, so long runs cannot overflow.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Name order with runs of digits read as numbers, so that ttyS2 comes before ttyS10.
// Locale-free; names equal in that order fall back to plain order.
bool nameLess(const QString &a, const QString &b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && isDigit(a[i]))
                ++i;
            while (j < b.size() && isDigit(b[j]))
                ++j;
            const int byValue = compareDigitRuns(QStringView(a).mid(startA, i - startA),
                                                 QStringView(b).mid(startB, j - startB));
            if (byValue != 0)
                return byValue < 0;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name has run out here, so the one with nothing left sorts first.
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    // Reached by "ttyS01" and "ttyS1", equal by value. Plain order separates them, so only
    // identical names tie and the sort puts duplicates side by side.
    return a < b;
}

} // namespace

PortChoice ChoosePort(const QString &listText) {
    PortChoice choice;
    const QString trimmed = listText.trimmed();
    if (!trimmed.isEmpty() && !trimmed.startsWith(u"COM", Qt::CaseInsensitive)) {
        choice.deviceName = trimmed;
        return choice;
    }

    QString rest = listText;
    rest.remove(QStringLiteral("COM"), Qt::CaseSensitive);
    rest.remove(u' ');
    const Converted<double> number = TextToNumber(rest);
    if (!number.ok())
        return choice;
    const Converted<quint8> port = ToPortByte(number.value);
    if (!port.ok())
        return choice;
    choice.number = port.value;
    // "COM 12" arrives here as 12 and gives "COM12"; for 0 the name stays empty, as on the early
    // returns above.
    if (choice.number != 0)
        choice.deviceName = QStringLiteral("COM") + QString::number(choice.number);
    return choice;
}

QStringList orderPortNames(QStringList names) {
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const bool comA = isComName(a);
        const bool comB = isComName(b);
        if (comA != comB)
            return comA;
        return nameLess(a, b);
    });
    // Removes only adjacent duplicates, so it must follow the sort.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QStringList DiscoverPorts() {
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names << info.portName();
    return orderPortNames(names);
}

} // namespace Qelvan
