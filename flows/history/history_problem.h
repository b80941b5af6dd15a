#pragma once

#include <string>

// Why the history cannot keep an entry, or cannot be opened at all.
namespace ftq {

enum class HistoryProblem {
    none,
    diskFull,     // no room left, a quota or a file size limit reached
    noPermission, // a read-only file, folder or file system
    damaged,      // not a history, or a history whose pages are broken
    newerVersion, // written by a newer build, whose format this one does not know
    symbolicLink, // the file or its folder is a link, which the history never follows
    busy,         // another program holds the file locked
    diskError,    // any other failure of the disk
    tooSlow,      // the disk did not answer in time
};

// What a failed SQLite call (its extended result code) and the failed system call under it
// (its errno, 0 when unknown) mean for the user.
HistoryProblem historyProblem(int sqliteCode, int systemError);
HistoryProblem historyProblemOfErrno(int systemError);

// The reason as the user reads it, in code page 936.
std::string problemText(HistoryProblem problem);

// What the user is told of a look-up whose entry could not be kept: why, and that the report
// stays on screen to be copied.
std::string keepFailedNotice(HistoryProblem problem);

} // namespace ftq
