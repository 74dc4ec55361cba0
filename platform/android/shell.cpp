/*
 * Opens links through xdg-open and keeps a random device id on disk. OpenUrl checks the text with
 * IsOpenableUrl, records it and, unless the settings are headless, passes it to SpawnDetached,
 * which starts the program and leaves a thread to reap it. DeviceUniqueIdentifier stands apart: it
 * reads the stored id and makes and saves a new one when the file cannot be read or fails the
 * format check.
 */
#include "platform/android/shell.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "platform/android/desktop_runtime.h"
#include "platform/android/spawn.h"

extern char** environ;

namespace platform::android {

bool SpawnDetached(const std::vector<std::string>& argv) {
    // The pointers borrow argv's strings, which outlive the spawn call. The list must end in a
    // null, and argv must hold at least the program name.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        engine::Log::Error("Cannot start " + argv[0]);
        return false;
    }
    // An exited child stays a zombie until it is waited for, so a thread does the waiting and the
    // caller goes on at once.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool IsOpenableUrl(const std::string& url) {
    if (url.empty() || url.front() == '-') return false;
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and fall below 0x20.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f || c == ' ') return false;
    if (url.rfind("mailto:", 0) == 0) return url.size() > 7;
    CURLU* handle = curl_url();
    if (!handle) return false;
    bool ok = false;
    // Without flags curl guesses no scheme, so a bare "example.com" fails here.
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0);
        const std::string s = scheme ? scheme : "";
        curl_free(scheme);
        if (s == "http" || s == "https") {
            char* host = nullptr;
            ok = curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
            curl_free(host);
        }
    }
    curl_url_cleanup(handle);
    return ok;
}

bool OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        engine::Log::Warning("OpenUrl: refused \"" + url +
                             "\" (only http, https and mailto links open)");
        return false;
    }
    Record("openUrl", url);
    if (DesktopSettings().headless) return true;
    return SpawnDetached({"xdg-open", url});
}

namespace {

bool IsDeviceId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

}  // namespace

std::string DeviceUniqueIdentifier(const std::filesystem::path& dataFolder) {
    const auto path = dataFolder / "device_id";
    std::string text;
    if (engine::ReadWholeFile(path, text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (IsDeviceId(text)) return text;
        engine::Log::Warning("Device id: " + path.string() + " is damaged; making a new one");
    }
    std::random_device rd;
    std::string id;
    static const char* digits = "0123456789abcdef";
    // Four draws of four bytes at two digits each give the 32 digits; a low byte of 0xa7 adds
    // "a7".
    for (int i = 0; i < 4; ++i) {
        unsigned int bits = rd();
        for (int j = 0; j < 4; ++j, bits >>= 8) {
            id += digits[(bits >> 4) & 15];
            id += digits[bits & 15];
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dataFolder, ec);
    std::string error;
    // A folder that could not be created shows up here as a failed write. An id that cannot be
    // saved is not returned, because the next run would make a different one.
    if (!engine::WriteFileAtomically(path, id + "\n", &error)) {
        engine::Log::Error("Device id: cannot keep it: " + error);
        return {};
    }
    return id;
}

}  // namespace platform::android
