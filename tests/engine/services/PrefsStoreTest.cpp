#include "engine/services/prefs/PrefsStore.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <random>

#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "support/TestKit.h"

using namespace engine;
using testkit::ReadFile;
using testkit::Shell;
using testkit::TempDir;
using testkit::WriteFile;

namespace {

// Waits up to 20 s for one byte from the child; false if none came.
bool AwaitByte(int fd) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    // poll also returns 1 when the other end has closed; read then gives 0 bytes, so a dead child
    // counts as false. This works only once the parent has closed its own copy of the write end.
    return ::poll(&p, 1, 20000) == 1 && ::read(fd, &byte, 1) == 1;
}

TEST(PrefsStore, KeepsKindsAndGivesDefaultsForMissingOrOtherKinds) {
    TempDir dir;
    PrefsStore prefs(dir / "prefs.db");
    prefs.SetString("name", "小鸡");
    prefs.SetInt("level", -7);
    prefs.SetFloat("volume", 0.25f);
    EXPECT_EQ(prefs.GetString("name", ""), "小鸡");
    EXPECT_EQ(prefs.GetInt("level"), -7);
    EXPECT_EQ(prefs.GetFloat("volume"), 0.25f);
    // The stored kind must match the one asked for: a string read as an int gives the caller's
    // default and is not converted.
    EXPECT_EQ(prefs.GetInt("name", 42), 42);
    EXPECT_EQ(prefs.GetString("level", "x"), "x");
    EXPECT_FALSE(prefs.GetString("missing"));
    EXPECT_TRUE(prefs.HasKey("level"));
    prefs.DeleteKey("level");
    EXPECT_FALSE(prefs.HasKey("level"));
}

TEST(PrefsStore, OnlyFlushedChangesReachTheFileAndQuitAfterFlushLosesNothing) {
    TempDir dir;
    {
        PrefsStore prefs(dir / "prefs.db");
        prefs.SetString("kept", "a");
        prefs.SetString("gone", "b");
        prefs.Flush();
        // Waiting puts "gone" on disk first, so the later DeleteKey has to remove a stored row and
        // not just a pending change.
        prefs.WaitForWrites();
        prefs.SetString("unflushed", "c");
        prefs.DeleteKey("gone");
        prefs.Flush();  // the destructor must wait for this one
        prefs.SetString("never", "d");
    }
    PrefsStore again(dir / "prefs.db");
    EXPECT_EQ(again.GetString("kept", ""), "a");
    EXPECT_EQ(again.GetString("unflushed", ""), "c");
    EXPECT_FALSE(again.HasKey("gone"));
    // The destructor flushes whatever is left, like a clean quit.
    EXPECT_EQ(again.GetString("never", ""), "d");
}

TEST(PrefsStore, FileIsReadableWithTheSqliteTool) {
    TempDir dir;
    {
        PrefsStore prefs(dir / "prefs.db");
        prefs.SetString("UserInfo", "{\"coin\":1.0}");
        prefs.SetInt("n", 3);
        prefs.SetFloat("f", 1.5f);
    }
    // The tool prints columns split by |, and keys sort by byte value, so UserInfo with its
    // capital comes before f and n. The store is closed first, which writes out the rows.
    ASSERT_EQ(0, Shell("sqlite3 " + (dir / "prefs.db").string() +
                       " \"SELECT key, kind, value FROM prefs ORDER BY key\" > " +
                       (dir / "dump.txt").string()));
    EXPECT_EQ(ReadFile(dir / "dump.txt"), "UserInfo|string|{\"coin\":1.0}\nf|float|1.5\nn|int|3\n");
}

TEST(PrefsStore, DeleteAllThenWritesFlushTogether) {
    TempDir dir;
    {
        PrefsStore prefs(dir / "prefs.db");
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.Flush();
        // Both the wipe and the new key are left to the destructor. a and b were already handed
        // over for writing, so the wipe must cover them, and c must outlive it.
        prefs.DeleteAll();
        prefs.SetInt("c", 3);
    }
    PrefsStore again(dir / "prefs.db");
    EXPECT_EQ(again.Keys(), (std::vector<std::string>{"c"}));
}

