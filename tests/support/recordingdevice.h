#pragma once

#include "playback/gstmcidevice.h"

#include <QStringList>

namespace tunvaro::test {

// The real GStreamer device, with every command, every offer of a file to go
// on to and every switch of Even Loudness written down.
class RecordingDevice : public MciDevice {
public:
    int sendString(const QString &command, QString *reply = nullptr) override
    {
        commands << command;
        return m_device.sendString(command, reply);
    }
    QString errorString(int code) const override { return m_device.errorString(code); }
    using MciDevice::offerNext;
    bool offerNext(const QString &alias, const QString &path, const PlaySpan &span) override
    {
        offers << path;
        return m_device.offerNext(alias, path, span);
    }
    int chainedCount(const QString &alias) override { return m_device.chainedCount(alias); }
    void prepareOpen(const QString &path, const CancelToken &cancel) override
    {
        m_device.prepareOpen(path, cancel);
    }
    void prepareOpenAt(const QString &path, qint64 fromMs, const CancelToken &cancel) override
    {
        m_device.prepareOpenAt(path, fromMs, cancel);
    }
    qint64 positionOf(const QString &alias) override
    {
        const qint64 at = m_device.positionOf(alias);
        positions << at;
        return at;
    }
    void setEvenLoudness(bool on) override
    {
        evenLoudness << on;
        m_device.setEvenLoudness(on);
    }

    SoundOutputWatch *soundOutputWatch() override { return m_device.soundOutputWatch(); }
    void setSoundOutput(const QString &id) override { m_device.setSoundOutput(id); }

    // How many files were opened.
    int opens() const
    {
        int n = 0;
        for (const QString &c : commands)
            n += c.startsWith(QLatin1String("open ")) ? 1 : 0;
        return n;
    }

    QStringList commands;
    QStringList offers;
    QList<qint64> positions; // what positionOf answered, in order
    QList<bool> evenLoudness;

private:
    GstMciDevice m_device;
};

} // namespace tunvaro::test
