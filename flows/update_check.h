#pragma once

#include <string>
#include <string_view>
#include <vector>

// The update check's decisions, free of windows: the fields of the update page, and what the
// check logs, shows and does once the connection test and the page are known.
namespace ftq {

// The six marked fields of the update page, empty where their markers are missing.
struct UpdatePage
{
    std::string pageVersion;     // the version the page declares current
    std::string latestVersion;   // empty: no usable page was read
    std::string updateText;      // shown in the log and the notices
    std::string forceFlag;       // "1" offered, "2" forced
    std::string downloadAddress; // opened in the browser for the update
    std::string resultPattern;   // the look-up report's regular expression
};

// Cuts the fields out of the page text, as received (code page 936), in the order above.
UpdatePage readUpdatePage(std::string_view page);

enum class UpdateEnd {
    Fail,   // notices, then the program ends
    Reveal, // the main window is shown, activated and kept on top; the update window closes
    Offer,  // a Yes/No question: Yes sends the user to the download, No shows the main window
    Force,  // notices, the user is sent to the download, the program ends
};

// What the check does, in order: append the log lines, show the notices, then end as `end` says.
// For Offer the notices are those that follow a Yes.
struct UpdatePlan
{
    UpdateEnd end = UpdateEnd::Fail;
    std::vector<std::string> logLines; // each begins with the "\r\n\r\n" that joins it on
    std::vector<std::string> notices;  // information notices, in order
    std::string question;              // Offer: the Yes/No question
    std::string downloadAddress;       // Offer and Force: opened only when openable
};

// The first line of the log, written before the connection test starts.
std::string_view firstLogLine();

// The plan when the connection test failed.
UpdatePlan planWithoutConnection();

// The lines logged when the connection test passed, before the page is fetched.
std::vector<std::string> connectedLogLines();

// The plan once the page was read. `supportContact` ends the notice of a page without pattern.
// The log and the notices carry the latest version and the update text as far as a window shows
// them.
// A force flag other than "1" and "2" after a version mismatch is taken as "1": the update is
// offered rather than leaving the program with no window to show.
UpdatePlan planUpdate(const UpdatePage &page, std::string_view currentVersion,
                      std::string_view supportContact);

// Whether a download address may go to the browser: only web addresses (http:// or https://, any
// letter case). Anything else could make the system start a local program.
bool isOpenableDownload(std::string_view address);

// The notice shown in place of opening a download address that is not a web address.
std::string unopenableDownloadNotice(std::string_view supportContact);

} // namespace ftq
