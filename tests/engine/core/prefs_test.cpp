// The preference store: typed reads, defaults, atomic saves and unreadable files.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "slurp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using engine::PreferenceStore;

namespace {

using testing_support::slurp;

// Looks at the names directly in the folder, not below it; rfind from position 0 matches just at
// the start of a name. The result is sorted because a directory is listed in no fixed order.
std::vector<fs::path> files_starting(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind(prefix, 0) == 0) {
            out.push_back(e.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Each test gets a folder of its own and a path inside it where no file exists yet. Log lines are
// collected through a sink, so a test can check how often the store spoke up and what it said.
class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("prefs_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "prefs.json").string();
        sink =
            engine::attach_log_sink([this](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it has to be detached before the fixture is
        // destroyed.
        engine::detach_log_sink(sink);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string path;
    int sink = 0;
    std::vector<std::string> lines;
};

TEST_F(Prefs, TypedEntriesSurviveASaveAndTheOtherTypeReadsAsDefault) {
    PreferenceStore a(path);
    a.set_int("Quality", 3);
    a.set_float("Opacity", 0.5f);
    ASSERT_TRUE(a.save());
    PreferenceStore b(path);
    b.load();
    EXPECT_EQ(b.get_int("Quality"), 3);
    EXPECT_FLOAT_EQ(b.get_float("Opacity"), 0.5f);
    // A float entry is not converted for an int read: the caller gets the default it passed, 7,
    // and not 0.5 cut down to 0. The same holds the other way round.
    EXPECT_EQ(b.get_int("Opacity", 7), 7);
    EXPECT_FLOAT_EQ(b.get_float("Quality", 1.5f), 1.5f);
    EXPECT_EQ(b.get_int("quality", -1), -1) << "keys are case-sensitive";
    EXPECT_TRUE(b.has_key("Quality"));
    EXPECT_FALSE(b.has_key("Missing"));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(Prefs, UnreadableFileIsMovedAsideWithOneLineAndDefaultsUsed) {
    // In turn: broken syntax, an array at the top, a text where a number belongs, an empty file,
    // and a whole number beyond the 32-bit limit of 2147483647.
    const char* bad_files[] = {"{ not json", "[1,2,3]", "{\"int\": {\"Quality\": \"high\"}}", "",
                               "{\"int\": {\"x\": 99999999999}}"};
    for (const char* text : bad_files) {
        // A fresh folder for each text, so that the one file found moved aside below comes from
        // this round.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(path) << text;
        lines.clear();
        PreferenceStore s(path);
        s.load();
        EXPECT_EQ(s.get_int("Quality", 0), 0) << text;
        EXPECT_FALSE(fs::exists(path)) << text;
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir)) {
            aside += e.path().filename().string().find("prefs.json.corrupt-") == 0;
        }
        EXPECT_EQ(aside, 1) << text;
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_NE(lines[0].find("moved to"), std::string::npos);
        // The game then saves over it cleanly.
        s.set_int("Quality", 2);
        EXPECT_TRUE(s.save());
    }
}

TEST_F(Prefs, SaveIntoAnUnwritableFolderFailsWithALogLine) {
    PreferenceStore s((dir / "file_not_dir" / "prefs.json").string());
    // A plain file stands where the folder should be. Unlike permission bits, this stops the save
    // even when the tests run as root.
    std::ofstream(dir / "file_not_dir") << "x";
    s.set_int("a", 1);
    EXPECT_FALSE(s.save());
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(s.get_int("a"), 1) << "nothing is lost in memory";
}

TEST_F(Prefs, MissingFileIsAnEmptyStore) {
    PreferenceStore s(path);
    // A missing file is the normal first start, so unlike an unreadable one it logs nothing.
    s.load();
    EXPECT_TRUE(s.entries().empty());
    EXPECT_TRUE(lines.empty());
}

// Files no store of ours could be: each is refused with its reason and kept byte for byte beside the store,
// whatever its size, so nothing a person put there is lost and a huge file cannot take start-up down.
TEST_F(Prefs, HostileOrForeignFilesAreMovedAsideWhole) {
    struct Case {
        const char* name;
        // A std::string and not a literal, because the oversized text is built at run time.
        std::string text;
        const char* reason;
    };
    // Each text has one expected reason. The first is 1048577 bytes against a bound of 1048576 and
    // consists of open brackets, so the size has to be refused before the nesting is looked at.
    // 18446744073709551615 is the largest unsigned 64-bit value, which no signed type of that
    // width can hold.
    const std::vector<Case> cases = {
        {"one byte past the size bound", std::string((1u << 20) + 1, '['), "larger than a store may hold"},
        {"nested past the bound", "{\"version\": 1, \"int\": {\"a\": [[[[[[[[1]]]]]]]]}}",
         "nested deeper than 8"},
        {"unsigned past the signed range", "{\"version\": 1, \"int\": {\"x\": 18446744073709551615}}",
         "'x' is out of range"},
        {"another program's JSON", "{\"scores\": [10, 20], \"name\": \"Ann\"}",
         "is not a settings store (unknown entry"},
        {"no version", "{\"int\": {\"Quality\": 2}, \"float\": {}}", "not a settings store of version 1"},
        {"a newer version", "{\"version\": 2, \"int\": {}, \"float\": {}}",
         "not a settings store of version 1"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Binary mode, so that the bytes on disk are the ones compared with the moved file below.
        std::ofstream(path, std::ios::binary) << c.text;
        lines.clear();
        PreferenceStore s(path);
        s.load();
        EXPECT_TRUE(s.entries().empty()) << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
        const auto aside = files_starting(dir, "prefs.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(slurp(aside[0]), c.text) << c.name;
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // The reason is searched for within the line, which may say more than that.
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << c.name << ": " << lines[0];
    }
}

TEST_F(Prefs, BadFilesMovedAsideInTheSameSecondKeepEveryOne) {
    for (const char* text : {"first bad", "second bad", "third bad"}) {
        // Each round puts a new bad file at the same path, and loading moves it away. If two of
        // them got the same name, the later would replace the earlier and fewer than three would
        // be left.
        std::ofstream(path) << text;
        PreferenceStore s(path);
        s.load();
    }
    const auto aside = files_starting(dir, "prefs.json.corrupt-");
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> texts;
    for (const auto& p : aside) {
        texts.push_back(slurp(p));
    }
    // The names need not sort in the order the files were moved, so the texts are sorted before
    // comparing.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"first bad", "second bad", "third bad"}));
}

// The file text is the same as it always was, so stores written by earlier builds and by this one agree.
TEST_F(Prefs, SavedTextKeepsItsLayout) {
    // Given out of order and with the types mixed, to show that entries are split by type and
    // sorted by key within each section: "0positionX" comes before "Opacity". 0.1f is written as
    // 0.10000000149011612, the float's own value with a double's digits, so it reads back as the
    // same float. The quote in a key is escaped.
    PreferenceStore::Entries entries{
        {"b", int32_t{-3}}, {"a\"q", int32_t{2147483647}}, {"Opacity", 0.1f}, {"0positionX", -12.5f}};
    EXPECT_EQ(PreferenceStore::serialize(entries), "{\n"
                                                   "  \"version\": 1,\n"
                                                   "  \"int\": {\n"
                                                   "    \"a\\\"q\": 2147483647,\n"
                                                   "    \"b\": -3\n"
                                                   "  },\n"
                                                   "  \"float\": {\n"
                                                   "    \"0positionX\": -12.5,\n"
                                                   "    \"Opacity\": 0.10000000149011612\n"
                                                   "  }\n"
                                                   "}\n");
    // Both sections are written even when they are empty.
    EXPECT_EQ(PreferenceStore::serialize({}), "{\n  \"version\": 1,\n  \"int\": {},\n  \"float\": {}\n}\n");
}

// Someone sharing the folder plants a link where the old fixed temporary name was: the save must not write
// through it.
TEST_F(Prefs, SaveNeverWritesThroughAPlantedLink) {
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "precious";
    // A save that opened this name for writing would follow the link and overwrite the victim.
    fs::create_symlink(victim, path + ".tmp");
    PreferenceStore s(path);
    s.set_int("Quality", 2);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(slurp(victim), "precious");
    // Had the link itself been renamed into place, the store's path would now be a link to the
    // victim.
    EXPECT_FALSE(fs::is_symlink(path));
    PreferenceStore back(path);
    back.load();
    EXPECT_EQ(back.get_int("Quality"), 2);
    // The planted link ends in ".tmp" without the dash, so it is not counted here.
    EXPECT_TRUE(files_starting(dir, "prefs.json.tmp-").empty()) << "a save left its temporary file";
}

// Only a write that changes what is stored marks the store for saving: the game writes its window size and
// other settings back on every quit, mostly unchanged.
TEST_F(Prefs, OnlyAChangeOfValueOrTypeMarksTheStoreChanged) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture anything and work on
        // the store they are handed.
        void (*write)(PreferenceStore&);
        bool changed;
    };
    // Measured against Width 1280, Volume 0.5 and Zero 0.0. A change of type counts even when the
    // number is equal, as with 1280 and 1280.0f. Negative zero counts too, although == calls it
    // equal to zero, so a plain comparison of floats would miss it. Height is absent, so writing 0
    // adds an entry and deleting it changes nothing.
    const Case cases[] = {
        {"the same int", [](PreferenceStore& s) { s.set_int("Width", 1280); }, false},
        {"another int", [](PreferenceStore& s) { s.set_int("Width", 1920); }, true},
        {"an int over a float", [](PreferenceStore& s) { s.set_int("Volume", 1); }, true},
        {"the same float", [](PreferenceStore& s) { s.set_float("Volume", 0.5f); }, false},
        {"another float", [](PreferenceStore& s) { s.set_float("Volume", 0.25f); }, true},
        {"a float over an int", [](PreferenceStore& s) { s.set_float("Width", 1280.0f); }, true},
        {"negative zero over zero", [](PreferenceStore& s) { s.set_float("Zero", -0.0f); }, true},
        {"a new key", [](PreferenceStore& s) { s.set_int("Height", 0); }, true},
        {"a missing key deleted", [](PreferenceStore& s) { s.delete_key("Height"); }, false},
    };
    for (const Case& c : cases) {
        {
            // Written anew for each case, since a case must not start from what the one before did
            // to its store.
            PreferenceStore seed(path);
            seed.set_int("Width", 1280);
            seed.set_float("Volume", 0.5f);
            seed.set_float("Zero", 0.0f);
            ASSERT_TRUE(seed.save());
        }
        PreferenceStore s(path);
        s.load();
        // Loading has to leave the store unmarked, or the check after the write would prove
        // nothing.
        ASSERT_FALSE(s.dirty()) << c.what;
        c.write(s);
        EXPECT_EQ(s.dirty(), c.changed) << c.what;
    }
}

// What the engine saves on its own (quit, scene change, focus loss) touches the disk only for a change, and
// a change is never lost.
TEST_F(Prefs, TheEngineWritesTheStoreOnlyWhenSomethingChanged) {
    {
        PreferenceStore seed(path);
        seed.set_int("Quality", 1);
        ASSERT_TRUE(seed.save());
    }
    // Each save replaces the file by a rename, so a write shows as a new inode.
    auto inode = [this] {
        // Gives 0 when the file is missing, which also differs from the number of an existing
        // file.
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    {
        engine::Engine e;
        e.prefs().set_path(path);
        e.prefs().load();
        e.prefs().set_int("Quality", 1);
        // Losing focus and shutting down are two separate chances to save. Setting Quality to the
        // stored 1 changed nothing, so neither may write.
        e.set_focus(false);
        e.shutdown();
    }
    EXPECT_EQ(inode(), before) << "an unchanged store was written";
    {
        engine::Engine e;
        e.prefs().set_path(path);
        e.prefs().load();
        e.prefs().set_int("Quality", 2);
        e.shutdown();
    }
    // The replacement exists beside the old file until the rename, so the two can't have the same
    // inode number.
    EXPECT_NE(inode(), before);
    PreferenceStore back(path);
    back.load();
    EXPECT_EQ(back.get_int("Quality"), 2);
}

TEST_F(Prefs, SecondHolderOfTheFolderReadsButNeverSaves) {
    {
        PreferenceStore seed(path);
        seed.set_int("Quality", 1);
        ASSERT_TRUE(seed.save());
    }
    // What crashed saves left behind, and a file of someone else's.
    std::ofstream(path + ".tmp-Ab12Cd") << "half";
    std::ofstream(path + ".tmp") << "old half";
    std::ofstream(dir / "notes.txt") << "mine";
    const std::string stored = slurp(path);

    // Held by pointer so that the lock can be given up at a chosen moment further down, by
    // destroying the store.
    auto first = std::make_unique<PreferenceStore>(path);
    ASSERT_TRUE(first->lock_folder());
    EXPECT_FALSE(fs::exists(path + ".tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    // Cleared so that the counts below cover just what the second store logs.
    lines.clear();
    {
        PreferenceStore second(path);
        // Both stores live in one process, so the lock has to tell holders apart and not merely
        // processes.
        EXPECT_FALSE(second.lock_folder());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("another Basebreaker is using"), std::string::npos) << lines[0];
        second.load();
        EXPECT_EQ(second.get_int("Quality"), 1);
        second.set_int("Quality", 3);
        EXPECT_FALSE(second.save());
        EXPECT_EQ(lines.size(), 1u) << "a refused save is said once, at the lock";
        // The refused save must leave the file byte for byte as it was, although the store now
        // holds 3 in memory.
        EXPECT_EQ(slurp(path), stored);
    }
    first->set_int("Quality", 2);
    EXPECT_TRUE(first->save());
    // The lock goes with its holder.
    first.reset();
    PreferenceStore third(path);
    EXPECT_TRUE(third.lock_folder());
}

} // namespace
