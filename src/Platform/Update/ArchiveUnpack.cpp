/*
 * Unpacks a tar or zip archive into an open folder, reaching every path through descriptors so
 * that no link is followed while writing. The outer function opens the two paths, the inner one
 * sets up libarchive and hands over to Unpacker, which checks and writes entry after entry and
 * then walks the finished tree to follow each link. Refusals are thrown as UnpackError from
 * wherever they arise and caught in one place, which empties the folder before passing them on.
 * Emptying and removing trees call each other, one level of folders at a time.
 */
#include "Platform/Update/ArchiveUnpack.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>

#include <archive.h>
#include <archive_entry.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace Velto::Platform {

namespace {

/// An open descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    // Takes ownership: the descriptor must not be closed elsewhere.
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        // Moving onto itself would otherwise close the descriptor and then keep its number.
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
};

// Lets a unique_ptr free the reader on every way out, exceptions included.
struct ReadCloser {
    void operator()(archive *a) const { archive_read_free(a); }
};

// Deeper paths are refused: the final check holds one open folder per level.
constexpr int kMaxDepth = 64;

// libarchive may have no text for an error, or an empty one; the fallback keeps the message from
// being blank.
QString errorOf(archive *a, const QString &fallback)
{
    const char *text = archive_error_string(a);
    return text && *text ? QString::fromLocal8Bit(text) : fallback;
}

QString shown(const QByteArray &name)
{
    return QString::fromUtf8(name);
}

/// The plain pieces of a relative path ("." and empty pieces dropped); none
/// when it is absolute or has a ".." piece.
std::optional<QList<QByteArray>> piecesOf(const QByteArray &path)
{
    // "a/./b//c/" gives a, b, c. A path such as "./" gives an empty list, which is not a refusal:
    // it names the root itself, and the callers decide whether that is allowed.
    if (path.isEmpty() || path.startsWith('/'))
        return std::nullopt;
    QList<QByteArray> pieces;
    for (const QByteArray &piece : path.split('/')) {
        if (piece.isEmpty() || piece == ".")
            continue;
        if (piece == "..")
            return std::nullopt;
        pieces << piece;
    }
    return pieces;
}

/// A link at `entry` pointing at `target` reads as inside the folder.
bool linkStaysInside(const QList<QByteArray> &entry, const QByteArray &target)
{
    // Judges the text alone, before the link exists; where it really leads is left to
    // checkLinks().
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    // For the entry a/b/link the depth starts at 2. The target "../../x" goes 1, 0, 1 and passes;
    // "../../../x" meets its third ".." at depth 0 and is refused. A target that leaves and comes
    // back is refused as well.
    qsizetype depth = entry.size() - 1; // the link's own folder
    for (const QByteArray &piece : target.split('/')) {
        if (piece.isEmpty() || piece == ".")
            continue;
        if (piece == "..") {
            if (depth == 0)
                return false;
            --depth;
        } else {
            ++depth;
        }
    }
    return true;
}

/// The folder `pieces` below `root`, each step opened from the one above it
/// without following a link; made (mode 0700) where missing when `make`.
Fd openFolder(int root, const QList<QByteArray> &pieces, qsizetype count, bool make, const QByteArray &entry)
{
    // Works on a duplicate, so the result can be closed without closing `root`; with a `count` of
    // 0 the duplicate is returned as it is. Callers pass one less than the number of pieces to get
    // the folder that holds the entry.
    Fd folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (qsizetype i = 0; i < count; ++i) {
        const char *piece = pieces[i].constData();
        int next = ::openat(folder.get(), piece, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && make) {
            // A folder that turned up in the meantime is fine: the open below still refuses it if
            // it is a link or a file.
            if (::mkdirat(folder.get(), piece, 0700) != 0 && errno != EEXIST)
                throw UnpackError(QStringLiteral("A folder of the archive could not be made: ") + shown(entry)
                                  + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno)) + u')');
            next = ::openat(folder.get(), piece, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // A link or a plain file in the place of a folder ends up here, as O_NOFOLLOW and
            // O_DIRECTORY turn both away.
            if (errno == ELOOP || errno == ENOTDIR)
                throw UnpackError(QStringLiteral("The archive writes through a link or a file: ") + shown(entry));
            throw UnpackError(QStringLiteral("The archive names a folder that isn't there: ") + shown(entry));
        }
        // Closes the level above, so only one folder is held open however deep the path goes.
        folder = Fd(next);
    }
    return folder;
}

/// Clears the way for a new entry `name` in `folder`: a file or link there
/// goes; a folder stays and refuses the entry.
void clearFor(int folder, const char *name, const QByteArray &entry)
{
    struct stat st {};
    // Usually nothing is there. Should the look itself have failed, the creation that follows
    // reports it.
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // Unlinking takes away only this name. Another hard link to the same file keeps its contents,
    // which writing over the file in place would change.
    if (S_ISDIR(st.st_mode) || ::unlinkat(folder, name, 0) != 0)
        throw UnpackError(QStringLiteral("The archive holds a file where it has a folder: ") + shown(entry));
}

