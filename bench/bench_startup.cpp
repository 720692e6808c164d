// Cold start of the app to its first shown frame, offscreen, beside a bare
// Qt window of the same size started the same way. Each iteration starts a
// fresh process (the real main() with a probe that exits after the first
// painted frame) and reads its peak resident memory from wait4().
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Run
{
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

Run runOnce(const std::string &program, const std::vector<std::string> &arguments,
            const std::string &home)
{
    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen",
                                 "HOME=" + home,
                                 "XDG_CONFIG_HOME=" + home + "/.config",
                                 "XDG_DATA_HOME=" + home + "/.local/share",
                                 "XDG_CACHE_HOME=" + home + "/.cache",
                                 "XDG_RUNTIME_DIR=" + home};
    if (const char *path = getenv("PATH"))
        env.push_back(std::string("PATH=") + path);
    std::vector<char *> envp;
    for (std::string &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    // The probes' own output (start-up log lines) is not part of the figures.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void measure(benchmark::State &state, const std::string &program,
             const std::vector<std::string> &arguments)
{
    QTemporaryDir home;
    long peakKb = 0;
    for (auto _ : state) {
        // A new home each time: no settings or caches of an earlier run.
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        const Run run = runOnce(program, arguments, home.path().toStdString());
        if (!run.ok) {
            state.SkipWithError("the probe did not reach its first frame");
            return;
        }
        state.SetIterationTime(run.seconds);
        peakKb = std::max(peakKb, run.peakKb);
    }
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
}

void BM_BareWindowFirstFrame(benchmark::State &state)
{
    measure(state, KEMO_BARE_PROBE, {});
}

void BM_BareWindowWithTextFirstFrame(benchmark::State &state)
{
    measure(state, KEMO_BARE_PROBE, {"--text"});
}

void BM_AppColdStartFirstFrame(benchmark::State &state)
{
    // No configuration, no stored session: the sign-in screen, as on a first start.
    measure(state, KEMO_APP_PROBE, {"--config", "/nonexistent/sorvan-kemo.ini"});
}

} // namespace

BENCHMARK(BM_BareWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareWindowWithTextFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_AppColdStartFirstFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

BENCHMARK_MAIN();
