#pragma once

// Writes gzip-compressed tar archives with exactly the entries given, hostile
// names included, for tests of what unpacks them.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QString>

#include <archive.h>
#include <archive_entry.h>

namespace Velto::Testing {

struct TarEntry {
    QByteArray path;
    enum Kind { file, folder, symlink, hardlink, fifo } kind = file;
    QByteArray data; ///< file contents, or a link's target
    int mode = 0644;
};

/// False when the archive could not be written.
inline bool writeTar(const QString &path, const QList<TarEntry> &entries)
{
    archive *a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    for (const TarEntry &e : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.constData());
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
        case TarEntry::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.data.size());
            break;
        case TarEntry::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case TarEntry::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.constData());
            break;
        case TarEntry::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.data.constData());
            break;
        case TarEntry::fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
        }
        archive_write_header(a, entry);
        if (e.kind == TarEntry::file && !e.data.isEmpty())
            archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    const bool ok = archive_write_close(a) == ARCHIVE_OK;
    archive_write_free(a);
    return ok;
}

} // namespace Velto::Testing
