#pragma once

#include "core/mcidevice.h"

#include <QHash>
#include <QStringList>

namespace tunvaro::test {

// Records every command it is sent, in order, and answers from a script:
// setReply("status MP3Play mode", "playing") makes that query reply
// "playing"; setResult("open ...", 263) makes a command fail with 263.
// Unscripted commands succeed with an empty reply.
class FakeDevice : public MciDevice {
public:
    int sendString(const QString &command, QString *reply = nullptr) override;
    QString errorString(int code) const override;

    void setReply(const QString &command, const QString &reply) { m_replies.insert(command, reply); }
    void setResult(const QString &command, int code) { m_results.insert(command, code); }
    // A result for every command that starts with prefix (e.g. "open ").
    void setResultForPrefix(const QString &prefix, int code) { m_prefixResults.insert(prefix, code); }
    void setErrorText(int code, const QString &text) { m_errorTexts.insert(code, text); }

    QStringList commands;

private:
    QHash<QString, QString> m_replies;
    QHash<QString, int> m_results;
    QHash<QString, int> m_prefixResults;
    QHash<int, QString> m_errorTexts;
};

} // namespace tunvaro::test
