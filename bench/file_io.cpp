// Reading and saving a sieve file of 10^7 candidates (about 160 MB), into
// and from the array store (sparse values) and the bitmap (dense values).
// References measured in the same run: one plain sequential read() of the
// same file and one plain write() of as many bytes, so the ratios say what
// the parsing, the formatting and the store cost on top of the disk.
// Peak memory: each read also runs once in a child process whose maximum
// resident size is compared with that of a child that does nothing.
//
//   cmake -S . -B build -G Ninja -DCRIBLER_BENCH=ON && ninja -C build bench_file_io
//   build/bench/bench_file_io      (writes its files under $TMPDIR or /tmp)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/SieveParams.h"
#include "core/ProgramOptions.h"
#include "files/CandidateStore.h"
#include "files/SieveFile.h"

namespace {

constexpr int64_t Candidates = 10000000;

struct Workload {
    const char* name;
    int64_t first;
    int64_t step;
};
// Sparse: k every 97 from 10^9, a range of 9.7e8 > BitmapThreshold: the array.
// Dense: every odd k up to 2e7: a bitmap.
const Workload workloads[] = {{"array", 1000000000, 97}, {"bitmap", 1, 2}};

// Kept for the whole run (never destroyed, so the exit handler can use it).
const std::string& directory() {
    static const std::string* made = [] {
        const char* base = std::getenv("TMPDIR");
        auto* pattern = new std::string(std::string(base ? base : "/tmp") + "/cribler-bench-XXXXXX");
        if (mkdtemp(pattern->data()) == nullptr) std::abort();
        return pattern;
    }();
    static const bool cleanup = std::atexit([] { std::filesystem::remove_all(directory()); }) == 0;
    (void)cleanup;
    return *made;
}

std::string fileOf(const Workload& w) {
    const std::string name = directory() + "/" + w.name + ".txt";
    if (!std::filesystem::exists(name)) {
        std::FILE* file = std::fopen(name.c_str(), "w");
        std::fprintf(file, "1000000000:P:1:2:1\n");
        for (int64_t i = 0; i < Candidates; ++i)
            std::fprintf(file, "%lld 100000\n", static_cast<long long>(w.first + w.step * i));
        std::fclose(file);
    }
    return name;
}

// stdout goes to /dev/null while the program's own messages are printed.
struct Quiet {
    Quiet() : saved(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
    ~Quiet() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    int saved;
};

// Read as the continue flow reads it: into params.
bool readQuietly(const std::string& name) {
    Quiet quiet;
    const std::optional<SieveFile::Contents> read = SieveFile::read(name);
    if (read) read->storeInto(params);
    return read.has_value();
}

std::size_t storeBytes() {
    if (store.isBitmap) return store.bitmapWords * 4;
    if (store.isFastArray) return store.slotCount * sizeof(FastSlot);
    return std::size_t{store.entryCount} * 8;
}

// A field of /proc/self/status in kB.
long statusKB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, field, length) == 0) value = std::atol(line + length + 1);
    std::fclose(status);
    return value;
}

// Growth of the peak resident size, in MB, while a child runs `work` after
// dropping the store it inherited.
template <class Work>
double childPeakGrowthMB(Work work) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        CandidateStore::release();
        malloc_trim(0);
        std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        if (clear != nullptr) {
            std::fputs("5", clear);  // the peak starts again from the current size
            std::fclose(clear);
        }
        const long before = statusKB("VmRSS:");
        work();
        const long growth = statusKB("VmHWM:") - before;
        if (write(out[1], &growth, sizeof growth) != sizeof growth) _exit(1);
        _exit(0);
    }
    close(out[1]);
    long growth = -1;
    if (read(out[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return growth / 1024.0;
}

void BM_PlainRead(benchmark::State& state) {
    const std::string name = fileOf(workloads[state.range(0)]);
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = open(name.c_str(), O_RDONLY);
        int64_t total = 0;
        ssize_t n;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0) total += n;
        close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel(workloads[state.range(0)].name);
}

void BM_PlainWrite(benchmark::State& state) {
    const std::string name = fileOf(workloads[state.range(0)]);
    const auto size = static_cast<int64_t>(std::filesystem::file_size(name));
    const std::string out = directory() + "/plain.txt";
    std::vector<char> buffer(1 << 20, '7');
    for (auto _ : state) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        for (int64_t left = size; left > 0; left -= static_cast<int64_t>(buffer.size()))
            if (write(fd, buffer.data(), std::min<int64_t>(left, buffer.size())) < 0) break;
        fsync(fd);
        close(fd);
    }
    state.SetLabel(workloads[state.range(0)].name);
}

void BM_Read(benchmark::State& state) {
    const Workload& w = workloads[state.range(0)];
    const std::string name = fileOf(w);
    for (auto _ : state)
        if (!readQuietly(name)) state.SkipWithError("read failed");
    state.counters["storeMB"] = static_cast<double>(storeBytes()) / 1048576;
    state.counters["peakGrowthMB"] = childPeakGrowthMB([&] { readQuietly(name); });
    state.counters["candidates"] = store.survivors;
    state.SetLabel(w.name);
}

void BM_Save(benchmark::State& state) {
    const Workload& w = workloads[state.range(0)];
    if (!readQuietly(fileOf(w))) state.SkipWithError("read failed");
    const std::string out = directory() + "/" + w.name + "-saved.txt";
    params.typeLetter = 'P';
    for (auto _ : state) {
        Quiet quiet;
        SieveFile::save(out, false, 1000000001);
    }
    state.counters["peakGrowthMB"] = childPeakGrowthMB([&] {
        // Peak of the save alone, still measured from before the read.
        readQuietly(fileOf(w));
        std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        if (clear != nullptr) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        Quiet quiet;
        SieveFile::save(out, false, 1000000001);
    });
    state.counters["storeMB"] = static_cast<double>(storeBytes()) / 1048576;
    state.SetLabel(w.name);
}

BENCHMARK(BM_PlainRead)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
