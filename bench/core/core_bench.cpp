// Engine core costs: frame dispatch, tag lookup, waiting sequences, template copies, the store's file text.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace {

// The same work in an engine component and in a plain virtual-call baseline.
struct Work {
    // Starts at zero and climbs by 1.5 per second of dt until the clamp in tick() holds it at 100.
    float hp = 0.0f;
    float phase = 0.0f;
    void tick(float dt) {
        hp = std::min(hp + 1.5f * dt, 100.0f);
        phase += 0.7f * dt;
        // One subtraction is enough while 0.7 * dt stays at or below 1: a 1/60 step adds about
        // 0.012, so phase is back in [0, 1) when tick() returns.
        if (phase >= 1.0f) {
            phase -= 1.0f;
        }
    }
};

// Shared by several benchmarks: the engine calls on_frame() through step(), the plain loop calls
// it directly, and the template copy uses the three visited fields.
class Ticker : public engine::Component {
    BB_COMPONENT(Ticker)
public:
    Work w;
    float value = 0.0f;
    std::string label;
    engine::Ref<engine::SceneObject> other;
    // Names the fields for a visitor; w is left out, so its state is invisible to anything that
    // works through visit().
    void visit(engine::FieldVisitor& v) override {
        v.field("value", value);
        v.field("label", label);
        v.field("other", other);
    }
    void on_frame() override { w.tick(engine().time().delta); }
};

class Waiter : public engine::Component {
    BB_COMPONENT(Waiter)
public:
    // The wait is far longer than the 1/60 steps can add up to in a run, so the routine stays
    // parked throughout the measurement.
    engine::Routine long_wait() { co_await engine::wait(1e9); }
};

void BM_FrameDispatch(benchmark::State& state) {
    engine::set_log_to_stderr(false);
    engine::Engine e;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        e.create_object("o")->add_component<Ticker>();
    }
    // An untimed step first, so that work belonging to a component's first frame stays out of the
    // loop.
    e.step(1.0f / 60.0f);
    for (auto _ : state) {
        e.step(1.0f / 60.0f);
    }
    // Counts one item per component per frame, which makes the rate directly comparable with
    // BM_PlainVirtualLoop.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameDispatch)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The baseline: a plain loop of virtual calls over the very same component objects.
