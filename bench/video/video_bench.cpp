// Decoding a 10 s 1280x720 clip to RGBA as fast as possible through the player (worker thread,
// frame queue, clock-driven presentation) beside FFmpeg's libraries in a bare loop doing the same
// decode and conversion, in the same run; and the peak memory of ten plays in a row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/video/video_playback.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Times the same clip decoded to RGBA by two routes, a bare FFmpeg loop and the player, to show
// what the player adds. Each route opens the clip, runs it to the end and returns its frame count,
// so one iteration is a whole decode including setup and teardown. A further benchmark alternates
// the routes, and another follows peak memory while one player object plays the clip repeatedly.
// The console reporter keeps real times by benchmark name and prints their ratio once all runs are
// over.
const std::string kClip = std::string(KORVEL_BINARY_DIR) + "/media/bench/clip_720p.mp4";
constexpr int kThreads = 0;  // the player's default: FFmpeg chooses

// The reference: demux, decode and convert every frame to RGBA, nothing else.
long BareDecode(benchmark::State& state) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, kClip.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
        state.SkipWithError("cannot open the clip");
        return 0;
    }
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx, format->streams[index]->codecpar);
    // Set before avcodec_open2, which is where the decoder creates its threads; a later change
    // would have no effect.
    ctx->thread_count = kThreads;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<std::uint8_t> rgba;
    long frames = 0;
    // Takes out every frame the decoder has ready. One packet may yield no frame or several, and a
    // nonzero result ends the loop both when more input is needed and at the end of the stream.
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            // The cached context is reused while size and pixel format stay the same, and replaced
            // if the stream changes them, so the scaler isn't rebuilt for each frame.
            sws = sws_getCachedContext(sws, frame->width, frame->height,
                                       static_cast<AVPixelFormat>(frame->format), frame->width,
                                       frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                       nullptr, nullptr);
            // RGBA is one packed plane of 4 bytes a pixel: 1280x720 needs 3,686,400 bytes with a
            // stride of 5120. The cast comes first so that the product is computed in size_t.
            rgba.resize(static_cast<std::size_t>(frame->width) * frame->height * 4);
            std::uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {frame->width * 4, 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            // Nothing reads the pixels, so this keeps the compiler from treating the output as
            // unused.
            benchmark::DoNotOptimize(rgba.data());
            ++frames;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(ctx, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    // A null packet puts the decoder into draining mode. Frames held back for reordering or by
    // frame threads come out only now; without this the last ones would be missing from the count.
    avcodec_send_packet(ctx, nullptr);
    drain();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    avformat_close_input(&format);
    return frames;
}

// The player in headless mode, stepped one frame interval at a time: every step waits for its
// frame, so the run takes as long as decoding through the player does.
long PlayerDecode(benchmark::State& state) {
    platform::video::PlaybackOptions options;
    options.deterministic = true;
    options.decoderThreads = kThreads;
    platform::video::VideoPlayback player(options);
    if (!player.Open(kClip, true)) {
        state.SkipWithError("cannot open the clip");
        return 0;
    }
    // One step is one frame interval, for example 0.04 s at 25 frames per second. A frame is
    // counted when the version changes, so two changes within one step would count once.
    const double step = 1.0 / player.Info().frameRate;
    long frames = 0;
    std::uint64_t version = player.FrameVersion();
    player.Update(0.0);  // the first frame, before the clock moves
    if (player.FrameVersion() != version) ++frames;
    version = player.FrameVersion();
    while (!player.IsFinished()) {
        player.Update(step);
        player.TakeEvents();
        if (player.FrameVersion() != version) {
            version = player.FrameVersion();
            ++frames;
        }
    }
    return frames;
}

void BM_BareFfmpegDecode(benchmark::State& state) {
    long frames = 0;
    for (auto _ : state) frames = BareDecode(state);
    state.counters["frames"] = static_cast<double>(frames);
    // The frame count is that of the last iteration, multiplied by the iterations to get the
    // total. With 300 frames, 4 iterations and 2 s, the rate is 600 fps.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

void BM_PlayerDecode(benchmark::State& state) {
    long frames = 0;
    for (auto _ : state) frames = PlayerDecode(state);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames) * state.iterations(),
                                               benchmark::Counter::kIsRate);
}

