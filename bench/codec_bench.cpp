// CompressFile and ExpandFile file to file (wall time), on inputs made at start-up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "codec/huffman_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Size of each of the three large inputs; the fourth, "small", is 1 KiB.
constexpr std::size_t kLarge = 16 << 20;

// Words of a Zipf-like vocabulary, with spaces, punctuation and line breaks.
Bytes TextLike(std::size_t size) {
  // A fixed seed gives the same words and the same text in each run, so figures from two runs can
  // be compared.
  std::mt19937 rng(1);
  std::vector<std::string> words;
  const std::string letters = "etaoinshrdlcumwfgypbvkjxqz";
  // Index 0 comes up with probability 0.18, index 1 with 0.82 x 0.18 = 0.15 and so on, so the
  // letters early in the string above are the frequent ones.
  std::geometric_distribution<int> letter(0.18);
  for (int i = 0; i < 5000; ++i) {
    std::string w;
    const int length = 1 + static_cast<int>(rng() % 9);
    // The distribution has no upper bound: draws of 25 and more, about 0.7 % of them, fall on the
    // last of the 26 letters instead of reading past the string.
    for (int j = 0; j < length; ++j) w += letters[std::min<int>(letter(rng), 25)];
    words.push_back(w);
  }
  std::vector<double> weights(words.size());
  // The word at rank 1 weighs 1, at rank 2 one half, at rank 5000 1/5000.
  for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = 1.0 / double(i + 1);
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
  Bytes out;
  // The last pass starts below size and adds at most 9 letters, one punctuation mark and one
  // separator, so 16 spare bytes rule out a reallocation.
  out.reserve(size + 16);
  int column = 0;
  while (out.size() < size) {
    const std::string& w = words[pick(rng)];
    out.insert(out.end(), w.begin(), w.end());
    column += static_cast<int>(w.size()) + 1;
    const unsigned r = rng() % 20;
    if (r == 0) out.push_back(',');
    if (r == 1) out.push_back('.');
    if (column > 72) {
      out.push_back('\n');
      column = 0;
    } else {
      out.push_back(' ');
    }
  }
  // Cuts off what the last word ran over, possibly in the middle of that word.
  out.resize(size);
  return out;
}

// Machine code and data: many zeros, small integers, a skewed set of opcode bytes.
Bytes ExecutableLike(std::size_t size) {
  std::mt19937 rng(2);
  std::vector<double> weights(256);
  // 37 is odd, so b * 37 % 256 visits each value once and scatters the weights over the byte
  // range: b = 7 gives 259 % 256 = 3 and a weight of 0.57, b = 1 gives 37 and 0.10.
  for (int b = 0; b < 256; ++b) weights[b] = 1.0 / (1.0 + (b * 37 % 256) / 4.0);
  weights[0x00] = 120;
  weights[0xFF] = 25;
  weights[0x48] = 20;
  weights[0x8B] = 18;
  weights[0x89] = 15;
  weights[0xE8] = 10;
  std::discrete_distribution<int> byte(weights.begin(), weights.end());
  Bytes out(size);
  for (std::size_t i = 0; i < size;) {
    if (rng() % 8 == 0) {  // a zero-filled stretch, as in tables and padding
      // Runs are 16 to 255 bytes long, cut at the end of the buffer. One draw in eight starts one,
      // yet at 135 bytes on average the runs make up about 95 % of the output.
      const std::size_t run = std::min<std::size_t>(size - i, 16 + rng() % 240);
      for (std::size_t j = 0; j < run; ++j) out[i++] = 0;
    } else {
      out[i++] = static_cast<std::uint8_t>(byte(rng));
    }
  }
  return out;
}

// Uniform bytes leave a Huffman code next to nothing to gain: the case where the codec does its
// work without shrinking the data.
Bytes Random(std::size_t size) {
  std::mt19937_64 rng(3);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng() >> 56);
  return out;
}

class Workspace {
 public:
  Workspace() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is unset or not an absolute path is ignored in favour of /tmp.
    std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
    std::string name = base + "/pavek-bench-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    dir_ = name;
    write("text", TextLike(kLarge));
    write("executable", ExecutableLike(kLarge));
    write("random", Random(kLarge));
    write("small", TextLike(1024));
    // The streams are made here, after their sources, so BM_ExpandFile finds its input even when a
    // filter leaves BM_CompressFile out.
    for (const char* name : {"text", "executable", "random", "small"}) {
      pavek::CompressFile(path(name), path(std::string(name) + ".z"));
    }
  }
  ~Workspace() { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  void write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  std::string dir_;
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

// The benchmark argument is an index into this array: DenseRange(0, 2) below takes the large
// inputs, Arg(3) the small one, so the order matters.
const char* const kInputs[] = {"text", "executable", "random", "small"};

void BM_CompressFile(benchmark::State& state) {
  const std::string name = kInputs[state.range(0)];
  const std::string in = workspace().path(name);
  // A name of its own, so that the ".z" stream BM_ExpandFile reads is not rewritten.
  const std::string out = workspace().path(name + ".bench.z");
  const auto size = std::filesystem::file_size(in);
  state.SetLabel(name);
  for (auto _ : state) pavek::CompressFile(in, out);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["ratio"] = double(std::filesystem::file_size(out)) / double(size);
}

void BM_ExpandFile(benchmark::State& state) {
  const std::string name = kInputs[state.range(0)];
  const std::string in = workspace().path(name + ".z");
  const std::string out = workspace().path(name + ".bench.out");
  // Throughput counts the expanded bytes, not those of the stream, which keeps it comparable with
  // BM_CompressFile.
  const auto size = std::filesystem::file_size(workspace().path(name));
  state.SetLabel(name);
  for (auto _ : state) pavek::ExpandFile(in, out);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// What CompressFile and ExpandFile cost beyond this is the codec's own: opening the source,
// creating the target and closing both, as the codec does, with no bytes moved.
void BM_OpenFilesOnly(benchmark::State& state) {
  const std::string in = workspace().path("small");
  const std::string out = workspace().path("small.bench.open");
  for (auto _ : state) {
    std::FILE* source = std::fopen(in.c_str(), "rb");
    std::FILE* target = std::fopen(out.c_str(), "wb");
    if (source == nullptr || target == nullptr) std::abort();
    std::fclose(source);
    std::fclose(target);
  }
}

BENCHMARK(BM_OpenFilesOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompressFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpandFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// The small file: its CPU time less BM_OpenFilesOnly is what a tree of small files pays.
BENCHMARK(BM_CompressFile)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ExpandFile)->Arg(3)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
