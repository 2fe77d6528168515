#pragma once
// Whether a list differs from its snapshot in one item alone. Undo records name
// what a batch changed by an item's index and the list's count after the
// change; the extents of a batch that touched several items can merge into
// numbers that name one (two erasures at index 0), so the lists themselves
// decide whether the record of one item gives the old list back.

// True when `now`, of n items, is `before` with item i changed in place (the
// same count), removed (one fewer) or added (one more), and nothing else.
template <class List, class Same>
bool only_item_differs(const List &now, const List &before, long i, long n, Same same) {
  const long was = static_cast<long>(before.size()), is = static_cast<long>(now.size());
  if (i < 0 || n != is || is - was > 1 || was - is > 1 || i >= (is > was ? is : was)) return false;
  for (long k = 0; k < is; ++k) {
    if (k == i && is >= was) continue; // the item changed or added
    if (!same(now[k], before[k < i ? k : k - (is - was)])) return false;
  }
  return true;
}