void BM_PlainVirtualLoop(benchmark::State& state) {
    engine::set_log_to_stderr(false);
    engine::Engine e;
    const int n = static_cast<int>(state.range(0));
    std::vector<engine::Component*> objs;
    for (int i = 0; i < n; ++i) {
        objs.push_back(e.create_object("o")->add_component<Ticker>());
    }
    // The timed loop never steps the engine, so on_frame() keeps reading the delta that this step
    // leaves behind.
    e.step(1.0f / 60.0f);
    for (auto _ : state) {
        for (auto* o : objs) {
            o->on_frame();
        }
        // Makes the compiler assume that memory is read here, so the stores of tick() cannot be
        // dropped or merged across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FindWithTag(benchmark::State& state) {
    engine::set_log_to_stderr(false);
    engine::Engine e;
    const int total = static_cast<int>(state.range(0));
    for (int i = 0; i < total; ++i) {
        auto* o = e.create_object("o");
        // The stride keeps the number of hits at 100 for both sizes: 1000 objects give a stride of
        // 10, 100000 a stride of 1000. The argument must be at least 100, or the stride becomes
        // zero and the modulo is undefined.
        if (i % (total / 100) == 0) {
            o->set_tag("baseone");
        }
    }
    size_t found = 0;
    for (auto _ : state) {
        auto v = e.find_with_tag("baseone");
        found = v.size();
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindWithTag)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond);

// A frame of 10k components, with and without 100k sequences parked on long waits.
void BM_FrameWithWaitingSequences(benchmark::State& state) {
    engine::set_log_to_stderr(false);
    engine::Engine e;
    // The ticking load is fixed and the argument changes just the number of parked routines, so
    // the difference between the two runs is what waiting costs per frame.
    for (int i = 0; i < 10000; ++i) {
        e.create_object("o")->add_component<Ticker>();
    }
    const int waiting = static_cast<int>(state.range(0));
    auto* holder = e.create_object("waiters")->add_component<Waiter>();
    for (int i = 0; i < waiting; ++i) {
        holder->start_routine(holder->long_wait());
    }
    e.step(1.0f / 60.0f);
    for (auto _ : state) {
        e.step(1.0f / 60.0f);
    }
    state.counters["sequences"] = static_cast<double>(e.routine_count());
}
BENCHMARK(BM_FrameWithWaitingSequences)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_CopyTemplate(benchmark::State& state) {
    engine::set_log_to_stderr(false);
    engine::Engine e;
    engine::SceneObject* tmpl = e.create_template("T");
    std::vector<engine::SceneObject*> objs{tmpl};
    // A tree with three children per node: objects 1 to 3 hang under 0, 4 to 6 under 1, and 49
    // under 16. The parent's index is smaller than i, so it is already in objs.
    for (int i = 1; i < 50; ++i) {
        objs.push_back(e.create_object("child" + std::to_string(i), objs[static_cast<size_t>((i - 1) / 3)]));
    }
    for (auto* o : objs) {
        for (int c = 0; c < 5; ++c) {
            auto* t = o->add_component<Ticker>();
            t->label = "component";
            // The five targets are objects 0, 7, 14, 21 and 28, all inside the template, so its
            // 250 components carry references within the copied tree.
            t->other = objs[static_cast<size_t>(c * 7 % 50)];
        }
    }
    for (auto _ : state) {
        auto* copy = e.instantiate(tmpl);
        benchmark::DoNotOptimize(copy);
        // Removal and the zero-length step run with the clock stopped: the copy is disposed of
        // before the next iteration without counting towards instantiate().
        state.PauseTiming();
        e.remove(copy);
        e.step(0.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyTemplate)->Unit(benchmark::kMicrosecond);

// The store's file text for n entries (half ints, half floats), as every scene change writes it.
engine::PreferenceStore::Entries store_entries(int64_t n) {
    engine::PreferenceStore::Entries entries;
    for (int64_t i = 0; i < n; ++i) {
        // Keys look like "0Level" and "1positionX"; the leading number keeps them distinct.
        const std::string key = std::to_string(i) + (i % 2 ? "positionX" : "Level");
        if (i % 2) {
            // The casts here and below pick the variant's alternative, which decides the section
            // an entry lands in. Quarters are exact in a float at these sizes: entry 3 holds 0.75.
            entries[key] = static_cast<float>(i) * 0.25f;
        } else {
            entries[key] = static_cast<int32_t>(i);
        }
    }
    return entries;
}

void BM_PrefsSerialize(benchmark::State& state) {
    const auto entries = store_entries(state.range(0));
    for (auto _ : state) {
        std::string text = engine::PreferenceStore::serialize(entries);
        benchmark::DoNotOptimize(text);
    }
    // Gives the entry count to Complexity(), which fits a growth curve over the sizes 1024, 4096,
    // 16384 and 65536.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrefsSerialize)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// Baseline: the same text through the JSON library's own sorted object and its indented dump, the way the
// library is meant to be used for it.
void BM_PrefsSerializeJsonLibrary(benchmark::State& state) {
    const auto entries = store_entries(state.range(0));
    for (auto _ : state) {
        // Built anew inside the loop, so filling the sorted objects is timed together with the
        // dump.
        nlohmann::json ints = nlohmann::json::object();
        nlohmann::json floats = nlohmann::json::object();
        for (const auto& [k, v] : entries) {
            if (const int32_t* i = std::get_if<int32_t>(&v)) {
                ints[k] = *i;
            } else {
                // Anything that is not an int32_t must be a float; another alternative would make
                // std::get throw.
                floats[k] = std::get<float>(v);
            }
        }
        nlohmann::json j;
        j["version"] = 1;
        // Moved, so that the baseline is not charged for copying the two objects.
        j["int"] = std::move(ints);
        j["float"] = std::move(floats);
        std::string text = j.dump(2) + "\n";
        benchmark::DoNotOptimize(text);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrefsSerializeJsonLibrary)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
