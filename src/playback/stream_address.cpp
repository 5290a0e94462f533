/*
 * Delegates to IsStreamUrl so the player accepts what the lists accept.
 */
#include "stream_address.h"

#include "stream_url.h"

namespace korvale {

bool IsStreamAddress(std::string_view url) {
    return IsStreamUrl(url);
}

}  // namespace korvale
