/*
 * Loads four config tables one after another and serves their rows through static lookups. The
 * text of a table comes from a custom source, a directory or the engine resources; StoreTable
 * turns it into rows, and the first failure ends the load with an error kept for loadError().
 * Everything is held in one ConfigState of the current App, so the row lookups find nothing until
 * a load has filled it. The load checks only that the cells parse. Whether the tables fit together
 * is asked separately, and after a load, through UnplayableReason().
 */
#include "core/ConfigManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/GameLog.h"
#include "engine/core/App.h"
#include "engine/resources/Resources.h"

namespace core {

namespace {

// A failed load leaves `loaded` false and `error` set, but tables stored before the failure keep
// their rows, so a filled vector does not prove a complete load.
struct ConfigState {
    std::vector<UpGradeItemCell> upGradeItemCells;
    std::vector<UnlockLevelCell> unlockLevelCells;
    std::vector<PlayerGradeCell> playerGradeCells;
    std::vector<TaskCell> taskCells;
    std::string tableDirectory;  // empty: the engine resources
    ConfigManager::TextSource source;
    std::optional<TableError> error;
    std::string readProblem;  // why the last table file could not be read
    bool loaded = false;
};

// Looked up on each call instead of being cached, so the static methods follow whichever App is
// current.
ConfigState& State() {
    return engine::App::Current().State<ConfigState>();
}

// The position is the `which` of LoadTable and StoreTable. A new order here must be matched in
// StoreTable's switch, or a text would be parsed as another table's rows.
constexpr const char* kNames[4] = {ConfigManager::UpgradeItemName, ConfigManager::UnlockLevelName,
                                   ConfigManager::PlayerGradeName, ConfigManager::TaskItemName};

// The shipped tables are a few KiB; anything near this is not a table.
constexpr off_t kMaxTableBytes = 4 << 20;

/// A table file's text: only a regular file (a FIFO would wait for a writer for ever, a device
/// never end), only up to kMaxTableBytes. `why` says what was wrong otherwise.
std::optional<std::string> ReadFile(const std::string& path, std::string& why) {
    // O_NONBLOCK lets the open of a FIFO return at once, so that the type check below can refuse
    // it. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> text;
    // fstat asks about the open descriptor, so the file checked is the file read, even if the path
    // is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else if (st.st_size > kMaxTableBytes) {
        why = "larger than " + std::to_string(kMaxTableBytes) + " bytes";
    } else {
        std::string buf(static_cast<size_t>(st.st_size), '\0');
        size_t got = 0;
        // read() may deliver less than asked, so each pass continues at `got`, and an interrupted
        // call is repeated. If the file shrank after fstat, read() gives 0 and the resize drops
        // the unfilled zeros. An empty file yields an empty text, not nullopt, and so loads as a
        // table without rows.
        while (got < buf.size()) {
            ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        buf.resize(got);
        text = std::move(buf);
    }
    ::close(fd);
    return text;
}

// Returns a copy, which stays valid when a later load replaces the table.
template <class T>
std::optional<T> At(const std::vector<T>& rows, int index) {
    if (index < 0 || index >= static_cast<int>(rows.size())) return std::nullopt;
    return rows[index];
}

}  // namespace

void ConfigManager::SetTableDirectory(std::string dir) {
    State().tableDirectory = std::move(dir);
}
const std::string& ConfigManager::tableDirectory() {
    return State().tableDirectory;
}
void ConfigManager::SetTextSource(TextSource source) {
    State().source = std::move(source);
}

// A custom source wins over the directory, and the resources are used only when neither is set;
// there is no fallback from one to the next. With the directory "tables", "config/upgradeItem" is
// read from "tables/upgradeItem.csv".
std::optional<std::string> ConfigManager::FetchTableText(std::string_view name) {
    ConfigState& s = State();
    if (s.source) return s.source(name);
    if (s.tableDirectory.empty()) return engine::resources::Resources::Current().LoadText(name);
    std::string_view leaf = name;
    if (auto slash = leaf.rfind('/'); slash != std::string_view::npos)
        leaf.remove_prefix(slash + 1);
    std::string why;
    auto text = ReadFile(s.tableDirectory + "/" + std::string(leaf) + ".csv", why);
    // Kept for StoreTable, which puts it in brackets behind its own reason.
    if (!text) s.readProblem = why;
    return text;
}

bool ConfigManager::LoadTable(int which) {
    return StoreTable(which, FetchTableText(kNames[which]));
}

// Replaces a table only when all its kept rows converted; on failure the table's previous rows
// remain.
bool ConfigManager::StoreTable(int which, const std::optional<std::string>& text) {
    ConfigState& s = State();
    const char* name = kNames[which];
    TableError error;
    error.table = name;
    if (!text) {
        error.reason = "the table text cannot be read";
        if (!s.readProblem.empty()) error.reason += " (" + s.readProblem + ")";
        // Cleared once reported, so that a later failure does not repeat an old file's reason.
        s.readProblem.clear();
        gamelog::Error("ConfigManager", error.Message());
        s.error = std::move(error);
        return false;
    }
    bool bad = false;
    // GetCells is an argument of this call, so it has already filled `error` when the test runs.
    // Line numbers start at 1, so a positive one means a bad cell, and the rows converted before
    // it are dropped.
    auto take = [&](auto rows, auto& into) {
        if (error.line > 0) {
            bad = true;
        } else {
            into = std::move(rows);
        }
    };
    switch (which) {
        case 0:
            take(UpGradeItemCell::GetCells(*text, &error), s.upGradeItemCells);
            break;
        case 1:
            take(UnlockLevelCell::GetCells(*text, &error), s.unlockLevelCells);
            break;
        case 2:
            take(PlayerGradeCell::GetCells(*text, &error), s.playerGradeCells);
            break;
        default:
            take(TaskCell::GetCells(*text, &error), s.taskCells);
            break;
    }
    if (bad) {
        gamelog::Error("ConfigManager", "format error in " + error.Message());
        s.error = std::move(error);
        return false;
    }
    return true;
}

// State() is asked again after each wait instead of holding a reference across it. `loaded` turns
// true one frame after the last table is stored and stays false on failure, so whoever waits must
// look at loadError() as well as isLoaded().
engine::Routine ConfigManager::LoadConfig() {
    State().error.reset();
    State().loaded = false;
    for (int which = 0; which < 4; ++which) {
        std::optional<std::string> text;
        // The resources are awaited; a custom source or a directory is read in one blocking call,
        // with a NextFrame before it so that each table still gets its own frame.
        if (!State().source && State().tableDirectory.empty()) {
            auto request = engine::resources::Resources::Current().LoadTextAsync(kNames[which]);
            co_await request;
            // Without an asset `text` stays absent, and StoreTable reports that.
            if (request->asset) text = *request->asset;
        } else {
            co_await engine::NextFrame{};
            text = FetchTableText(kNames[which]);
        }
        if (!StoreTable(which, text)) co_return;
    }
    co_await engine::NextFrame{};
    State().loaded = true;
}

bool ConfigManager::LoadConfigNow() {
    State().error.reset();
    State().loaded = false;
    for (int which = 0; which < 4; ++which) {
        if (!LoadTable(which)) return false;
    }
    State().loaded = true;
    return true;
}

// Ten egg rows give 9; without rows the -1 is raised to 0.
int ConfigManager::topEggLevel() {
    return std::max(0, upGradeItemCellCount() - 1);
}

// The egg table is tested first because the unlock requirement derives from it: 10 egg rows give
// level 9, whose unlock row is index 8, so 9 unlock rows are needed. Only the first problem found
// is returned.
std::string ConfigManager::UnplayableReason() {
    const ConfigState& s = State();
    if (s.upGradeItemCells.size() < 2)
        return std::string(kNames[0]) + ": the egg table needs at least 2 rows (has " +
               std::to_string(s.upGradeItemCells.size()) + ")";
    if (s.unlockLevelCells.size() < static_cast<size_t>(topEggLevel()))
        return std::string(kNames[1]) + ": " + std::to_string(s.unlockLevelCells.size()) +
               " rows, but the board reaches level " + std::to_string(topEggLevel()) +
               " and every level needs its row";
    if (s.playerGradeCells.empty()) return std::string(kNames[2]) + ": the table has no rows";
    std::set<int> kinds;
    // Duplicate kinds collapse in the set, and kinds outside the range checked below are ignored.
    for (const auto& t : s.taskCells) kinds.insert(static_cast<int>(t.type));
    for (int kind = static_cast<int>(TaskType::DailyLogin);
         kind <= static_cast<int>(TaskType::SmashEgg); ++kind)
        if (!kinds.count(kind))
            return std::string(kNames[3]) + ": no row for task kind " + std::to_string(kind);
    return {};
}

bool ConfigManager::isLoaded() {
    return State().loaded;
}
const std::optional<TableError>& ConfigManager::loadError() {
    return State().error;
}

const std::vector<UpGradeItemCell>& ConfigManager::upGradeItemCells() {
    return State().upGradeItemCells;
}
const std::vector<UnlockLevelCell>& ConfigManager::unlockLevelCells() {
    return State().unlockLevelCells;
}
const std::vector<PlayerGradeCell>& ConfigManager::playerGradeCells() {
    return State().playerGradeCells;
}
const std::vector<TaskCell>& ConfigManager::taskCells() {
    return State().taskCells;
}

int ConfigManager::upGradeItemCellCount() {
    return static_cast<int>(State().upGradeItemCells.size());
}
int ConfigManager::unLockLevelCellCount() {
    return static_cast<int>(State().unlockLevelCells.size());
}
int ConfigManager::playerGradeCellCount() {
    return static_cast<int>(State().playerGradeCells.size());
}

std::optional<UpGradeItemCell> ConfigManager::GetUpGradeItemCall(int index) {
    return At(State().upGradeItemCells, index);
}
// Level 1 is index 0; level 0 becomes -1, which At() answers with nullopt.
std::optional<UnlockLevelCell> ConfigManager::GetUnlockLevelCell(int maxEggLevel) {
    return At(State().unlockLevelCells, maxEggLevel - 1);
}
std::optional<PlayerGradeCell> ConfigManager::GetPlayerGradeCell(int level) {
    return At(State().playerGradeCells, level - 1);
}
std::optional<TaskCell> ConfigManager::GetTaskCell(TaskType type) {
    for (const auto& cell : State().taskCells) {
        if (cell.type == type) return cell;
    }
    return std::nullopt;
}

// Points into the stored vector to save copying the row, so replacing the egg table leaves the
// pointer dangling.
const UpGradeItemCell* ConfigManager::FindUpGradeItem(int index) {
    auto& rows = State().upGradeItemCells;
    if (index < 0 || index >= static_cast<int>(rows.size())) return nullptr;
    return &rows[index];
}

}  // namespace core
