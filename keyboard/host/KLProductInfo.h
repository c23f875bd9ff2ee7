#pragma once
// Product facts the pages show that are ours to choose, kept in one place.

namespace pavona::product {

/// The maker's web site, shown as plain text on the about page.
inline constexpr const char* kWebSite = "www.pavona.example";
/// Path of the feedback form below the server base address.
inline constexpr const char* kFeedbackPath = "/v1/feedback/input.do";

}  // namespace pavona::product
