#pragma once

#include <QFile>
#include <QString>

#include <functional>

// Files for their owner alone. Both helpers create what they create with the owner's rights
// from the first moment: a file that is readable by others for an instant, even while empty,
// can be opened then and read once it is filled.
namespace ftq {

inline constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
inline constexpr QFile::Permissions ownerOnlyFolder = ownerOnlyFile | QFile::ExeOwner;

// Creates the missing folders of `path` (0700); folders that exist keep their mode. False when
// one could not be made.
bool makeOwnFolders(const QString &path);

// Replaces the file at `path` whole. `write` fills a temporary file beside it, created 0600 and
// open for writing; once it returns true and the bytes are on the disk, the temporary takes the
// place of `path` in one rename, so readers see the old file or the new one, never half of
// one. Whatever stood at `path` is replaced, not written through: a link is replaced, not
// followed. On any failure the old file stays as it was, no temporary is left, and the result
// is false. The folder must exist.
bool replaceOwnerOnlyFile(const QString &path, const std::function<bool(QFile &file)> &write);

// The same for a file of known bytes.
bool replaceOwnerOnlyFile(const QString &path, QByteArrayView bytes);

} // namespace ftq
