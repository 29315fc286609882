// Reading assets: whole files through the one reader, existence by opening, and the build's manifest.
#include "engine/core/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the asset functions against real files. Each fixture test gets its own folder with a
// scenes subfolder, fills it through write and reads it back through the engine. The process id
// and test name in the folder's name keep parallel runs apart, and SetUp clears leftovers before
// creating it. A path given to write needs an existing parent folder, since ofstream creates files
// but not directories.
class AssetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) /
               ("bb_assets_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& bytes) {
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }
    fs::path root;
};

TEST(AssetPath, JoinsWithOneSlashAndLeavesPackagePathsRelative) {
    EXPECT_EQ(engine::asset_path("/a/assets", "scenes/X.json"), "/a/assets/scenes/X.json");
    EXPECT_EQ(engine::asset_path("/a/assets/", "scenes/X.json"), "/a/assets/scenes/X.json");
    // With an empty root no slash is added, which would make the path absolute.
    EXPECT_EQ(engine::asset_path("", "scenes/X.json"), "scenes/X.json");
}

TEST_F(AssetFolder, ReadsWholeFilesOfAnySizeWithTheirBytes) {
    // Larger than one read chunk, with a NUL and a CR inside, so nothing is cut or translated.
    std::string big(100000, 'x');
    big[10] = '\0';
    big[20] = '\r';
    big.back() = 'y';
    write("scenes/big.bin", big);
    write("scenes/empty.json", "");
    std::string bytes;
    std::string error;
    ASSERT_TRUE(engine::read_asset((root / "scenes/big.bin").string(), bytes, error)) << error;
    EXPECT_EQ(bytes, big);
    ASSERT_TRUE(engine::read_asset((root / "scenes/empty.json").string(), bytes, error)) << error;
    // bytes still held the 100000 bytes of the previous read, so this also shows that a read
    // replaces the old contents.
    EXPECT_TRUE(bytes.empty());
}

TEST_F(AssetFolder, AMissingAssetIsAnErrorNamingItsPathAndDoesNotExist) {
    const std::string path = (root / "scenes/Nope.json").string();
    std::string bytes = "stale";
    std::string error;
    EXPECT_FALSE(engine::read_asset(path, bytes, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty()) << "nothing half-read is handed back";
    EXPECT_FALSE(engine::asset_exists(path));
    write("scenes/Yes.json", "{}");
    EXPECT_TRUE(engine::asset_exists((root / "scenes/Yes.json").string()));
}

TEST_F(AssetFolder, TheManifestListsPathsInOrderSkippingCommentsAndBlankLines) {
    // One line ends in CRLF and the last has no newline; both must still give clean paths.
    write("manifest.txt", "# written by the build\nscenes/B.json\r\n\nscenes/A.json\nfonts/DejaVuSans.ttf");
    std::vector<std::string> paths;
    std::string error;
    ASSERT_TRUE(engine::read_asset_manifest(root.string(), paths, error)) << error;
    EXPECT_EQ(paths, (std::vector<std::string>{"scenes/B.json", "scenes/A.json", "fonts/DejaVuSans.ttf"}));
}

TEST_F(AssetFolder, AManifestThatIsMissingOrLeadsOutsideTheFolderIsRefused) {
    std::vector<std::string> paths;
    std::string error;
    EXPECT_FALSE(engine::read_asset_manifest(root.string(), paths, error));
    EXPECT_NE(error.find("manifest"), std::string::npos) << error;
    // Parent steps, an absolute path, an empty segment, a backslash and a leading dot are each
    // refused.
    const char* escapes[] = {"../secret.json", "/etc/passwd",    "scenes/../../x.json",
                             "scenes//X.json", "scenes\\X.json", "./scenes/X.json"};
    for (const char* bad : escapes) {
        write("manifest.txt", std::string("scenes/Good.json\n") + bad + "\n");
        // Cleared so that the message of the previous round cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(engine::read_asset_manifest(root.string(), paths, error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << bad << ": " << error;
        EXPECT_TRUE(paths.empty()) << bad;
    }
}

} // namespace
