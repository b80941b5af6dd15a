#pragma once

#include <cstddef>

// The most each of the remote side's replies may bring, in bytes. A longer reply, announced or
// received, ends as a failed exchange of its flow, which then says what it says when the service
// cannot be reached. Each is many times what a real reply holds.
namespace ftq::replyLimits {

inline constexpr std::size_t connectionTest = 1024 * 1024; // a home page, read and dropped
inline constexpr std::size_t updatePage = 1024 * 1024;     // a blog page around six short fields
inline constexpr std::size_t lookup = 4 * 1024 * 1024;     // a record is a few hundred bytes
inline constexpr std::size_t binding = 64 * 1024;          // a word or a sentence

} // namespace ftq::replyLimits
