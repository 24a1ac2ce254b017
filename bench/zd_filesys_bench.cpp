// Archive members read through the loader thread, queued together and waited for, against memcpy
// of the same number of bytes. The loader reads one member per 1 ms tick, so small members are
// bound by the tick and large ones by the copy out of the page cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_filesys.h"

namespace {

constexpr int Members = 32;

struct ARCHIVE {
    std::string Path;
    explicit ARCHIVE(size_t memberSize)
    {
        char dir[] = "/tmp/zdfsbench-XXXXXX";
        if (!::mkdtemp(dir)) std::abort();
        Path = std::string(dir) + "/game.dat";
        ZD_ARCHIVE_WRITER w;
        w.SetEntry0(std::vector<uint8_t>(16, 0));
        for (int i = 0; i < Members; i++) w.Add("member" + std::to_string(i), std::vector<uint8_t>(memberSize, uint8_t(i)));
        if (!w.Save(Path)) std::abort();
    }
    ~ARCHIVE()
    {
        std::remove(Path.c_str());
        ::rmdir(Path.substr(0, Path.rfind('/')).c_str());
    }
};

void BM_LoaderRead(benchmark::State& state)
{
    size_t memberSize = static_cast<size_t>(state.range(0));
    ARCHIVE archive(memberSize);
    if (!FileSystem.OpenVolume(archive.Path)) {
        state.SkipWithError("cannot open the archive");
        return;
    }
    FileSystem.StartLoader();
    std::vector<std::string> names;
    for (int i = 0; i < Members; i++) names.push_back("member" + std::to_string(i));
    for (auto _ : state) {
        void* buffers[Members] = {};
        int32_t last = -1;
        for (int i = 0; i < Members; i++) last = RequestFile(names[i], &buffers[i], true);
        while (!IsLoadDone(last)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (void* b : buffers) std::free(b);
    }
    FileSystem.StopLoader();
    FileSystem.CloseVolume(archive.Path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Members * static_cast<int64_t>(memberSize));
}

void BM_Memcpy(benchmark::State& state)
{
    size_t memberSize = static_cast<size_t>(state.range(0));
    // The destination is shifted by a cache line: equal offsets within a 4 KB page slow the copy down.
    std::vector<uint8_t> from(memberSize, 1), to(memberSize + 64);
    for (auto _ : state) {
        for (int i = 0; i < Members; i++) {
            std::memcpy(to.data() + 64, from.data(), memberSize);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Members * static_cast<int64_t>(memberSize));
}

}  // namespace

BENCHMARK(BM_LoaderRead)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
