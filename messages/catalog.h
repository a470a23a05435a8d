#pragma once

// The Japanese catalog, compiled in from po/ja.po at build time: the
// programs carry their translations and read no file at run time.

#include <cstddef>
#include <span>
#include <string_view>

namespace messages {

struct Translation {
    std::string_view english;
    std::string_view translated;
};

std::span<const Translation> JapaneseCatalog();

// The translation of `english`, or `english` itself when the catalog has none.
std::string_view Translated(std::span<const Translation> catalog, std::string_view english);

}  // namespace messages
