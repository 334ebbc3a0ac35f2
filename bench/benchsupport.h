// What several benchmark programs need alike: folders of fixture copies, the
// floor of bare stat calls, stand-ins for the window's outside world, child
// programs and their CPU time, and the program's main.
#pragma once

#include "ui/form1.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tunvaro::bench {

// The bytes of a fixture file, to be copied into `dir`; stops the program
// when the folder could not be made or the fixture cannot be read.
QByteArray fixtureBytes(const QTemporaryDir &dir, const QString &fixture);

// Writes one copy; stops the program when it cannot.
void writeCopy(const QString &path, const QByteArray &bytes);

// "Track 00000.mp3" for 0, "Track 09999.mp3" for 9,999.
QString trackName(int i);

// A temporary folder of `count` copies of one fixture file, the i-th named
// nameOf(i). Written once at start-up, so that they sit in the page cache.
class FixtureCopies {
public:
    FixtureCopies(const QString &fixture, int count, const std::function<QString(int)> &nameOf);

    QString folder; // ends with "/"
    QStringList names; // bare file names, in the order written
    QList<QByteArray> paths; // full paths in the order written, file-system encoded

private:
    QTemporaryDir m_dir;
};

// The floor under any lookup of the files: one stat of each path per
// iteration and nothing else, counted as paths.size() items.
void statEach(benchmark::State &state, const QList<QByteArray> &paths);

// Registers BM_DetailsFirstLookup: every file of songs() looked up one
// after another on this thread, by a new file details reader each round,
// nothing cached; the floor that totals and scans are measured against.
// songs is called when the benchmark runs, so its files are made only for a
// run that measures them. Gives true, for a registration at start-up.
bool registerDetailsFirstLookup(const FixtureCopies &(*songs)());

// Message boxes counted, never shown: one in a benchmark is a fault.
class CountingPrompts : public Prompts {
public:
    void message(QWidget *, const QString &, const QString &, Icon) override { ++shown; }
    int shown = 0;
};

// A desktop that opens nothing.
class NoOpener : public UrlOpener {
public:
    bool open(const QUrl &) override { return false; }
};

// A device for benchmarks it is no part of: every command succeeds at once
// with an empty reply.
class QuietDevice : public MciDevice {
public:
    int sendString(const QString &, QString *reply) override;
    QString errorString(int) const override { return {}; }
};

// Every open dialog answers openPath, every save dialog savePath (empty:
// cancelled).
class FixedDialogs : public FileDialogs {
public:
    FixedDialogs(QString openPath, QString savePath);
    QString openFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override;
    QString saveFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override;

private:
    QString m_openPath;
    QString m_savePath;
};

// The window's outside world as the program builds it (file details, file
// dialogs, message boxes, URL opener), around the given device.
Form1Services desktopServices(std::unique_ptr<MciDevice> device);

// Starts a program with its output thrown away; 0 when it cannot start.
pid_t spawnQuietly(const std::vector<QByteArray> &args);

// Runs a program with its output thrown away; true when it exited with 0.
bool runQuietly(const std::vector<QByteArray> &args);

// Ends a program started by spawnQuietly and waits for it; nothing for 0.
void stopProgram(pid_t pid);

// Runs a program (args[0] is its path, not looked up) with its standard
// error thrown away; what it wrote on standard output, or nothing when it
// could not start or did not exit with 0.
std::optional<QByteArray> outputOf(const std::vector<QByteArray> &args);

// A 10 s sine as a 192 kbit/s stereo mp3, made by gst-launch-1.0 in a
// temporary folder of its own, for the runs side by side with
// gst-launch-1.0 playbin. A benchmark skips when it could not be made.
class TenSecondMp3 {
public:
    static constexpr const char *NotMade = "could not make the 10 s mp3 with gst-launch-1.0";
    static const QString Name;

    TenSecondMp3();
    bool made() const { return m_made; }
    QString path() const { return m_dir.filePath(Name); }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    // playbin's property that names the file: "uri=file:///..."
    QByteArray uriProperty() const;

private:
    QTemporaryDir m_dir;
    bool m_made = false;
};

// CPU time of every live thread of a process in seconds, from the
// scheduler's nanosecond counters (/proc/<pid>/task/*/schedstat); the tick
// counts of /proc/<pid>/stat are too coarse for a few seconds of playing.
// pid 0 is this process; -1 when no thread could be read.
double cpuSeconds(pid_t pid);

// A console table followed by the budgets worked out from its figures.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Prints the table's rows, then hands each run to record().
    void ReportRuns(const std::vector<Run> &runs) override;
    virtual void summarize() const = 0;

protected:
    // Keeps what the summary needs of one run (aggregates included).
    virtual void record(const Run &run) = 0;

    // The figure kept for a benchmark function by name; 0 when none was.
    double figure(const std::string &name) const;
    void setFigure(const std::string &name, double value) { m_figures[name] = value; }

private:
    std::map<std::string, double> m_figures;
};

// A summary of throughputs: the figure kept for a benchmark function is its
// items per second.
class ThroughputReporter : public SummaryReporter {
protected:
    void record(const Run &run) override;
};

// What BENCHMARK_MAIN does, with `prepare` run once the options are
// understood and before the first benchmark (what it makes is never timed)
// and, given a reporter, the table through it and its summary after. 1 when
// an option is not understood. argc is by reference: a QApplication made
// from it sees the options the benchmark library took away.
int runBenchmarks(
    int &argc, char **argv, const std::function<void()> &prepare = {}, SummaryReporter *reporter = nullptr);

// runBenchmarks in an application with windows, drawn offscreen unless
// QT_QPA_PLATFORM names a platform.
int runWindowBenchmarks(
    int &argc, char **argv, const std::function<void()> &prepare = {}, SummaryReporter *reporter = nullptr);

} // namespace tunvaro::bench