TEST(PrefsStore, BrokenFilesAreMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        bool truncate;
    };
    // Two kinds of damage: a file that never was a database, and the first half of a real one,
    // whose beginning still looks right.
    for (Case c : {Case{"garbage", false}, Case{"truncated", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto file = dir / "prefs.db";
        if (c.truncate) {
            {
                PrefsStore prefs(file);
                for (int i = 0; i < 200; ++i)
                    prefs.SetString(std::to_string(i), std::string(500, 'a' + i % 26));
            }
            std::string whole = ReadFile(file);
            ASSERT_GT(whole.size(), 8192u);
            WriteFile(file, whole.substr(0, whole.size() / 2));
        } else {
            WriteFile(file, std::string("this is not a database at all, just some text") +
                                std::string(5000, '\x7f'));
        }
        std::string before = ReadFile(file);
        PrefsStore prefs(file);
        EXPECT_TRUE(prefs.Keys().empty());
        ASSERT_TRUE(prefs.movedAside());
        EXPECT_EQ(ReadFile(*prefs.movedAside()), before);  // kept, not deleted
        prefs.SetInt("fresh", 1);
        prefs.Flush();
        prefs.WaitForWrites();
        // prefs still has the file open here, so the wait above is what makes the row visible. The
        // replacement is a proper database, so nothing is moved a second time.
        PrefsStore again(file);
        EXPECT_EQ(again.GetInt("fresh"), 1);
        EXPECT_FALSE(again.movedAside());
    }
}

TEST(PrefsStore, RowsOfTheWrongShapeAreSkippedAndKept) {
    TempDir dir;
    auto file = dir / "prefs.db";
    // Only good is usable: 99999999999 is above the int limit of 2147483647, blob is not a kind
    // the store's setters write, and wrong claims int but holds text.
    ASSERT_EQ(0, Shell("sqlite3 " + file.string() +
                       " \"CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
                       " INSERT INTO prefs VALUES('good','int',5),('big','int',99999999999),"
                       "('odd','blob','x'),('wrong','int','text');\""));
    {
        PrefsStore prefs(file);
        EXPECT_EQ(prefs.Keys(), (std::vector<std::string>{"good"}));
        EXPECT_FALSE(prefs.movedAside());
        // Writing those keys again replaces the rows, but only after copying them aside.
        prefs.SetString("odd", "new");
        prefs.SetInt("big", 1);
        prefs.Flush();
        prefs.WaitForWrites();
        prefs.SetString("odd", "newer");  // already kept: no second copy
    }
    // prefs_aside holds just the first, unusable rows of odd and big. wrong was never set again,
    // so its row stays where it was.
    ASSERT_EQ(0, Shell("sqlite3 " + file.string() +
                       " \"SELECT key, kind, value FROM prefs_aside ORDER BY key;"
                       " SELECT key, value FROM prefs ORDER BY key\" > " +
                       (dir / "dump.txt").string()));
    EXPECT_EQ(ReadFile(dir / "dump.txt"),
              "big|int|99999999999\nodd|blob|x\nbig|1\ngood|5\nodd|newer\nwrong|text\n");
}

TEST(PrefsStore, AFileThatCannotBeReadNowIsLeftAsItIs) {
    TempDir dir;
    auto file = dir / "prefs.db";
    { PrefsStore(file).SetInt("kept", 7); }
    const std::string before = ReadFile(file);
    // Another program holds the file in a write transaction past the store's wait.
    int ready[2], release[2];
    ASSERT_EQ(0, ::pipe(ready));
    ASSERT_EQ(0, ::pipe(release));
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child leaves only through _exit, so it runs no destructors and cannot delete the TempDir
    // it shares with the parent.
    if (holder == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            ::_exit(1);
        (void)!::write(ready[1], "l", 1);
        char byte;
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);  // the lock goes with the process; nothing was written
    }
    ::close(ready[1]);
    ::close(release[0]);
    ASSERT_TRUE(AwaitByte(ready[0]));
    {
        PrefsStore prefs(file, {.busyWaitMs = 200});
        EXPECT_EQ(prefs.state(), PrefsStore::State::Refused);
        EXPECT_NE(prefs.openError().find("locked"), std::string::npos) << prefs.openError();
        // A refused store must not write: the change is reported as a write error, and the file
        // still gives 7 after the lock is gone.
        prefs.SetInt("kept", 8);
        prefs.Flush();
        EXPECT_TRUE(prefs.writeError());
    }
    (void)!::write(release[1], "\n", 1);
    ::close(release[1]);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path(), file);  // nothing beside
    EXPECT_EQ(PrefsStore(file).GetInt("kept"), 7);
}