/// The kept part of an entry's mode: no group or other write, no set-id or
/// sticky bit.
mode_t maskedMode(mode_t mode)
{
    // 04775 becomes 0755 and 0666 becomes 0644.
    return mode & 0755;
}

class Unpacker {
public:
    Unpacker(archive *in, int root, const UnpackLimits &limits) : m_in(in), m_root(root), m_limits(limits) {}

    void run()
    {
        archive_entry *entry = nullptr;
        for (;;) {
            // Warnings are let through here and when reading data; only results below
            // ARCHIVE_WARN, failed and fatal, stop the unpacking.
            const int r = archive_read_next_header(m_in, &entry);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_WARN)
                throw UnpackError(errorOf(m_in, QStringLiteral("The archive is damaged.")));
            if (++m_entries > m_limits.maxEntries)
                throw UnpackError(QStringLiteral("The archive holds more than %1 entries.").arg(m_limits.maxEntries));
            write(entry);
        }
        // Only after the last entry, because a link may come before the file it points to.
        checkLinks(m_root, QByteArray(), 0);
    }

private:
    void count(qint64 bytes)
    {
        // Subtracting keeps this from overflowing, as m_bytes never passes the limit. With a limit
        // of 100 and 70 counted, 30 more are accepted and 31 refused. A later entry that replaces
        // a file is counted in addition to the first.
        if (bytes > m_limits.maxBytes - m_bytes)
            throw UnpackError(QStringLiteral("The archive would unpack to more than %1 MB.")
                                  .arg(std::max<qint64>(m_limits.maxBytes / 1'000'000, 1)));
        m_bytes += bytes;
    }

    void write(archive_entry *entry)
    {
        const char *rawName = archive_entry_pathname(entry);
        const QByteArray name = rawName ? QByteArray(rawName) : QByteArray();
        const std::optional<QList<QByteArray>> pieces = piecesOf(name);
        if (!pieces)
            throw UnpackError(QStringLiteral("The archive holds a path outside its folder: ") + shown(name));
        if (pieces->size() > kMaxDepth)
            throw UnpackError(QStringLiteral("The archive holds a path too deep: ") + shown(name));
        const char *hard = archive_entry_hardlink(entry);
        const auto type = archive_entry_filetype(entry);
        // Comes before the empty check, so a link can't take the place of the root either. It also
        // guarantees linkStaysInside() a starting depth of at least 1.
        if ((hard || type == AE_IFLNK) && pieces->size() <= 1)
            throw UnpackError(QStringLiteral("The archive holds a link at its top: ") + shown(name));
        if (pieces->isEmpty()) {
            if (type == AE_IFDIR)
                return; // the folder itself ("./")
            throw UnpackError(QStringLiteral("The archive holds a path outside its folder: ") + shown(name));
        }
        // Makes missing parents, since an archive may list a file without listing its folders. An
        // entry for such a folder later only sets its mode.
        const Fd parent = openFolder(m_root, *pieces, pieces->size() - 1, true, name);
        const char *leaf = pieces->last().constData();
        // Asked before the type, because a hard link is marked by its target and not by a file
        // type of its own.
        if (hard) {
            writeHardLink(parent.get(), leaf, name, QByteArray(hard));
            return;
        }
        switch (type) {
        case AE_IFDIR: {
            // A folder already there is accepted, and the open that follows sorts out a link or
            // file of the same name.
            if (::mkdirat(parent.get(), leaf, 0700) != 0 && errno != EEXIST)
                throw failedToWrite(name);
            const Fd folder(::openat(parent.get(), leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!folder.valid())
                throw UnpackError(QStringLiteral("The archive writes through a link or a file: ") + shown(name));
            // Always open to its owner, so what follows can be written in it.
            ::fchmod(folder.get(), maskedMode(archive_entry_perm(entry)) | 0700);
            return;
        }
        case AE_IFLNK: {
            const char *target = archive_entry_symlink(entry);
            if (!target || !linkStaysInside(*pieces, QByteArray(target)))
                throw UnpackError(QStringLiteral("The archive holds a link outside its folder: ") + shown(name));
            clearFor(parent.get(), leaf, name);
            if (::symlinkat(target, parent.get(), leaf) != 0)
                throw failedToWrite(name);
            return;
        }
        case AE_IFREG: writeFile(parent.get(), leaf, name, entry); return;
        default:
            // No devices, pipes or sockets.
            throw UnpackError(QStringLiteral("The archive holds something that is not a file: ") + shown(name));
        }
    }

    void writeHardLink(int parent, const char *leaf, const QByteArray &name, const QByteArray &target)
    {
        const std::optional<QList<QByteArray>> pieces = piecesOf(target);
        if (!pieces || pieces->isEmpty())
            throw UnpackError(QStringLiteral("The archive holds a link outside its folder: ") + shown(name));
        // The file it names is found as every other path is: never through a link.
        const Fd folder = openFolder(m_root, *pieces, pieces->size() - 1, false, name);
        // The old entry goes before linking, so a hard link that names itself finds nothing to
        // link to and is refused.
        clearFor(parent, leaf, name);
        // With no flags linkat() doesn't follow a link in the last piece, but links to the link
        // itself. checkLinks() then judges it from its new place.
        if (::linkat(folder.get(), pieces->last().constData(), parent, leaf, 0) != 0)
            throw UnpackError(QStringLiteral("The archive holds a link to nothing it holds: ") + shown(name));
    }

    void writeFile(int parent, const char *leaf, const QByteArray &name, archive_entry *entry)
    {
        // Some entries don't state their length up front; theirs is counted block by block further
        // down.
        const bool sized = archive_entry_size_is_set(entry);
        const qint64 size = sized ? std::max<qint64>(archive_entry_size(entry), 0) : 0;
        // The whole length before a byte is written: a sparse or compressed
        // entry can't fill the disk past the limit.
        count(size);
        clearFor(parent, leaf, name);
        // O_EXCL makes sure the file is new, just after clearFor() removed the old name. It stays
        // private to its owner until the contents are complete and the real mode is set.
        const Fd file(::openat(parent, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid())
            throw failedToWrite(name);
        qint64 end = 0;
        for (;;) {
            const void *block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            const int d = archive_read_data_block(m_in, &block, &length, &offset);
            if (d == ARCHIVE_EOF)
                break;
            if (d < ARCHIVE_WARN)
                throw UnpackError(errorOf(m_in, QStringLiteral("The archive is damaged.")));
            // Keeps the sum below from overflowing.
            if (offset < 0 || qint64(length) > std::numeric_limits<qint64>::max() - offset)
                throw UnpackError(QStringLiteral("The archive is damaged."));
            const qint64 blockEnd = offset + qint64(length);
            if (sized && blockEnd > size)
                throw UnpackError(QStringLiteral("The archive is damaged: ") + shown(name)
                                  + QStringLiteral(" is longer than it says."));
            // Counts growth of the length, holes included. A block of 4,096 bytes at offset 0
            // counts 4,096; a block of 100 at offset 10,000 then ends at 10,100 and counts 6,004
            // more.
            if (!sized && blockEnd > end)
                count(blockEnd - end);
            end = std::max(end, blockEnd);
            const char *bytes = static_cast<const char *>(block);
            size_t done = 0;
            while (done < length) {
                // Writes at the block's own offset, so gaps in a sparse entry stay holes. A short
                // write goes on from where it stopped.
                const ssize_t n = ::pwrite(file.get(), bytes + done, length - done, offset + qint64(done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    throw failedToWrite(name);
                done += size_t(n);
            }
        }
        // A sparse file may end in a hole that no block covers: with a size of 1,000 and data up
        // to 600, this extends it to 1,000 with zeros.
        if (sized && size > end && ::ftruncate(file.get(), size) != 0)
            throw failedToWrite(name);
        ::fchmod(file.get(), maskedMode(archive_entry_perm(entry)));
        // Last of all, since writing would set the time again. UTIME_OMIT leaves the access time
        // alone.
        if (archive_entry_mtime_is_set(entry)) {
            const timespec times[2]{{0, UTIME_OMIT}, {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::futimens(file.get(), times);
        }
    }

    // Reads errno, so it has to be called right after the call that failed.
    static UnpackError failedToWrite(const QByteArray &name)
    {
        return UnpackError(QStringLiteral("A file of the archive could not be written: ") + shown(name)
                           + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno)) + u')');
    }

    /// Whether the link at `path` below the root leads to something inside
    /// it, every link on the way followed.
    bool resolvesInside(const QByteArray &path) const
    {
        open_how how{};
        // O_PATH only locates the target without opening its contents, so its read permission
        // doesn't matter.
        how.flags = O_PATH | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, m_root, path.constData(), &how, sizeof how);
        if (fd >= 0) {
            ::close(int(fd));
            return true;
        }
        if (errno != ENOSYS)
            return false; // out (EXDEV), nowhere (ENOENT) or round in a loop (ELOOP)
        // A kernel before 5.6: compare real paths through the folder's descriptor.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_root);
        char root[PATH_MAX];
        char real[PATH_MAX];
        if (!::realpath(self.constData(), root) || !::realpath((self + '/' + path).constData(), real))
            return false;
        const QByteArray top(root);
        const QByteArray found(real);
        // The slash matters: with a root of /x/into, the path /x/into2 also starts with the root's
        // name but lies outside.
        return found == top || found.startsWith(top + '/');
    }

    /// Follows every link written: targets that read as inside can still
    /// lead out through another link.
    void checkLinks(int folder, const QByteArray &prefix, int depth)
    {
        // The root is depth 0, so a folder 64 pieces down still passes, in step with the limit in
        // write().
        if (depth > kMaxDepth)
            throw UnpackError(QStringLiteral("The archive holds a path too deep: ") + shown(prefix));
        QList<QByteArray> names;
        {
            // Opens the folder a second time because closedir() closes the descriptor the stream
            // was given, while `folder` is still needed for the entries.
            const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
            if (!dir) {
                if (listed >= 0)
                    ::close(listed);
                throw UnpackError(QStringLiteral("What the archive holds could not be checked."));
            }
            while (const dirent *entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names << QByteArray(entry->d_name);
            ::closedir(dir);
        }
        // The listing is complete and closed by now, so going deeper holds only the child folder
        // open per level.
        for (const QByteArray &name : names) {
            const QByteArray path = prefix.isEmpty() ? name : prefix + '/' + name;
            struct stat st {};
            if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISLNK(st.st_mode)) {
                if (!resolvesInside(path))
                    throw UnpackError(QStringLiteral("The archive holds a link that leads outside its folder: ")
                                      + shown(path));
            } else if (S_ISDIR(st.st_mode)) {
                // Only real folders are entered. A link to a folder was checked above as a link,
                // which also keeps the walk from going round in circles.
                const Fd child(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!child.valid())
                    throw UnpackError(QStringLiteral("What the archive holds could not be checked."));
                checkLinks(child.get(), path, depth + 1);
            }
        }
    }

    archive *m_in;
    int m_root;
    UnpackLimits m_limits;
    qint64 m_entries = 0;
    qint64 m_bytes = 0;
};

} // namespace

void unpackArchive(int archiveFd, int intoFd, const UnpackLimits &limits)
{
    try {
        // The caller may have read the file already, and libarchive starts from the current
        // position.
        if (::lseek(archiveFd, 0, SEEK_SET) != 0)
            throw UnpackError(QStringLiteral("The archive can't be read."));
        std::unique_ptr<archive, ReadCloser> in(archive_read_new());
        archive_read_support_filter_all(in.get());
        archive_read_support_format_tar(in.get());
        archive_read_support_format_zip(in.get());
        if (archive_read_open_fd(in.get(), archiveFd, 64 * 1024) != ARCHIVE_OK)
            throw UnpackError(errorOf(in.get(), QStringLiteral("The archive can't be read.")));
        Unpacker(in.get(), intoFd, limits).run();
    } catch (...) {
        // Nothing refused stays behind, least of all its links.
        emptyFolderAt(intoFd);
        throw;
    }
}

void unpackArchive(const QString &archivePath, const QString &into, const UnpackLimits &limits)
{
    // Both descriptors stay open here until the unpacking is over, as the inner function only
    // borrows them. If either can't be opened, the error leaves before anything in `into` is
    // touched.
    const Fd archive(::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_CLOEXEC));
    if (!archive.valid())
        throw UnpackError(QStringLiteral("The archive can't be read: ") + QString::fromLocal8Bit(std::strerror(errno)));
    const Fd folder(::open(QFile::encodeName(into).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        throw UnpackError(QStringLiteral("The folder to unpack into is missing: ") + into);
    unpackArchive(archive.get(), folder.get(), limits);
}

bool emptyFolderAt(int folder)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    // Names are gathered first, so that entries aren't deleted from a folder while it is being
    // listed.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    ::closedir(dir);
    bool ok = true;
    // Goes on after a failure to remove as much as it can; the result only remembers that
    // something stayed.
    for (const QByteArray &name : names) {
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        // The call stands before `ok` in each line, since the other way round an earlier failure
        // would skip the removal. A link counts as no folder here and is unlinked itself.
        if (S_ISDIR(st.st_mode))
            ok = removeTreeAt(folder, name.constData()) && ok;
        else
            ok = ::unlinkat(folder, name.constData(), 0) == 0 && ok;
    }
    return ok;
}

bool removeTreeAt(int parent, const char *name)
{
    // A link or a plain file under this name is not opened, and the answer is false with nothing
    // removed.
    const Fd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return false;
    // A folder left without write (0555) could not be emptied.
    ::fchmod(folder.get(), 0700);
    const bool emptied = emptyFolderAt(folder.get());
    // The removal is tried even when something inside stayed; the system then refuses it, because
    // the folder isn't empty.
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && emptied;
}

} // namespace Velto::Platform
