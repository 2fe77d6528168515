#pragma once
// The pages' places in the visual and task notebooks, as the current-page
// settings hold them.

namespace notebook_pages {
inline constexpr long volume_page = 3, thickness_page = 4; // visual notebook
inline constexpr long spine_task_page = 6;                 // task notebook
} // namespace notebook_pages
