// Texts between the libraries and Windows: the libraries' 8-bit strings are
// in the system code page; Windows takes paths and names as UTF-16.
#pragma once

#include <string>

namespace platform {
namespace detail {

// 8-bit text (system code page) to UTF-16 and back.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// A path as Windows takes it: UTF-16, '/' read as '\'. A path too long for
// the classic limit is made absolute and given the "\\?\" prefix, so files
// deeper than 260 characters can be reached.
std::wstring WidePath(const std::string& path);
inline std::wstring WidePath(const char* path) { return WidePath(std::string(path ? path : "")); }

} // namespace detail
} // namespace platform
