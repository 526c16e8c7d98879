#include <sys/stat.h>

#include <filesystem>

#include "codec/huffman_codec.h"
#include "desarchive_fixture.h"

namespace pavek::test {
namespace {

using DesarchiveWorkFile = DesarchiveFixture;

// The catalogue work file holds every entry name in clear, also for a protected set: nobody but
// its owner may read it while the set is open, whatever the umask, stored raw or compressed.
TEST_F(DesarchiveWorkFile, TheCatalogueWorkFileIsReadableByItsOwnerOnly) {
  const mode_t savedMask = ::umask(0);
  for (const std::uint8_t method : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(method);
    HandSet set;
    set.entry("secret-plans.txt", set.place(1, scrambled(bytesOf("plans"), "code")));
    Where at;
    if (method == 0) {
      at = set.place(1, scrambled(set.catalogue, "code"));
    } else {
      const std::string plain = place.join("catalogue"), packed = place.join("catalogue.huf");
      place.writeFile("catalogue", set.catalogue);
      CompressFile(plain, packed);
      at = set.place(1, scrambled(TestDirectory::readFile(packed), "code"), 1);
    }
    set.endRecord(at, "code", "PEnd", set.count);
    install(set);
    ui.expectInput("Entrez votre code:", std::string("code"));

    Desarchive reader(ui, 'a');
    ASSERT_EQ(reader.refused, 0);
    std::size_t workFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(place.join("tmp"))) {
      struct stat st {};
      ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
      ++workFiles;
    }
    EXPECT_EQ(workFiles, 1u);
  }
  ::umask(savedMask);
}

}  // namespace
}  // namespace pavek::test
