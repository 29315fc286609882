// Loading a generated 20,000-object scene file, against nlohmann-json parsing the same file alone; and
// the reader's own JSON tree against nlohmann-json's.
#include "engine/scene_io/json_tree.h"
#include "engine/scene_io/scene_io.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace bench_scene_io {

// Roughly what a structure of a base carries: a few numbers, a vector, a name and a reference.
class Part : public engine::Component {
    BB_COMPONENT(Part)
public:
    // The names here have to match the keys generate() writes under "fields". It writes all of
    // them except Active.
    void visit(engine::FieldVisitor& v) override {
        v.field("Health", Health);
        v.field("Armour", Armour);
        v.field("Offset", Offset);
        v.field("Label", Label);
        v.field("Base", Base);
        v.field("Active", Active);
    }
    float Health = 100.0f;
    int Armour = 0;
    engine::Vec3 Offset{0.0f};
    std::string Label;
    // Written in the file as a reference to the id of the root the part hangs under, so loading
    // also has to resolve 19,800 references.
    engine::Ref<engine::SceneObject> Base;
    bool Active = true;
};

// Sits on each root, so the file holds two component types: 200 of these and 19,800 Parts.
class Marker : public engine::Component {
    BB_COMPONENT(Marker)
public:
    void visit(engine::FieldVisitor& v) override { v.field("Colour", Colour); }
    engine::Color Colour{};
};

constexpr int kRoots = 200;
constexpr int kPerRoot = 100; // the root and 99 parts: 20,000 objects

// Builds the scene text with no randomness, so every run of the bench loads the same bytes. Only
// the roots have ids; part names repeat from one root to the next.
std::string generate() {
    std::ostringstream s;
    s << "{\"objects\": [\n";
    for (int r = 0; r < kRoots; ++r) {
        // The comma goes in front of every entry but the first, because JSON allows none after the
        // last. The children below do the same.
        s << (r ? ",\n" : "") << "{\"name\": \"Base" << r << "\", \"id\": \"base" << r
          << "\", \"tag\": \"baseone\", \"position\": [" << r * 10 << ", 0, 0], \"components\": ["
          << "{\"type\": \"Marker\", \"fields\": {\"Colour\": [1, 0.5, 0.25, 1]}}], \"children\": [\n";
        for (int c = 1; c < kPerRoot; ++c) {
            // Values follow the part's number so that they differ: part 7 gets position [3.5, 0,
            // 1.75], Health 57 and Armour 2.
            s << (c > 1 ? ",\n" : "") << "  {\"name\": \"Part" << c
              << "\", \"tag\": \"baseone\", \"position\": [" << c * 0.5 << ", 0, " << c * 0.25
              << "], \"rotation\": [0, " << c << ", 0], \"components\": ["
              << "{\"type\": \"Part\", \"fields\": {\"Health\": " << 50 + c << ", \"Armour\": " << c % 5
              << ", \"Offset\": [0, " << c * 0.1 << ", 0], \"Label\": \"part " << c
              << "\", \"Base\": {\"ref\": \"base" << r << "\"}}}]}";
        }
        s << "]}";
    }
    s << "\n]}\n";
    return s.str();
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// Benchmark functions receive only their State, so the path reaches them through this shared
// string. main() must set it before the benchmarks run.
std::string& scene_path() {
    static std::string path;
    return path;
}

// The baseline for both ratios. Reading the file is timed too, since load_scene_file() is also
// given a path, and doc is destroyed inside the loop, so freeing the tree counts as well.
void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(read_all(scene_path()));
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// The scene reader's own tree of the same text, the same work as the row above: read the file, build a
// tree of every value, free it.
void BM_ParseTree(benchmark::State& state) {
    for (auto _ : state) {
        const std::string text = read_all(scene_path());
        engine::detail::JsonDocument doc;
        std::string error;
        if (!doc.parse(text, error)) {
            // A run marked this way is left out of the reporter's means, so a failed parse cannot
            // pass for a fast one.
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(doc.root());
    }
}
BENCHMARK(BM_ParseTree)->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state) {
    for (auto _ : state) {
        // Each pass loads into a new engine, and building it is kept off the clock.
        state.PauseTiming();
        auto engine = std::make_unique<engine::Engine>();
        auto& files = engine->system<engine::SceneFiles>();
        state.ResumeTiming();
        std::string error;
        if (!files.load_scene_file(scene_path(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        if (engine->object_count() != static_cast<size_t>(kRoots) * kPerRoot) {
            state.SkipWithError("wrong object count");
        }
        // Tearing down the engine with its 20,000 objects is untimed, unlike the freeing of the
        // tree in the two parse benchmarks.
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

// The console report, plus the mean time per run of each benchmark for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the library also reports aggregates such as mean and median;
            // counting those would mix summaries with measurements. Failed runs are skipped too.
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred) {
                // Keyed by the function's name alone, so repetitions of one benchmark add up in
                // one entry: 50 ms and 54 ms give a mean of 52.
                auto& [sum, count] = totals_[r.run_name.function_name];
                // The time per iteration in the benchmark's own unit, which is milliseconds only
                // because each one here is registered with kMillisecond. Another unit would make
                // mean_ms() and the ratios wrong.
                sum += r.GetAdjustedRealTime();
                ++count;
            }
        }
    }
    // Returns 0 for a benchmark with no good run, which main() takes as no result. An entry is
    // made only together with its first count, so the division never meets a zero.
    double mean_ms(const std::string& name) const {
        auto it = totals_.find(name);
        return it == totals_.end() ? 0.0 : it->second.first / it->second.second;
    }

private:
    std::map<std::string, std::pair<double, int>> totals_;
};

} // namespace bench_scene_io

int main(int argc, char** argv) {
    using namespace bench_scene_io;
    engine::set_log_to_stderr(false);
    // Registered before any load, because the scene file names its components by type.
    engine::ComponentRegistry::get().add<Part>();
    engine::ComponentRegistry::get().add<Marker>();
    const std::string text = generate();
    scene_path() =
        (std::filesystem::temp_directory_path() / ("bb_scene_bench_" + std::to_string(getpid()) + ".json"))
            .string();
    // The temporary stream closes at the end of this statement, so the whole text is written out
    // before a benchmark opens the file.
    std::ofstream(scene_path(), std::ios::binary) << text;
    std::printf("scene file: %d objects, %.1f MB\n", kRoots * kPerRoot,
                static_cast<double>(text.size()) / 1e6);

    // Takes the library's own flags, such as --benchmark_filter, out of the arguments.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove(scene_path());

    const double parse = reporter.mean_ms("BM_ParseOnly");
    const double load = reporter.mean_ms("BM_LoadScene");
    // A filter can leave either benchmark out, and then the line is not printed. A load of 90 ms
    // against a parse of 40 ms prints 2.25x.
    if (parse > 0.0 && load > 0.0) {
        std::printf("load %.1f ms, nlohmann-json parse alone %.1f ms: ratio %.2fx (goal under 3x)\n", load,
                    parse, load / parse);
    }
    const double tree = reporter.mean_ms("BM_ParseTree");
    if (parse > 0.0 && tree > 0.0) {
        std::printf("JSON tree: ours %.1f ms, nlohmann-json's %.1f ms: ratio %.2fx\n", tree, parse,
                    tree / parse);
    }
    return 0;
}
