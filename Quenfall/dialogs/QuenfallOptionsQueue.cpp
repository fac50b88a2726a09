// The transfer queue's option in the options dialog: how many transfers run at once.
#include "QuenfallOptions.h"

#include "QfOptionValues.h"
#include "Tz_ini.h"

#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace {
constexpr int kMinConnections = 1;
constexpr int kMaxConnections = 10;
} // namespace

// Must run once Firewall exists, because both controls become its children, and before
// LoadQueueOption or SaveQueueOption, which use the spin box without testing it for null.
void Tf_QuenfallOptions::BuildQueueOption()
{
    auto* label = new QLabel(QStringLiteral("&Gleichzeitige Übertragungen:"), Firewall);
    label->setObjectName(QStringLiteral("seQueueConnectionsLabel"));
    label->setGeometry(12, 240, 220, 22);
    seQueueConnections = new QSpinBox(Firewall);
    seQueueConnections->setObjectName(QStringLiteral("seQueueConnections"));
    seQueueConnections->setRange(kMinConnections, kMaxConnections);
    seQueueConnections->setGeometry(240, 238, 70, 24);
    seQueueConnections->setToolTip(
        QStringLiteral("So viele Dateien überträgt die Warteschlange gleichzeitig, jede über eine eigene Verbindung."));
    // With the buddy set, Alt+G, from the & in the label, moves the focus to the spin box.
    label->setBuddy(seQueueConnections);
}

void Tf_QuenfallOptions::LoadQueueOption(TzIniFile& ini)
{
    const int stored = ini.ReadInteger("Optionen", QfQueueConnectionsKey, QfOptions.QueueConnections);
    // A stored 0 shows as 1 and a stored 25 as 10. QfOptions keeps its own value until
    // SaveQueueOption runs.
    seQueueConnections->setValue(std::clamp(stored, kMinConnections, kMaxConnections));
}

void Tf_QuenfallOptions::SaveQueueOption(TzIniFile& ini)
{
    // The spin box's range already keeps this number between 1 and 10.
    ini.WriteInteger("Optionen", QfQueueConnectionsKey, seQueueConnections->value());
    QfOptions.QueueConnections = seQueueConnections->value();
}
