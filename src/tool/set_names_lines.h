#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/patch.h"

namespace bw {

// The lines Print Set Names prints for the set `stream` loaded from `fileName`, names decoded as
// the window stores them: the heading, an empty line and the 32 two-column lines.
std::vector<std::string> SetNamesPrintout(const SetStream& stream, std::string_view fileName);

}  // namespace bw
