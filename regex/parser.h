#pragma once

#include "regex/limits.h"
#include "regex/program.h"

#include <deque>
#include <string_view>
#include <vector>

// A pattern read into a tree, before it becomes instructions.
namespace ftq::regex {

struct Node
{
    enum Kind : uint8_t { Char, Any, Set, Seq, Alt, Group, Look, BackRef, Assert, Repeat } kind;
    Op assertion = Op::Match; // for Assert
    bool negative = false;    // for Look
    bool greedy = true;
    char16_t unit = 0;
    int index = 0; // set, group (capturing) or back reference
    int min = 0;
    int max = 0;
    int groupsBefore = 0; // for Repeat: groups numbered before its atom, and within it
    int groupsInside = 0;
    std::vector<const Node *> kids;

    explicit Node(Kind k) : kind(k) {}
};

// The nodes of one pattern, held side by side: no node owns another, so however deep the
// nesting, nothing walks it on the native stack, not even their release.
struct Tree
{
    std::deque<Node> nodes;
    const Node *root = nullptr;
    size_t bytes = 0; // taken from the run's budget
};

// Reads `pattern` (the ECMAScript language outside Unicode mode, with the web browsers'
// extensions) into `tree`; its classes go into `program.sets` and its group count into
// `program.groupCount`. `rejected` where ECMAScript would throw a SyntaxError, and for
// lookbehind and named groups.
Failure parsePattern(std::u16string_view pattern, bool ignoreCase, Program &program, Tree &tree,
                     Work &work, Budget &budget);

} // namespace ftq::regex
