// Time to render one frame of the sample show: the script the project's own
// tools write, loaded into the engine, rendered at one time inside each of its
// segments. Each benchmark is repeated and its median kept; after the runs a
// table gives the median per frame of every segment against the budget.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "script/ScriptEngine.h"
#include "support/TempFolder.h"
#include "tools/SampleShow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The whole frame must leave most of a 60 Hz refresh to the display.
constexpr double kBudgetMs = 0.5;

// One time inside each segment of the show, and what it shows there.
struct Moment {
    int ms;
    const char* shows;
};
constexpr Moment kMoments[] = {
    {1000, "colour"},
    {5000, "logo over sky at 0.3"},
    {9000, "logo added at 0.6"},
    {13000, "logo through the alpha map"},
    {17000, "row blur, averaged"},
    {21000, "emboss"},
    {25000, "radial blur, smooth"},
    {29000, "invert"},
    {33000, "tint"},
    {35000, "noise wobble"},
    {38000, "wave wobble"},
    {43000, "sky pulsing"},
    {47000, "3D world, travelling camera"},
    {52000, "3D world, still camera"},
    {55000, "2D sprite scene"},
    {57000, "fade to black"},
};

// The show written once into a temporary folder and loaded once; the clock
// is whatever the benchmark sets.
struct LoadedShow {
    TempFolder folder;
    ScriptEngine engine;
    CImage32Buffered frame{SampleShow::WIDTH, SampleShow::HEIGHT};
    int clock = 0;
    bool ok = false;

    LoadedShow()
    {
        if (!folder.valid() || !SampleShow::write(folder.path()))
            return;
        engine.setClockOverride([this] { return clock; });
        engine.load((folder.path() + "/sample.kscx").c_str());
        engine.start();
        ok = !isQuitPosted();
    }
};

LoadedShow& show()
{
    static LoadedShow s;
    return s;
}

void renderAt(benchmark::State& state, int ms)
{
    LoadedShow& s = show();
    if (!s.ok) {
        state.SkipWithError("the sample show did not load");
        return;
    }
    s.clock = ms;
    for (auto _ : state) {
        s.engine.render(&s.frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Keeps the median of each benchmark's repetitions for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            // CPU time: on a shared machine it leaves out the time the
            // process waited for its core.
            m_medianMs[run.run_name.function_name] =
                run.cpu_accumulated_time / static_cast<double>(run.iterations) * 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        if (m_medianMs.empty())
            return;
        std::printf("\nsample show, %dx%d frame, median CPU ms per frame (budget %.2f ms)\n", SampleShow::WIDTH,
                    SampleShow::HEIGHT, kBudgetMs);
        std::printf("%-12s %10s %8s  %s\n", "time", "median", "budget", "shows");
        double worst = 0.0;
        std::vector<double> all;
        for (const Moment& m : kMoments) {
            auto it = m_medianMs.find(name(m));
            if (it == m_medianMs.end())
                continue;
            worst = std::max(worst, it->second);
            all.push_back(it->second);
            std::printf("%-12s %10.4f %8s  %s\n", (std::to_string(m.ms) + " ms").c_str(), it->second,
                        it->second < kBudgetMs ? "under" : "OVER", m.shows);
        }
        if (all.empty())
            return;
        std::sort(all.begin(), all.end());
        std::printf("median over the show %.4f ms, worst segment %.4f ms\n", all[all.size() / 2], worst);
    }

    static std::string name(const Moment& m) { return "show/render at " + std::to_string(m.ms) + " ms"; }

private:
    std::map<std::string, double> m_medianMs;
};

}  // namespace

int main(int argc, char** argv)
{
    // The music is loaded with the show but never heard here.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (const Moment& m : kMoments) {
        const int ms = m.ms;
        benchmark::RegisterBenchmark(MedianReporter::name(m).c_str(),
                                     [ms](benchmark::State& s) { renderAt(s, ms); })
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
