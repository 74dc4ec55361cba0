#include "engine/io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/core/fault.h"

namespace engine {
namespace {

bool Fail(std::string* error, const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
}

// write(2) until everything is out, retrying short writes and interrupts.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        if (fault::Fail(fault::Op::FileWrite)) {
            errno = EIO;
            return false;
        }
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int Sync(int fd) {
    if (fault::Fail(fault::Op::FileSync)) return errno = EIO, -1;
    return ::fsync(fd);
}

int Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (fault::Fail(fault::Op::FileRename)) return errno = EIO, -1;
    return ::rename(from.c_str(), to.c_str());
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view data,
                         std::string* error) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    // One fixed temporary name per target: a leftover from a killed process is simply replaced.
    const std::filesystem::path temp = std::filesystem::path(path).concat(".tmp");

    const int fd = fault::Fail(fault::Op::FileOpen)
                       ? (errno = EIO, -1)
                       : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "cannot create " + temp.string(), errno);
    if (!WriteAll(fd, data) || Sync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail(error, "cannot write " + temp.string(), err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Fail(error, "cannot close " + temp.string(), err);
    }
    if (Rename(temp, path) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Fail(error, "cannot replace " + path.string(), err);
    }
    // The rename is durable only once the folder entry itself reaches the disk.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

namespace {

// Reads the whole of `fd` into `out` (a std::string or a byte vector): sized by the file's
// length, so that a large file is read straight into place without regrowing, then on by chunks
// should the file have grown meanwhile.
template <class Buffer>
bool ReadAll(const std::filesystem::path& path, Buffer& out, std::string* error) {
    const int fd = fault::Fail(fault::Op::FileOpen) ? (errno = EIO, -1)
                                                    : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot open " + path.string(), errno);
    struct stat info {};
    std::size_t size = 0;
    if (::fstat(fd, &info) == 0 && info.st_size > 0) size = static_cast<std::size_t>(info.st_size);
    Buffer content;
    content.resize(size + 1);  // one spare byte shows the end without another read
    std::size_t used = 0;
    for (;;) {
        if (used == content.size())
            content.resize(content.size() + std::max<std::size_t>(16384, used / 2));
        const ssize_t n = ::read(fd, content.data() + used, content.size() - used);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return Fail(error, "cannot read " + path.string(), err);
        }
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    content.resize(used);
    out = std::move(content);
    return true;
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string* error) {
    return ReadAll(path, out, error);
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                   std::string* error) {
    return ReadAll(path, out, error);
}

}  // namespace engine
