/*
 * Keeps a random hex secret in an owner-only file and compares secrets. ReadOrCreateSecret ties
 * the helpers together: it vets an existing file, returns its trimmed text when that is long
 * enough hex, and otherwise draws a new secret and stores it through WriteOwnerOnly. A refused
 * file or a failed write gives an empty result with the error text set, while damaged text is
 * logged and replaced.
 */
#include "platform/push/secret_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/log.h"

namespace platform::push {

namespace {

bool IsHex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return !s.empty();
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    std::size_t got = 0;
    while (got < bytes) {
        // May deliver fewer bytes than asked or be interrupted by a signal, so the loop asks again
        // for the rest.
        ssize_t n = getrandom(buffer.data() + got, bytes - got, 0);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            std::random_device rd;  // fallback, still a system source on Linux
            for (; got < bytes; ++got) buffer[got] = static_cast<unsigned char>(rd());
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char b : buffer) {
        // High four bits first, then the low four: the byte 0xA7 becomes "a7".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

bool WriteOwnerOnly(const std::filesystem::path& path, const std::string& text,
                    std::string& error) {
    // The temporary file sits beside the target because rename is atomic only within one
    // filesystem; the random suffix keeps two writers from sharing a name.
    const std::filesystem::path tmp = path.string() + ".tmp-" + RandomHex(4);
    // O_EXCL makes the open fail if anything, even a link, already has this name.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + tmp.string() + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);  // whatever the umask
    // A short write counts as a failure, so a partial secret never replaces the target.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The text is flushed to disk before the rename gives it the final name.
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
}

std::string ReadOrCreateSecret(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    struct stat st {};
    // lstat describes a link itself; stat would follow it and the link test below could never
    // match.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) {
            error = path.string() + " is not a regular file; refusing to use it";
            return {};
        }
        if (st.st_uid != ::geteuid()) {
            error = path.string() + " belongs to another user; refusing to use it";
            return {};
        }
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if ((st.st_mode & 077) != 0) {
                ::fchmod(fd, 0600);
                engine::Log::Warning(path.filename().string() +
                                     ": was readable by others; narrowed to owner-only");
            }
            char buffer[256];
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
            std::string text =
                n > 0 ? Trimmed(std::string(buffer, static_cast<std::size_t>(n))) : "";
            // New secrets have 64 digits; 32 is the least accepted here. Upper-case digits count
            // as damage.
            if (text.size() >= 32 && IsHex(text)) return text;
            engine::Log::Warning(path.filename().string() + ": damaged; making a new one");
        }
    }
    std::string secret = RandomHex(32);
    if (!WriteOwnerOnly(path, secret + "\n", error)) return {};
    return secret;
}

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
    // Every differing bit is gathered into `diff` with no early exit: 'a' against 'b' leaves 3,
    // and later equal characters cannot clear it. Unequal lengths start it at 1, and the loop then
    // covers only the shorter text.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace platform::push
