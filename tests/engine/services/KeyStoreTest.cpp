/*
 * Checks that a key store seals text under a key kept in a file, and that sealed text opens again
 * only with that same key. The tests use real files in a temporary directory and look at their
 * size, mode and bytes as well as at the results of Seal and Open. A second KeyStore on the same
 * path stands in for a later run: it shares nothing with the first but the file.
 */
#include "engine/services/keystore/KeyStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "engine/core/App.h"

#include "support/TestKit.h"

using namespace engine;
using testkit::ReadFile;
using testkit::TempDir;
using testkit::WriteFile;

namespace {

// The struct starts zeroed, so a path that stat cannot read gives 0 and fails a comparison with
// 0600u. The mask drops the file type bits: 0100600 becomes 0600.
unsigned Mode(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(KeyStore, SealsWithAPrivateKeyMadeOnFirstUseAndKeptAcrossOpens) {
    TempDir dir;
    std::string sealed;
    {
        KeyStore keys(dir / "keystore");
        // Constructing the store must not touch the disk; the key file appears with the first
        // Seal.
        EXPECT_FALSE(std::filesystem::exists(dir / "keystore"));
        auto s = keys.Seal(R"({"authorization":"tok"})");
        ASSERT_TRUE(s) << s.error();
        sealed = *s;
        EXPECT_TRUE(KeyStore::IsSealed(sealed));
        EXPECT_EQ(sealed.find("tok"), std::string::npos);
        EXPECT_EQ(Mode(dir / "keystore"), 0600u);
        EXPECT_EQ(std::filesystem::file_size(dir / "keystore"), 32u);
    }
    KeyStore again(dir / "keystore");
    auto opened = again.Open(sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, R"({"authorization":"tok"})");
}

TEST(KeyStore, LooseModeIsTightened) {
    TempDir dir;
    KeyStore keys(dir / "keystore");
    auto sealed = keys.Seal("x");
    ASSERT_TRUE(sealed);
    ::chmod((dir / "keystore").c_str(), 0644);
    // This object has already used its key, so the mode has to be put right on a later use too,
    // not just when the file is made.
    EXPECT_TRUE(keys.Open(*sealed));
    EXPECT_EQ(Mode(dir / "keystore"), 0600u);
    ::chmod((dir / "keystore").c_str(), 0666);
    KeyStore fresh(dir / "keystore");
    EXPECT_TRUE(fresh.Open(*sealed));
    EXPECT_EQ(Mode(dir / "keystore"), 0600u);
}

TEST(KeyStore, TamperedForeignAndPlainTextsFailCleanly) {
    TempDir dir;
    KeyStore keys(dir / "a");
    KeyStore other(dir / "b");
    auto sealed = keys.Seal("secret");
    ASSERT_TRUE(sealed);
    std::string tampered = *sealed;
    // Index 10 lies beyond the five characters of "egk1:", so the body changes and not the prefix.
    // Choosing between A and B guarantees a different character that is still valid base64.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(keys.Open(tampered));
    EXPECT_FALSE(other.Open(*sealed));
    EXPECT_FALSE(keys.Open("{\"plain\":1}"));
    EXPECT_FALSE(keys.Open("egk1:not base64!"));
    EXPECT_FALSE(keys.Open("egk1:"));
}

TEST(KeyStore, DamagedKeyFileIsKeptAsideAndReplaced) {
    TempDir dir;
    WriteFile(dir / "keystore", "short");
    KeyStore keys(dir / "keystore");
    auto sealed = keys.Seal("x");
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_EQ(std::filesystem::file_size(dir / "keystore"), 32u);
    int aside = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("keystore.broken-")) {
            ++aside;
            EXPECT_EQ(ReadFile(e.path()), "short");
        }
    EXPECT_EQ(aside, 1);
}

// The start reads or makes the key on a worker while the window opens. That worker says nothing
// (the console's listeners belong to the main thread); the first Seal says what it did.
TEST(KeyStore, AKeyPreparedOnAWorkerIsUsedAndAnnouncedByTheFirstSeal) {
    App app;
    testkit::LogCapture log;
    TempDir dir;
    KeyStore keys(dir / "keystore");
    std::thread worker([&keys] { keys.Prepare(); });
    worker.join();
    EXPECT_EQ(std::filesystem::file_size(dir / "keystore"), 32u);
    EXPECT_EQ(log.Count("made a new key"), 0) << log.Joined();
    // Saved before Seal, so the comparison below would catch a second key written over the
    // prepared one.
    const std::string key = ReadFile(dir / "keystore");
    auto sealed = keys.Seal("x");
    ASSERT_TRUE(sealed) << sealed.error();
    EXPECT_EQ(log.Count("made a new key"), 1) << log.Joined();
    EXPECT_EQ(ReadFile(dir / "keystore"), key) << "the prepared key is the one used";
    EXPECT_TRUE(KeyStore(dir / "keystore").Open(*sealed));
}

TEST(KeyStore, WithoutAFileItRefuses) {
    KeyStore keys{std::filesystem::path{}};
    EXPECT_FALSE(keys.Seal("x"));
}

}  // namespace
