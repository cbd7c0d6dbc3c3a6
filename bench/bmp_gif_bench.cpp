// A large GIF decoded by ours and by giflib (DGifSlurp from memory), and a large bitmap decoded
// by ours and by Pillow (Image.open + load, run by /usr/bin/python3 in the same run); the ratios
// are printed at the end (above 1: the peer takes longer), from processor time.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "pdf/images/bmp_reader.h"
#include "pdf/images/gif_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kGifW = 2000, kGifH = 1500;
constexpr int kBmpW = 3000, kBmpH = 2000;

// The index of a pixel: bands of colour with some noise, as a photograph reduced to 256 colours.
int Index(int x, int y) {
    const unsigned noise =
        (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u) >> 29;
    return ((x / 7 + y / 5) % 200 + static_cast<int>(noise)) & 255;
}

int Write(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::string*>(gif->UserData);
    out->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
    return n;
}

// A 256-colour GIF written by giflib's encoder.
std::string MakeGif() {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, Write, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                          static_cast<GifByteType>(i * 7)};
    EGifPutScreenDesc(gif, kGifW, kGifH, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, kGifW, kGifH, false, nullptr);
    std::string line(kGifW, '\0');
    for (int y = 0; y < kGifH; ++y) {
        for (int x = 0; x < kGifW; ++x)
            line[static_cast<std::size_t>(x)] = static_cast<char>(Index(x, y));
        EGifPutLine(gif, reinterpret_cast<GifPixelType*>(line.data()), kGifW);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// A 24-bit bitmap, bottom row first.
std::string MakeBmp() {
    const int stride = (kBmpW * 3 + 3) / 4 * 4;
    const auto le = [](std::string& s, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i) & 255);
    };
    std::string s = "BM";
    le(s, static_cast<std::uint32_t>(54 + stride * kBmpH), 4);
    le(s, 0, 4);
    le(s, 54, 4);
    le(s, 40, 4);
    le(s, kBmpW, 4);
    le(s, kBmpH, 4);
    le(s, 1, 2);
    le(s, 24, 2);
    for (int i = 0; i < 6; ++i) le(s, 0, 4);
    for (int y = 0; y < kBmpH; ++y) {
        for (int x = 0; x < kBmpW; ++x) {
            const int v = Index(x, y);
            s += static_cast<char>(v);
            s += static_cast<char>(x & 255);
            s += static_cast<char>(y & 255);
        }
        s.append(static_cast<std::size_t>(stride - kBmpW * 3), '\0');
    }
    return s;
}

const std::string& TheGif() {
    static const std::string gif = MakeGif();
    return gif;
}
const std::string& TheBmp() {
    static const std::string bmp = MakeBmp();
    return bmp;
}

struct Cursor {
    const std::string* data;
    std::size_t at = 0;
};

int Read(GifFileType* gif, GifByteType* buf, int n) {
    auto* c = static_cast<Cursor*>(gif->UserData);
    const std::size_t k = std::min(static_cast<std::size_t>(n), c->data->size() - c->at);
    std::memcpy(buf, c->data->data() + c->at, k);
    c->at += k;
    return static_cast<int>(k);
}

std::size_t Giflib(const std::string& bytes) {
    Cursor c{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&c, Read, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) throw std::runtime_error("giflib failed");
    const std::size_t n = static_cast<std::size_t>(gif->SavedImages[0].ImageDesc.Width) *
                          static_cast<std::size_t>(gif->SavedImages[0].ImageDesc.Height);
    DGifCloseFile(gif, &error);
    return n;
}

std::size_t OursGif(const std::string& bytes) {
    return dw::ReadGif(bytes, 1).Samples.size();
}
std::size_t OursBmp(const std::string& bytes) {
    return dw::ReadBmp(bytes, nullptr).Samples.size();
}

void BM_OursGif(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(OursGif(TheGif()));
}
void BM_GiflibGif(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(Giflib(TheGif()));
}
void BM_OursBmp(benchmark::State& s) {
    for (auto _ : s) benchmark::DoNotOptimize(OursBmp(TheBmp()));
}

// Processor seconds of the thread: the machine may be shared, and both peers decode on one thread.
double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds per run of each, the best of 15 runs taken in turn, so that both meet the
// same load.
std::pair<double, double> Best(const std::function<void()>& ours,
                               const std::function<void()>& peer) {
    double a = 1e9, b = 1e9;
    for (int i = 0; i < 15; ++i) {
        double start = CpuNow();
        ours();
        a = std::min(a, CpuNow() - start);
        start = CpuNow();
        peer();
        b = std::min(b, CpuNow() - start);
    }
    return {a, b};
}

// Processor seconds per run, the best of 15.
double Best(const std::function<void()>& run) {
    return Best(run, [] {}).first;
}

// Pillow's best processor time for decoding the bitmap file, measured by Python itself.
double Pillow(const fs::path& file) {
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys,time\nfrom PIL import Image\nbest=1e9\n"
        "for i in range(15):\n t=time.thread_time()\n im=Image.open(sys.argv[1]); im.load()\n"
        " best=min(best,time.thread_time()-t)\nprint(best)\" '" +
        file.string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return 0;
    double seconds = 0;
    if (std::fscanf(p, "%lf", &seconds) != 1) seconds = 0;
    pclose(p);
    return seconds;
}

void PrintRatios() {
    const auto [og, gg] = Best([] { benchmark::DoNotOptimize(OursGif(TheGif())); },
                               [] { benchmark::DoNotOptimize(Giflib(TheGif())); });
    std::printf("GIF %d x %d (%zu bytes): ours %.1f ms, giflib %.1f ms, ratio %.2f\n", kGifW, kGifH,
                TheGif().size(), og * 1e3, gg * 1e3, gg / og);
    const fs::path file =
        fs::temp_directory_path() / ("dw_bmp_bench_" + std::to_string(getpid()) + ".bmp");
    std::ofstream(file, std::ios::binary) << TheBmp();
    const double ob = Best([] { benchmark::DoNotOptimize(OursBmp(TheBmp())); });
    const double pb = Pillow(file);
    std::error_code ignored;
    fs::remove(file, ignored);
    if (pb <= 0) {
        std::printf("BMP: Pillow did not run\n");
        return;
    }
    std::printf("BMP %d x %d, 24 bits: ours %.1f ms, Pillow %.1f ms, ratio %.2f\n", kBmpW, kBmpH,
                ob * 1e3, pb * 1e3, pb / ob);
}

}  // namespace

BENCHMARK(BM_OursGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursBmp)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The files are made before any timing.
    TheGif();
    TheBmp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
