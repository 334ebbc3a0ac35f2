#include "fakedevice.h"

namespace tunvaro::test {

int FakeDevice::sendString(const QString &command, QString *reply)
{
    commands.append(command);
    int code = m_results.value(command, 0);
    for (auto it = m_prefixResults.cbegin(); code == 0 && it != m_prefixResults.cend(); ++it) {
        if (command.startsWith(it.key()))
            code = it.value();
    }
    if (reply)
        *reply = code == 0 ? m_replies.value(command) : QString();
    // A file opened starts afresh, as the device's does: nothing offered to
    // go on to, and no goings-on counted.
    if (code == 0 && command.startsWith(QLatin1String("open "))) {
        offered.clear();
        chained = 0;
    }
    return code;
}

QString FakeDevice::errorString(int code) const
{
    return m_errorTexts.value(code, code == 0 ? QString() : QStringLiteral("error %1").arg(code));
}

} // namespace tunvaro::test
