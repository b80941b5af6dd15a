/*
 * Turns a failed SQLite call and the errno under it into one HistoryProblem, and a HistoryProblem
 * into the text the user reads. historyProblem asks the errno first and falls back to SQLite's
 * primary code only when the errno says nothing more specific than diskError.
 */
#include "flows/history/history_problem.h"

#include "flows/history/history_texts.h"

#include <sqlite3.h>

#include <cerrno>

namespace ftq {

HistoryProblem historyProblemOfErrno(int systemError)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return HistoryProblem::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return HistoryProblem::noPermission;
    case ELOOP:
        return HistoryProblem::symbolicLink;
    default:
        // An unknown or zero errno lands here, which historyProblem takes as no answer.
        return HistoryProblem::diskError;
    }
}

HistoryProblem historyProblem(int sqliteCode, int systemError)
{
    // Result codes that are not failures give none.
    if (sqliteCode == SQLITE_OK || sqliteCode == SQLITE_DONE || sqliteCode == SQLITE_ROW)
        return HistoryProblem::none;
    // An extended code, checked whole before the extended bits are masked off below.
    if (sqliteCode == SQLITE_CANTOPEN_SYMLINK)
        return HistoryProblem::symbolicLink;
    // The system call's own error says most, where SQLite lumps failures together: a write
    // past a file size limit is an I/O error to it, a full disk is not.
    if (systemError != 0) {
        const HistoryProblem problem = historyProblemOfErrno(systemError);
        if (problem != HistoryProblem::diskError)
            return problem;
    }
    // The low byte is the primary code: SQLITE_IOERR_WRITE masks to SQLITE_IOERR, which ends as
    // diskError unless the errno said more, such as EFBIG giving diskFull above.
    switch (sqliteCode & 0xFF) {
    case SQLITE_FULL:
        return HistoryProblem::diskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return HistoryProblem::noPermission;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR: // a statement of ours that the file's tables do not fit
        return HistoryProblem::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return HistoryProblem::busy;
    default:
        return HistoryProblem::diskError;
    }
}

std::string problemText(HistoryProblem problem)
{
    switch (problem) {
    case HistoryProblem::none:
        // No reason text, so keepFailedNotice then joins its two outer parts with nothing between
        // them.
        break;
    case HistoryProblem::diskFull:
        return historyText::diskFull;
    case HistoryProblem::noPermission:
        return historyText::noPermission;
    case HistoryProblem::damaged:
        return historyText::damaged;
    case HistoryProblem::newerVersion:
        return historyText::newerVersion;
    case HistoryProblem::symbolicLink:
        return historyText::symbolicLink;
    case HistoryProblem::busy:
        return historyText::busy;
    case HistoryProblem::diskError:
        return historyText::diskError;
    case HistoryProblem::tooSlow:
        return historyText::tooSlow;
    }
    return {};
}

std::string keepFailedNotice(HistoryProblem problem)
{
    return historyText::keepFailed + problemText(problem) + historyText::keepFailedAdvice;
}

} // namespace ftq
