// A data folder that turns read-only, and one that fills up (a file size limit in a child
// process): the preferences, the app's settings and the analytics queue log the failure, the
// process goes on, and each keeps its last good state on disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "korvel/util/app_settings.h"
#include "platform/analytics/analytics.h"
#include "tests/engine/io/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeptEvents = 3;

// The last good state: preferences {"kept": 1}, settings {"kept": "1"} and three queued events.
void MakeGoodState(const fs::path& folder) {
    engine::testing::WriteFile(folder / engine::Prefs::kFileName, R"({"kept": 1})");
    engine::testing::WriteFile(folder / korvel::AppSettings::settingsFile, R"({"kept": "1"})");
    platform::analytics::Config c;
    c.dataFolder = folder;
    c.startSender = false;
    platform::analytics::Client client(c);
    for (int i = 0; i < kKeptEvents; ++i) client.Track("kept" + std::to_string(i));
}

// In a child: restricts writing, then changes everything; exit code 0 when every failure was
// logged and the process went on.
int InChild(const fs::path& folder, const std::function<void()>& restrict) {
    const pid_t child = ::fork();
    if (child == 0) {
        restrict();
        engine::Log::ClearSinks();
        engine::ScopedLogCapture log;
        engine::Folders::SetPersistentDataPath(folder);
        engine::Prefs::Reload();
        engine::Prefs::SetString("big", std::string(256 * 1024, 'b'));
        engine::Prefs::SetInt("kept", 2);
        korvel::AppSettings::SetString("big", std::string(256 * 1024, 'b'));
        korvel::AppSettings::SetInt("kept", 2);
        platform::analytics::Config c;
        c.dataFolder = folder;
        c.startSender = false;
        {
            platform::analytics::Client client(c);
            for (int i = 0; i < 200; ++i)
                client.Track("new", {{"padding", std::string(4096, 'p')}});
        }
        const bool prefsLogged = log.Count(engine::LogType::Error, "Prefs") > 0;
        const bool queueLogged = log.Count(engine::LogType::Error, "Analytics") > 0;
        const bool settingsLogged = log.Count(engine::LogType::Error, "Settings") > 0;
        ::_exit((prefsLogged ? 0 : 1) | (queueLogged ? 0 : 2) | (settingsLogged ? 0 : 4));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

void ExpectGoodStateKept(const fs::path& folder, bool exact) {
    std::string text;
    ASSERT_TRUE(engine::ReadWholeFile(folder / engine::Prefs::kFileName, text));
    const auto prefs = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(prefs.is_object()) << "preferences torn: " << text.substr(0, 60);
    if (exact) {
        EXPECT_EQ(prefs, nlohmann::json::parse(R"({"kept": 1})"));
    }
    ASSERT_TRUE(engine::ReadWholeFile(folder / korvel::AppSettings::settingsFile, text));
    const auto settings = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(settings.is_object()) << "settings torn: " << text.substr(0, 60);
    if (exact) {
        EXPECT_EQ(settings, nlohmann::json::parse(R"({"kept": "1"})"));
    } else {
        // Too big for the limit, so never written; the small change after it may have been.
        EXPECT_FALSE(settings.contains("big"));
    }
    platform::analytics::Config c;
    c.dataFolder = folder;
    c.startSender = false;
    platform::analytics::Client client(c);
    ASSERT_TRUE(client.ok());
    const auto pending = client.Pending();
    ASSERT_GE(pending.size(), static_cast<std::size_t>(kKeptEvents));
    for (int i = 0; i < kKeptEvents; ++i) EXPECT_EQ(pending[i].name, "kept" + std::to_string(i));
}

TEST(DataFolder, ReadOnlyKeepsTheLastGoodState) {
    engine::testing::TempFolder folder;
    MakeGoodState(folder.path());
    ::chmod(folder.path().c_str(), 0555);
    const int code = InChild(folder.path(), [] {
        // Root ignores the folder's mode: drop to an unprivileged user first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
    });
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(code, 0) << "1: preferences, 2: queue, 4: settings failure not logged";
    ExpectGoodStateKept(folder.path(), true);
}

TEST(DataFolder, FullKeepsTheLastGoodState) {
    engine::testing::TempFolder folder;
    MakeGoodState(folder.path());
    const int code = InChild(folder.path(), [] {
        ::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(code, 0) << "1: preferences, 2: queue, 4: settings failure not logged";
    ExpectGoodStateKept(folder.path(), false);
}

}  // namespace
