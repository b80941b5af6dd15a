/*
 * Turns the update page into decisions without touching any window. Fields are cut out of the page
 * between markers, and a plan lists the lines to log and the notices to show, and says how the
 * check ends. The update window's worker logs firstLogLine, then uses either
 * planWithoutConnection, or connectedLogLines followed by readUpdatePage and planUpdate.
 */
#include "flows/update_check.h"

#include "flows/update_texts.h"
#include "text/markers.h"
#include "text/shown_part.h"

#include <algorithm>
#include <cctype>

namespace ftq {

namespace msg = updateText;

namespace {

// What the log and the notices show of the page's texts: a version is a short label, the update
// text a few paragraphs, which a notice shows whole together with its question. A page with
// fields of megabytes cannot stall the windows.
constexpr ShownSize versionShows{64, 1, 64};
constexpr ShownSize updateTextShows{1000, 14, 400};

} // namespace

UpdatePage readUpdatePage(std::string_view page)
{
    using namespace updateText::marker;
    UpdatePage fields;
    fields.pageVersion = textBetween(page, pageVersionLeft, versionRight);
    fields.latestVersion = textBetween(page, latestVersionLeft, versionRight);
    fields.updateText = textBetween(page, updateTextLeft, updateTextRight);
    fields.forceFlag = textBetween(page, forceFlagLeft, forceFlagRight);
    fields.downloadAddress = textBetween(page, downloadLeft, downloadRight);
    fields.resultPattern = textBetween(page, patternLeft, patternRight);
    return fields;
}

std::string_view firstLogLine()
{
    return msg::checkingConnection;
}

UpdatePlan planWithoutConnection()
{
    return {UpdateEnd::Fail, {msg::connectionFailed}, {msg::noConnectionNotice}, {}, {}};
}

std::vector<std::string> connectedLogLines()
{
    return {msg::connectionPassed, msg::versionPassed, msg::checkingUpdate};
}

UpdatePlan planUpdate(const UpdatePage &page, std::string_view currentVersion,
                      std::string_view supportContact)
{
    UpdatePlan plan;
    // An empty latest version means no usable page was read, for example when the request brought
    // nothing back. The plan keeps the struct's default end, Fail.
    if (page.latestVersion.empty()) {
        plan.logLines = {msg::serverFailed};
        plan.notices = {msg::serverFailedNotice};
        return plan;
    }
    // Matching versions reveal the main window only when the page carried a result pattern.
    // Without one the end stays Fail, so the program ends after the notice that names the support
    // contact.
    if (page.pageVersion == currentVersion) {
        plan.logLines = {msg::upToDate};
        if (page.resultPattern.empty())
            plan.notices = {std::string(msg::noPatternNotice) + std::string(supportContact)};
        else
            plan.end = UpdateEnd::Reveal;
        return plan;
    }

    const std::string latestVersion = shownPart(page.latestVersion, versionShows);
    const std::string updateText = shownPart(page.updateText, updateTextShows);
    plan.logLines = {msg::newVersionFound + latestVersion, msg::updateContentHead,
                     msg::updateTextIndent + updateText};
    plan.downloadAddress = page.downloadAddress;
    const std::string lead = msg::newVersionLead + latestVersion;
    // Only exactly "2" forces the update; "1", an empty flag or any other text leads to the offer.
    if (page.forceFlag == "2") {
        plan.end = UpdateEnd::Force;
        plan.notices = {lead + msg::forceTail + updateText, msg::forcedOpenNotice};
    } else {
        plan.end = UpdateEnd::Offer;
        plan.question = lead + msg::offerTail + updateText;
        plan.notices = {msg::offerAcceptedNotice};
    }
    return plan;
}

bool isOpenableDownload(std::string_view address)
{
    auto startsWithNoCase = [address](std::string_view scheme) {
        return address.size() > scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), address.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}

std::string unopenableDownloadNotice(std::string_view supportContact)
{
    return msg::badAddressNotice + std::string(supportContact);
}

} // namespace ftq
