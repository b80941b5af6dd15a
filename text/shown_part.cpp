#include "text/shown_part.h"

namespace ftq {

std::string cutText(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return std::string(text);
    if (limit < cutMark.size())
        return {};
    const std::size_t room = limit - cutMark.size();
    std::size_t end = 0;
    std::size_t last = 0; // where the last character kept begins
    for (;;) {
        const std::size_t next = end + (static_cast<unsigned char>(text[end]) >= 0x80 ? 2 : 1);
        if (next > room)
            break;
        last = end;
        end = next;
    }
    // `end` is within `room`, so short of the text's end.
    if (end > 0 && end - last == 1 && text[last] == '\r' && text[end] == '\n')
        end = last;
    std::string cut(text.substr(0, end));
    cut += cutMark;
    return cut;
}

std::string shownPart(std::string_view text, const ShownSize &size)
{
    std::string shown;
    std::size_t lines = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        if (lines == size.lines) {
            shown += cutMark;
            break;
        }
        const std::size_t newline = text.find('\n', position);
        const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
        std::size_t contentEnd = newline == std::string_view::npos ? text.size() : newline;
        if (contentEnd > position && text[contentEnd - 1] == '\r')
            --contentEnd;
        shown += cutText(text.substr(position, contentEnd - position), size.lineBytes);
        shown += text.substr(contentEnd, next - contentEnd);
        position = next;
        ++lines;
        // The whole is cut within what it already holds: the lines after need not be read.
        if (shown.size() > size.bytes)
            break;
    }
    return cutText(shown, size.bytes);
}

} // namespace ftq
