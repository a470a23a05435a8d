/*
 * Finds a message's translation by a linear search for its English text; the first entry that
 * matches wins, and a text without one comes back as it is.
 */
#include "messages/catalog.h"

#include <algorithm>

namespace messages {

std::string_view Translated(std::span<const Translation> catalog, std::string_view english) {
    const auto found = std::find_if(catalog.begin(), catalog.end(),
                                    [english](const Translation& entry) { return entry.english == english; });
    return found == catalog.end() ? english : found->translated;
}

}  // namespace messages
