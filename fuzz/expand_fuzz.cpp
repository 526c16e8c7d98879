// ExpandFile on arbitrary bytes must end cleanly (a CodecError at worst), never crash or hang,
// and write at most eight bytes per input byte; ExpandMemoryToFile must end the same way with
// the same bytes. The same bytes taken as a plain file must come back unchanged through
// CompressFile and ExpandFile, and CompressFileToMemory must give the same stream.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/huffman_codec.h"

namespace {

std::string g_dir;

std::string path(const char* name) {
  return g_dir + "/" + name;
}

void writeFile(const std::string& p, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  // An empty input may come without a buffer, which fwrite must not be given.
  if (f == nullptr || (size != 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::abort();
  }
}

std::vector<std::uint8_t> readFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string name =
      std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pavek-fuzz-XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) std::abort();
  g_dir = name;
  std::atexit([] {
    for (const char* n : {"stream", "expanded", "fromMemory", "plain", "compressed", "back"}) {
      std::remove(path(n).c_str());
    }
    ::rmdir(g_dir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeFile(path("stream"), data, size);
  std::string fileError;
  try {
    pavek::ExpandFile(path("stream"), path("expanded"));
  } catch (const pavek::CodecError& e) {
    fileError = e.what();
  }
  // The target is written in blocks: what reached the disk is what counts.
  const std::vector<std::uint8_t> expanded = readFile(path("expanded"));
  if (expanded.size() > 8 * size) std::abort();

  // The same stream from memory ends the same way with the same bytes.
  std::string memoryError;
  try {
    pavek::ExpandMemoryToFile({data, size}, path("fromMemory"));
  } catch (const pavek::CodecError& e) {
    memoryError = e.what();
  }
  if (memoryError != fileError || readFile(path("fromMemory")) != expanded) std::abort();

  writeFile(path("plain"), data, size);
  pavek::CompressFile(path("plain"), path("compressed"));
  pavek::ExpandFile(path("compressed"), path("back"));
  if (readFile(path("back")) != std::vector<std::uint8_t>(data, data + size)) std::abort();
  std::vector<std::uint8_t> stream;
  pavek::CompressFileToMemory(path("plain"), stream);
  if (stream != readFile(path("compressed"))) std::abort();
  return 0;
}
