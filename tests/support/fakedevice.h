#pragma once

#include "core/mcidevice.h"

#include <QHash>
#include <QMutex>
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
    QList<PlaySpan> offeredSpans; // beside offers, the part of each file offered

    // Going on without a gap: the paths offered (empty: withdrawn) in order,
    // whether offers are taken, and how often the device went on.
    using MciDevice::offerNext;
    bool offerNext(const QString &alias, const QString &path, const PlaySpan &span) override
    {
        Q_UNUSED(alias);
        offers.append(path);
        offeredSpans.append(span);
        if (committed || (!acceptOffers && !path.isEmpty()))
            return false;
        offered = path;
        return true;
    }
    int chainedCount(const QString &alias) override
    {
        Q_UNUSED(alias);
        return chained;
    }
    // The device goes on to the offer that stands, which is then used up.
    // An open takes back the offer and starts the count again.
    void goOn()
    {
        ++chained;
        offered.clear();
    }
    QStringList offers;
    QString offered; // the offer that stands
    bool acceptOffers = false;
    bool committed = false; // too late: the offer that stands stays
    int chained = 0;

    // Opening ahead, called on worker threads: the paths, in order.
    void prepareOpen(const QString &path, const CancelToken &cancel) override
    {
        Q_UNUSED(cancel);
        const QMutexLocker lock(&m_preparedLock);
        m_prepared.append(path);
    }
    QStringList prepared() const
    {
        const QMutexLocker lock(&m_preparedLock);
        return m_prepared;
    }

    // Where the open file stands (-1: none open), and how often it was
    // asked.
    qint64 positionOf(const QString &alias) override
    {
        Q_UNUSED(alias);
        ++positionAsked;
        return position;
    }
    qint64 position = -1;
    int positionAsked = 0;

    // Even Loudness: every switch, in order.
    void setEvenLoudness(bool on) override { evenLoudness.append(on); }
    QList<bool> evenLoudness;

    // Sound outputs: the test lists them (listOutputs, each listing newer
    // than the last, or outputs.listed with a serial of its own), and every
    // output the device is told to play at is kept, in order.
    SoundOutputWatch *soundOutputWatch() override { return &outputs; }
    void setSoundOutput(const QString &id) override { outputsChosen.append(id); }
    void listOutputs(const QList<SoundOutput> &present) { emit outputs.listed(present, ++outputSerial); }
    SoundOutputWatch outputs;
    quint64 outputSerial = 0;
    QStringList outputsChosen;

private:
    mutable QMutex m_preparedLock;
    QStringList m_prepared;
    QHash<QString, QString> m_replies;
    QHash<QString, int> m_results;
    QHash<QString, int> m_prefixResults;
    QHash<int, QString> m_errorTexts;
};

} // namespace tunvaro::test
