#pragma once

#include "regex/program.h"

#include <memory>
#include <string_view>
#include <vector>

// A pattern read into a tree, before it becomes instructions.
namespace ftq::regex {

struct Node
{
    enum Kind { Char, Any, Set, Seq, Alt, Group, Look, BackRef, Assert, Repeat } kind;
    char16_t unit = 0;
    int index = 0;            // set, group (capturing) or back reference
    Op assertion = Op::Match; // for Assert
    bool negative = false;    // for Look
    int min = 0;
    int max = 0;
    bool greedy = true;
    int groupsBefore = 0; // for Repeat: groups numbered before its atom, and within it
    int groupsInside = 0;
    std::vector<std::unique_ptr<Node>> kids;

    explicit Node(Kind k) : kind(k) {}
};
using NodePtr = std::unique_ptr<Node>;

// Reads `pattern` (the ECMAScript language outside Unicode mode, with the web browsers'
// extensions); its classes go into `program.sets` and its group count into
// `program.groupCount`. Null where ECMAScript would throw a SyntaxError, and for lookbehind and
// named groups.
NodePtr parsePattern(std::u16string_view pattern, bool ignoreCase, Program &program);

} // namespace ftq::regex