TEST(PrefsStore, AFileThatCannotBeMadeIsTriedAgainAtEveryFlushAndSaid) {
    TempDir dir;
    // A plain file in place of the parent directory makes creating the database fail until it is
    // swapped for a real directory below.
    WriteFile(dir / "blocker", "a file where the directory should be");
    auto file = dir / "blocker" / "prefs.db";
    PrefsStore prefs(file);
    EXPECT_EQ(prefs.state(), PrefsStore::State::Unavailable);
    prefs.SetInt("n", 1);
    prefs.Flush();
    prefs.WaitForWrites();
    ASSERT_TRUE(prefs.writeError());
    std::filesystem::remove(dir / "blocker");
    std::filesystem::create_directory(dir / "blocker");
    prefs.SetInt("m", 2);
    prefs.Flush();
    prefs.WaitForWrites();
    EXPECT_FALSE(prefs.writeError()) << *prefs.writeError();
    struct stat st {};
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PrefsStore again(file);
    EXPECT_EQ(again.GetInt("n"), 1);  // the failed flush's changes went out with the next one
    EXPECT_EQ(again.GetInt("m"), 2);
}

TEST(PrefsStore, AReadOnlyStoreNeverMakesOrMovesAnything) {
    TempDir dir;
    PrefsStore missing(dir / "prefs.db", {.readOnly = true});
    EXPECT_EQ(missing.state(), PrefsStore::State::Missing);
    WriteFile(dir / "prefs.db", "not a database, but maybe someone's");
    // A writable store would move this file aside; a read-only one refuses it and leaves the bytes
    // alone.
    PrefsStore broken(dir / "prefs.db", {.readOnly = true});
    EXPECT_EQ(broken.state(), PrefsStore::State::Refused);
    EXPECT_FALSE(broken.movedAside());
    EXPECT_EQ(ReadFile(dir / "prefs.db"), "not a database, but maybe someone's");
    std::filesystem::remove(dir / "prefs.db");
    { PrefsStore(dir / "prefs.db").SetInt("x", 3); }
    PrefsStore reader(dir / "prefs.db", {.readOnly = true});
    EXPECT_EQ(reader.state(), PrefsStore::State::Ready);
    EXPECT_EQ(reader.GetInt("x"), 3);
    reader.SetInt("x", 4);
    reader.Flush();
    EXPECT_EQ(PrefsStore(dir / "prefs.db").GetInt("x"), 3);
}

// Seven records of about 2 KB, all stamped with the same generation, plus an int, a float and a
// key that only odd generations have: any mix of two flushes shows up as differing stamps.
void WriteGeneration(PrefsStore& prefs, int g) {
    // For g = 12 each text is "12:" plus 2000 copies of the record's own letter, 2003 characters
    // in all.
    for (int r = 0; r < 7; ++r)
        prefs.SetString("record" + std::to_string(r),
                        std::to_string(g) + ":" + std::string(2000, static_cast<char>('a' + r)));
    prefs.SetInt("generation", g);
    prefs.SetFloat("half", static_cast<float>(g) / 2);
    // Successive generations add and remove this row in turn, so deletions are part of what a kill
    // may interrupt.
    if (g % 2)
        prefs.SetInt("odd", g);
    else
        prefs.DeleteKey("odd");
}

// -1: empty store (nothing flushed yet); otherwise the generation it holds. Fails on a mix.
int CheckConsistent(PrefsStore& prefs) {
    if (prefs.Keys().empty()) return -1;
    // -100 stands for a missing generation in a store that has other keys, and fails the check
    // below.
    int g = prefs.GetInt("generation", -100);
    EXPECT_GE(g, 0);
    for (int r = 0; r < 7; ++r) {
        auto text = prefs.GetString("record" + std::to_string(r), "");
        EXPECT_EQ(text.substr(0, text.find(':')), std::to_string(g)) << "record " << r;
        EXPECT_EQ(text.size(), std::to_string(g).size() + 2001);
    }
    EXPECT_EQ(prefs.GetFloat("half", -1), static_cast<float>(g) / 2);
    EXPECT_EQ(prefs.HasKey("odd"), g % 2 == 1);
    if (g % 2) {
        EXPECT_EQ(prefs.GetInt("odd"), g);
    }
    // Seven records, generation and half make nine keys; odd makes ten.
    EXPECT_EQ(prefs.Keys().size(), g % 2 ? 10u : 9u);
    return g;
}

