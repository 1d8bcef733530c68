#include "console/porttips.h"

#include "core/settings.h"
#include "link/portnames.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace tavo::console {

namespace {
QString hex4(quint16 id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')); }

std::optional<DeviceFacts> factsFor(const QString &systemPath, const QList<QSerialPortInfo> &ports)
{
    for (const QSerialPortInfo &info : ports) {
        if (info.systemLocation() != systemPath)
            continue;
        DeviceFacts facts{info.description(), info.manufacturer(), info.serialNumber(), {}, {}};
        if (info.hasVendorIdentifier())
            facts.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            facts.productId = info.productIdentifier();
        return facts;
    }
    return std::nullopt;
}

void refresh(QComboBox *box, const core::SettingsFile &settings)
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (int i = 0; i < box->count(); ++i) {
        const int n = link::portNumber(box->itemText(i));
        const QString device = link::deviceForPort(n, settings);
        if (device.isEmpty())
            continue;
        const QFileInfo info(device);
        // canonicalFilePath follows every link (by-id names, a simulator's link) to the device node.
        const QString real = info.canonicalFilePath();
        const QString target = info.isSymLink() ? real : QString();
        box->setItemData(i,
                         portToolTip(n, device, target, info.exists(), factsFor(real.isEmpty() ? device : real, ports)),
                         Qt::ToolTipRole);
    }
}

class PortToolTips : public QObject {
public:
    PortToolTips(QComboBox *box, const core::SettingsFile &settings) : QObject(box), m_box(box), m_settings(settings)
    {
        box->view()->installEventFilter(this);
        refresh(box, settings);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == m_box->view())
            refresh(m_box, m_settings);
        return false;
    }

private:
    QComboBox *m_box;
    core::SettingsFile m_settings; // a copy: the selector may outlive the program's own
};
} // namespace

QString portToolTip(int n, const QString &device, const QString &target, bool present,
                    const std::optional<DeviceFacts> &facts)
{
    QString first = porttips::texts::Opens.arg(n).arg(device);
    if (!target.isEmpty() && target != device)
        first += porttips::texts::LinkTo.arg(target);
    if (!present)
        first += porttips::texts::NotConnected;
    QStringList lines{first};
    if (!present || !facts)
        return first;

    QStringList what;
    for (const QString &part : {facts->description, facts->manufacturer}) {
        if (!part.isEmpty() && !what.contains(part))
            what << part;
    }
    if (!what.isEmpty())
        lines << what.join(QStringLiteral(", "));
    QStringList ids;
    if (!facts->serialNumber.isEmpty())
        ids << porttips::texts::SerialNumber.arg(facts->serialNumber);
    if (facts->vendorId && facts->productId)
        ids << porttips::texts::UsbIds.arg(hex4(*facts->vendorId), hex4(*facts->productId));
    if (!ids.isEmpty())
        lines << ids.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

void attachPortToolTips(QComboBox *box, const core::SettingsFile &settings)
{
    if (box)
        new PortToolTips(box, settings);
}

} // namespace tavo::console
