// Throughput of the app's JSON reader on large documents, beside nlohmann/json on the same text.
// Run without a --benchmark_filter, it then compares the two in fresh processes, one case per
// process, interleaved (ours, nlohmann, ours, ...): in one process the figures depend on the
// order the cases run in (the heap's state after the previous case).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "korvel/util/json_parser.h"

namespace {

// A document of about `bytes` bytes: an array of small objects like a localisation table.
std::string MakeDocument(std::size_t bytes) {
    std::string text = "{\"entries\":[";
    int i = 0;
    while (text.size() < bytes) {
        if (i) text += ',';
        text += "{\"key\":\"label_" + std::to_string(i) +
                "\",\"text\":\"A wine of the valley \\u00e9 \\\"quoted\\\" line\\n\",\"n\":" +
                std::to_string(i * 7) + ",\"on\":true,\"tags\":[\"red\",\"oak\",null]}";
        ++i;
    }
    text += "]}";
    return text;
}

void BM_JSONParserParse(benchmark::State& state) {
    const std::string text = MakeDocument(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        auto list = korvel::JSONParser::Parse(text);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A level keeps its key for every value after it: one key of half the document's size, then ":1"
// values up to `bytes`. The reader must stay linear here; `vsOrdinary` is the time per byte
// against the ordinary document of the same size, measured in the same run (near 1 when linear).
std::string MakeRepeatedKeyDocument(std::size_t bytes) {
    std::string text = "{\"" + std::string(bytes / 2, 'k') + "\":1";
    while (text.size() + 3 < bytes) text += " :1";
    text += "}";
    return text;
}

double SecondsPerParse(const std::string& text, int times) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) {
        auto list = korvel::JSONParser::Parse(text);
        benchmark::DoNotOptimize(list);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / times;
}

void BM_JSONParserRepeatedKey(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) << 10;
    const std::string text = MakeRepeatedKeyDocument(bytes);
    for (auto _ : state) {
        auto list = korvel::JSONParser::Parse(text);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    const std::string ordinary = MakeDocument(text.size());
    state.counters["vsOrdinary"] =
        (SecondsPerParse(text, 20) / static_cast<double>(text.size())) /
        (SecondsPerParse(ordinary, 20) / static_cast<double>(ordinary.size()));
}

void BM_NlohmannParse(benchmark::State& state) {
    const std::string text = MakeDocument(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_JSONParserParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONParserRepeatedKey)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
namespace {

// Nanoseconds per iteration of one case, measured by a fresh run of this executable.
double FreshProcessTime(const std::string& name) {
    // This executable's own path (/proc/self inside the shell popen starts would be the shell).
    static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' --benchmark_filter='^" + name +
                                "$' --benchmark_format=json --benchmark_min_time=0.5 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    std::string out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    const auto json = nlohmann::json::parse(out, nullptr, false);
    if (json.is_discarded() || json["benchmarks"].empty()) return 0;
    return json["benchmarks"][0]["real_time"].get<double>();  // in the case's unit (ms)
}

void InterleavedFreshProcesses(int rounds) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"BM_JSONParserParse/1", "BM_NlohmannParse/1"},
        {"BM_JSONParserParse/10", "BM_NlohmannParse/10"}};
    std::printf("\nFresh process per case, interleaved, %d rounds (ms per parse):\n", rounds);
    for (const auto& [ours, theirs] : pairs) {
        std::vector<double> a, b, ratio;
        for (int r = 0; r < rounds; ++r) {
            const double x = FreshProcessTime(ours), y = FreshProcessTime(theirs);
            if (x <= 0 || y <= 0) continue;
            a.push_back(x);
            b.push_back(y);
            ratio.push_back(x / y);
        }
        if (ratio.empty()) continue;
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        };
        const auto low = [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        };
        std::printf(
            "  %-24s min %8.3f median %8.3f\n  %-24s min %8.3f median %8.3f\n"
            "  ours / nlohmann: min %.3f median %.3f (below 1: ours faster)\n",
            ours.c_str(), low(a), median(a), theirs.c_str(), low(b), median(b), low(ratio),
            median(ratio));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_filter", 18) == 0) filtered = true;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!filtered) InterleavedFreshProcesses(5);
    return 0;
}
