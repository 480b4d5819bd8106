// Looking names up in a large directory, for dirlookup.sh: a directory of many
// entries (30,000 unless BENCH_ENTRIES says otherwise), half of them long names
// that need aliases, and DOS paths into it resolved the way the programs resolve a
// typed name.
//
//   dirlookup [Google Benchmark options]
//
// BM_FirstLookup forgets what was read before each lookup, so every lookup reads and
// names the whole directory; BM_LaterLookup resolves a different name each time in
// the directory as read once (a file by its own name, a long one by its alias, one
// that is not there); BM_LaterComponent is the lookup of the last component alone.
// The counter "reads" is how many times a directory was read per lookup.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "conkit/dosfs.h"

namespace {

namespace fs = std::filesystem;

struct BigDirectory {
  std::string path;
  conkit::Text dos;                   // "C:\TMP\VORN-...\"
  std::vector<conkit::Text> lookups;  // DOS names below dos: own names, aliases, missing

  BigDirectory() {
    int entries = std::getenv("BENCH_ENTRIES") ? std::atoi(std::getenv("BENCH_ENTRIES")) : 30000;
    std::string base = std::getenv("BENCH_DIR") ? std::getenv("BENCH_DIR") : "/tmp";
    std::string name = base + "/vlookXXXXXX";
    if (!::mkdtemp(name.data())) std::exit(1);
    path = name;
    dos = "C:";
    for (const auto& component : conkit::dos_components(path)) dos.append("\\").append(component);
    dos.append("\\");
    for (int i = 0; i < entries; ++i) {
      // Even: a valid DOS name; odd: a long name with a blank, which gets an alias.
      const std::string number = std::to_string(i);
      std::string file = i % 2 == 0 ? conkit::cat({"F", number, ".TXT"})
                                    : conkit::cat({"letter number ", number, ".text"});
      if (std::FILE* f = std::fopen((path + "/" + file).c_str(), "w")) std::fclose(f);
    }
    auto names = conkit::DirectoryNames::read(path);
    for (std::size_t i = 0; i < names.entries().size(); i += 97) {
      lookups.push_back(conkit::Text(names.entries()[i].dos_name));
      lookups.push_back(conkit::cat({"f", std::to_string(i), "x.txt"}));  // not there
    }
    // A directory counts as unchanged only once its last change lies well back
    // (two seconds on file systems with whole-second time stamps).
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  }
  ~BigDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

BigDirectory& big() {
  static BigDirectory d;
  return d;
}

void BM_FirstLookup(benchmark::State& state) {
  auto& d = big();
  std::size_t i = 0;
  auto reads = conkit::directory_cache().reads();
  for (auto _ : state) {
    conkit::directory_cache().clear();
    benchmark::DoNotOptimize(conkit::linux_path(d.dos + d.lookups[i++ % d.lookups.size()]));
  }
  state.counters["reads"] = benchmark::Counter(
      double(conkit::directory_cache().reads() - reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstLookup)->Unit(benchmark::kMillisecond);

void BM_LaterLookup(benchmark::State& state) {
  auto& d = big();
  conkit::linux_path(d.dos + d.lookups[0]);
  std::size_t i = 0;
  auto reads = conkit::directory_cache().reads();
  for (auto _ : state)
    benchmark::DoNotOptimize(conkit::linux_path(d.dos + d.lookups[i++ % d.lookups.size()]));
  state.counters["reads"] = benchmark::Counter(
      double(conkit::directory_cache().reads() - reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaterLookup)->Unit(benchmark::kMicrosecond);

void BM_LaterComponent(benchmark::State& state) {
  auto& d = big();
  conkit::directory_cache().names(d.path);
  std::size_t i = 0;
  auto reads = conkit::directory_cache().reads();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        conkit::directory_cache().names(d.path).linux_name(d.lookups[i++ % d.lookups.size()]));
  state.counters["reads"] = benchmark::Counter(
      double(conkit::directory_cache().reads() - reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaterComponent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
