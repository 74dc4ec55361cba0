// Throughput of the app's JSON reader on large documents, beside nlohmann/json on the same text.
#include <benchmark/benchmark.h>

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
BENCHMARK(BM_NlohmannParse)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
