// Throughput of the app's JSON reader on large documents, beside nlohmann/json on the same text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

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
BENCHMARK_MAIN();
