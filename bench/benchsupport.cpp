/*
 * Shared helpers for the benchmark programs. Fixture folders are filled by reading one fixture
 * once and writing it under each name. Child programs are started through posix_spawn with their
 * output sent to /dev/null, then ended with SIGTERM and reaped. SummaryReporter fills a map of
 * figures through record() as each run's rows print, and runBenchmarks calls summarize() only once
 * every benchmark has run, so a summary sees all figures.
 */
#include "benchsupport.h"

#include "details/tagfiledetails.h"
#include "ui/desktopopener.h"
#include "ui/messageprompts.h"
#include "ui/qtfiledialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Children get this process's environment, so variables set with qputenv beforehand (a session bus
// address, the Qt platform) reach them.
extern char **environ;

namespace tunvaro::bench {

QByteArray fixtureBytes(const QTemporaryDir &dir, const QString &fixture)
{
    QFile source(fixture);
    // The folder's validity is checked here because QTemporaryDir makes it when constructed,
    // before this call; qFatal ends the run rather than benchmarking missing files.
    if (!dir.isValid() || !source.open(QIODevice::ReadOnly))
        qFatal("cannot prepare the benchmark files");
    return source.readAll();
}

void writeCopy(const QString &path, const QByteArray &bytes)
{
    QFile copy(path);
    // A short write counts as a failure too, so no benchmark runs on a truncated copy.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
        qFatal("cannot write the benchmark files");
}

QString trackName(int i)
{
    // Padded to five digits with zeros: 42 gives "Track 00042.mp3".
    return QStringLiteral("Track %1.mp3").arg(i, 5, 10, QLatin1Char('0'));
}

FixtureCopies::FixtureCopies(const QString &fixture, int count, const std::function<QString(int)> &nameOf)
{
    const QByteArray bytes = fixtureBytes(m_dir, fixture);
    folder = m_dir.path() + QLatin1Char('/');
    for (int i = 0; i < count; ++i) {
        const QString name = nameOf(i);
        writeCopy(folder + name, bytes);
        names.append(name);
        paths.append(QFile::encodeName(folder + name));
    }
}

void statEach(benchmark::State &state, const QList<QByteArray> &paths)
{
    for (auto _ : state) {
        for (const QByteArray &path : paths) {
            // The result of stat is kept only from being optimised away, so a missing path still
            // counts as one item.
            struct stat status { };
            benchmark::DoNotOptimize(::stat(path.constData(), &status));
        }
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}

bool registerDetailsFirstLookup(const FixtureCopies &(*songs)())
{
    benchmark::RegisterBenchmark("BM_DetailsFirstLookup",
        [songs](benchmark::State &state) {
            const FixtureCopies &files = songs();
            for (auto _ : state) {
                // Making and destroying the reader happen with timing paused, so each iteration
                // times only the lookups of a fresh reader that has nothing cached.
                state.PauseTiming();
                auto details = std::make_unique<TagFileDetails>();
                state.ResumeTiming();
                for (const QString &name : files.names)
                    benchmark::DoNotOptimize(details->lookup(files.folder, name).duration.size());
                state.PauseTiming();
                details.reset();
                state.ResumeTiming();
            }
            state.SetItemsProcessed(state.iterations() * files.names.size());
        })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2)
        ->UseRealTime();
    return true;
}

int QuietDevice::sendString(const QString &, QString *reply)
{
    // reply may be null.
    if (reply)
        reply->clear();
    return 0;
}

FixedDialogs::FixedDialogs(QString openPath, QString savePath)
    : m_openPath(std::move(openPath))
    , m_savePath(std::move(savePath))
{
}

QString FixedDialogs::openFile(QWidget *, const QString &, const QString &, const QString &, const QString &)
{
    return m_openPath;
}

QString FixedDialogs::saveFile(QWidget *, const QString &, const QString &, const QString &, const QString &)
{
    return m_savePath;
}

Form1Services desktopServices(std::unique_ptr<MciDevice> device)
{
    Form1Services services;
    services.device = std::move(device);
    services.details = std::make_unique<TagFileDetails>();
    services.dialogs = std::make_unique<QtFileDialogs>();
    services.prompts = std::make_unique<MessagePrompts>();
    services.opener = std::make_unique<DesktopOpener>();
    return services;
}

pid_t spawnQuietly(const std::vector<QByteArray> &args)
{
    // argv points into the buffers of args, which outlive the spawn call.
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output and error are redirected; standard input is inherited.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp looks args[0] up in PATH. A failure gives 0, which stopProgram ignores.
    const int rc = posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

bool runQuietly(const std::vector<QByteArray> &args)
{
    const pid_t pid = spawnQuietly(args);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void stopProgram(pid_t pid)
{
    if (pid > 0) {
        // Reaping after SIGTERM leaves no zombie, and the pid cannot be reused before this
        // returns.
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::optional<QByteArray> outputOf(const std::vector<QByteArray> &args)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends are close-on-exec, so the child keeps only the duplicate on standard output.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t n; rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    // When the spawn failed, waitpid is never reached.
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

const QString TenSecondMp3::Name = QStringLiteral("ten seconds.mp3");

TenSecondMp3::TenSecondMp3()
    : m_made(runQuietly({ "gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", "num-buffers=420",
        "samplesperbuffer=1050", "!", "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!",
        "lamemp3enc", "bitrate=192", "!", "filesink", "location=" + QFile::encodeName(path()) }))
{
}

QByteArray TenSecondMp3::uriProperty() const
{
    // fromLocalFile percent-encodes the path, so the space in the name becomes %20.
    return "uri=" + QUrl::fromLocalFile(path()).toEncoded();
}

double cpuSeconds(pid_t pid)
{
    const QString tasks
        = pid == 0 ? QStringLiteral("/proc/self/task") : QStringLiteral("/proc/%1/task").arg(pid);
    double total = 0;
    bool any = false;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The first field of schedstat is nanoseconds spent on the CPU. Only threads still listed
        // are counted, and a thread that ends between the listing and the open is skipped.
        total += stat.readAll().split(' ').value(0).toDouble() / 1e9;
        any = true;
    }
    return any ? total : -1;
}

void SummaryReporter::ReportRuns(const std::vector<Run> &runs)
{
    // The table rows are printed first, then each run, aggregates included, is recorded.
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
        record(run);
}

void ThroughputReporter::record(const Run &run)
{
    // Runs without items_per_second are skipped. Figures are keyed by function name, so a later
    // run of the same function overwrites an earlier one.
    const auto items = run.counters.find("items_per_second");
    if (items != run.counters.end())
        setFigure(run.run_name.function_name, items->second);
}

double SummaryReporter::figure(const std::string &name) const
{
    const auto found = m_figures.find(name);
    return found == m_figures.end() ? 0.0 : found->second;
}

int runBenchmarks(int &argc, char **argv, const std::function<void()> &prepare, SummaryReporter *reporter)
{
    benchmark::Initialize(&argc, argv);
    // An option the library did not take gives 1 before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (prepare)
        prepare();
    if (reporter) {
        benchmark::RunSpecifiedBenchmarks(reporter);
        reporter->summarize();
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

int runWindowBenchmarks(
    int &argc, char **argv, const std::function<void()> &prepare, SummaryReporter *reporter)
{
    // Set before the QApplication is made, since the platform plugin is chosen when it is
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, prepare, reporter);
}

} // namespace tunvaro::bench