// The two loops in alternation, so that load from elsewhere on the machine hits both alike; the
// overhead is the ratio of the medians.
void BM_PlayerOverheadInterleaved(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> bare, player;
    for (auto _ : state) {
        auto t0 = Clock::now();
        BareDecode(state);
        auto t1 = Clock::now();
        PlayerDecode(state);
        auto t2 = Clock::now();
        bare.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        player.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    // Takes its vector by value, so sorting leaves the caller's samples alone. With the 15
    // registered iterations it returns element 7, the middle one, which a few slow runs hardly
    // move.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double b = median(bare), p = median(player);
    state.counters["bare_ms"] = b;
    state.counters["player_ms"] = p;
    // With medians of 200 ms bare and 220 ms through the player this gives 10.
    state.counters["overhead_pct"] = 100.0 * (p - b) / b;
}

// Peak resident memory (VmHWM) in MiB; resettable through /proc/self/clear_refs.
double PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number starts after the six characters of "VmHWM:"; stod skips the blanks before it
        // and stops at the unit. A value of 51200 kB gives 50, and 0 is returned when the line
        // isn't found.
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}
// Writing 5 lowers the kernel's high-water mark to the current resident size, so a following
// PeakMiB covers only what happened since.
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

void BM_PeakMemoryTenPlays(benchmark::State& state) {
    std::vector<double> peaks;
    for (auto _ : state) {
        peaks.clear();
        platform::video::PlaybackOptions options;
        options.deterministic = true;
        // The player lives across all ten plays, so memory it keeps from one play shows up in the
        // peak of the next.
        platform::video::VideoPlayback player(options);
        for (int play = 0; play < 10; ++play) {
            ResetPeak();
            if (!player.Open(kClip, true)) {
                state.SkipWithError("cannot open the clip");
                return;
            }
            while (!player.IsFinished()) {
                player.Update(1.0 / 30.0);
                player.TakeEvents();
            }
            peaks.push_back(PeakMiB());
        }
    }
    // Without ten samples there is nothing to compare, and front and back must not be called on an
    // empty vector.
    if (peaks.size() != 10) return;
    state.counters["peak_play1_MiB"] = peaks.front();
    state.counters["peak_play10_MiB"] = peaks.back();
    double highest = 0.0;
    for (double p : peaks) highest = std::max(highest, p);
    state.counters["peak_max_MiB"] = highest;
    // Compares the last play with the first: 100 MiB rising to 103 MiB is 3 percent.
    state.counters["growth_pct"] = 100.0 * (peaks.back() - peaks.front()) / peaks.front();
}

// Prints the player's overhead against the bare loop measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Failed runs are left out, and a later run of the same name replaces the earlier one.
            // Both benchmarks in the ratio are registered in milliseconds, so their times divide
            // directly.
            if (!run.error_occurred) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto bare = times_.find("BM_BareFfmpegDecode");
        const auto player = times_.find("BM_PlayerDecode");
        // A command-line filter may have left out either benchmark, in which case no ratio is
        // printed. Otherwise 224 ms against 200 ms prints 1.120 and +12.0 %.
        if (bare == times_.end() || player == times_.end() || bare->second <= 0) return;
        const double ratio = player->second / bare->second;
        std::printf("player / bare FFmpeg decode: %.3f (overhead %+.1f %%, goal <= 15 %%)\n", ratio,
                    (ratio - 1.0) * 100.0);
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

BENCHMARK(BM_BareFfmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlayerDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlayerOverheadInterleaved)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(15);
// The result is memory, not time, so a single iteration of ten plays is enough.
BENCHMARK(BM_PeakMemoryTenPlays)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is a mistake and ends
    // the program before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