TEST(PrefsStore, SurvivesBeingKilledAtRandomMomentsWithExactlyOneFlushedState) {
    TempDir dir;
    auto file = dir / "prefs.db";
    std::mt19937 rng(12345);
    int last = -1;
    for (int run = 0; run < 60; ++run) {
        int pipeFds[2];
        ASSERT_EQ(0, ::pipe(pipeFds));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child: continue from the stored generation and flush new ones for ever,
            // telling the parent once the store is open and after every durable flush.
            ::close(pipeFds[0]);
            PrefsStore prefs(file);
            // An empty store gives -1, so the first generation written is 0.
            int g = prefs.GetInt("generation", -1);
            (void)!::write(pipeFds[1], "o", 1);
            for (;;) {
                WriteGeneration(prefs, ++g);
                prefs.Flush();
                // Only every third flush is waited for; the others let further generations follow
                // while a write may still be under way, so kills can land there too.
                if (g % 3 == 0) {
                    prefs.WaitForWrites();
                    (void)!::write(pipeFds[1], "f", 1);
                }
            }
        }
        ::close(pipeFds[1]);
        // Every third run is killed at any moment from its start (opening included). The
        // others first wait for the store to be open, and half of those for a durable flush
        // too, so a loaded machine cannot turn every run into a kill before the first write.
        if (run % 3 != 0) {
            EXPECT_TRUE(AwaitByte(pipeFds[0])) << "run " << run;
            if (run % 3 == 2) {
                EXPECT_TRUE(AwaitByte(pipeFds[0])) << "run " << run;
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(rng));
        ::kill(child, SIGKILL);
        // The child is reaped before the file is opened, so it is gone and holds no locks by then.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipeFds[0]);
        PrefsStore prefs(file);
        EXPECT_FALSE(prefs.movedAside()) << "run " << run;
        int g = CheckConsistent(prefs);
        // A kill may land before anything new is written, so g may equal last, but it may never be
        // lower. While no child has got anything down yet, both are -1.
        EXPECT_GE(g, last) << "a flushed state was lost in run " << run;
        last = g;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(last, 10) << "the children barely wrote anything; the test proves little";
}

TEST(PrefsStore, ServicesStoreLivesInTheDataDirectoryAndIsMemoryOnlyWithoutOne) {
    TempDir dir;
    {
        App app;
        Services::Prefs().SetInt("x", 1);  // no data directory: memory only, no file anywhere
        EXPECT_EQ(Services::Prefs().GetInt("x"), 1);
        EXPECT_TRUE(Services::Prefs().file().empty());
    }
    {
        App app;
        // none.json does not exist, yet Start must succeed; the data directory is not there either
        // and has to be made, open to its owner only.
        ASSERT_TRUE(Services::Start(
            {.settingsFile = (dir / "none.json").string(), .dataDir = (dir / "data").string()}));
        Services::Prefs().SetInt("x", 2);
        Services::Prefs().Flush();
        Services::Shutdown();
        EXPECT_TRUE(std::filesystem::exists(dir / "data" / "prefs.db"));
        struct stat st {};
        ASSERT_EQ(0, ::stat((dir / "data").c_str(), &st));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    PrefsStore again(dir / "data" / "prefs.db");
    EXPECT_EQ(again.GetInt("x"), 2);
}

// Opened ahead on a worker, the store is the one Prefs() gives: it has read the save, takes
// writes, and is flushed at shutdown as one opened on first use would be.
TEST(PrefsStore, AStoreOpenedAheadIsTheApplicationsAndReadsTheSave) {
    TempDir dir;
    std::filesystem::create_directories(dir / "data");
    {
        PrefsStore earlier(dir / "data" / "prefs.db");
        earlier.SetInt("x", 7);
        earlier.Flush();
    }
    App app;
    ASSERT_TRUE(Services::Start(
        {.settingsFile = (dir / "none.json").string(), .dataDir = (dir / "data").string()}));
    std::string error;
    ASSERT_EQ(Services::LockDataDir(error), DataDirLock::Taken) << error;
    Services::OpenPrefsAhead();
    Services::OpenPrefsAhead();  // once is enough; a second call changes nothing
    PrefsStore& prefs = Services::Prefs();
    EXPECT_EQ(&Services::Prefs(), &prefs);
    EXPECT_EQ(prefs.state(), PrefsStore::State::Ready);
    EXPECT_EQ(prefs.GetInt("x"), 7);
    prefs.SetInt("x", 8);
    Services::Shutdown();
    PrefsStore again(dir / "data" / "prefs.db", {.readOnly = true});
    EXPECT_EQ(again.GetInt("x"), 8);
}

}  // namespace
