/*
 * Builds the form body a binding posts, and sorts a decoded reply into one of three outcomes,
 * testing for the success text first.
 */
#include "flows/binding.h"

#include "text/search.h"
#include "text/text_end.h"

namespace ftq {
namespace {

constexpr char alreadyBoundMarker[] = "\xD2\xD1\xBE\xAD\xB1\xBB\xB0\xF3\xB6\xA8"; // 已经被绑定

} // namespace

std::string bindingBody(std::string_view serial, std::string_view key)
{
    return "Number=" + std::string(upToZero(serial)) + "&Key=" + std::string(upToZero(key));
}

BindingOutcome bindingOutcome(std::string_view decodedReply)
{
    // Checked before the marker, so a reply holding both counts as bound.
    if (findText(decodedReply, "True", 1, false) != -1)
        return BindingOutcome::bound;
    if (findText(decodedReply, alreadyBoundMarker, 1, false) != -1)
        return BindingOutcome::alreadyBound;
    return BindingOutcome::other;
}

} // namespace ftq
