/*
 * Keeps the item sizes next to a Fenwick tree of partial sums: Reset and Resize rebuild the tree
 * in one linear pass, Set adds a difference to the affected nodes, and Prefix and IndexAt read the
 * tree.
 */
#include "engine/ui/height_index.h"

namespace engine {

void HeightIndex::Reset(size_t count, double size) {
  _sizes.assign(count, size);
  Rebuild();
}

void HeightIndex::Resize(size_t count, double size) {
  if (count == _sizes.size()) return;
  _sizes.resize(count, size);
  Rebuild();
}

void HeightIndex::Rebuild() {
  size_t n = _sizes.size();
  _tree.assign(n + 1, 0.0);
  for (size_t i = 1; i <= n; ++i) {
    _tree[i] += _sizes[i - 1];
    // i & (~i + 1) is the lowest set bit: for i = 6 it is 2, so node 6 passes its finished sum to
    // node 8.
    size_t parent = i + (i & (~i + 1));
    if (parent <= n) _tree[parent] += _tree[i];
  }
}

void HeightIndex::Set(size_t i, double size) {
  if (i >= _sizes.size()) return;
  double delta = size - _sizes[i];
  if (delta == 0) return;
  _sizes[i] = size;
  for (size_t k = i + 1; k < _tree.size(); k += k & (~k + 1)) _tree[k] += delta;
}

double HeightIndex::Prefix(size_t i) const {
  if (i > _sizes.size()) i = _sizes.size();
  double sum = 0;
  for (size_t k = i; k > 0; k -= k & (~k + 1)) sum += _tree[k];
  return sum;
}

size_t HeightIndex::IndexAt(double offset) const {
  size_t n = _sizes.size();
  if (n == 0 || offset <= 0) return 0;
  // Binary lifting: the largest position whose prefix stays <= offset.
  size_t pos = 0;
  size_t step = 1;
  while (step * 2 <= n) step *= 2;
  double remaining = offset;
  for (; step > 0; step /= 2) {
    size_t next = pos + step;
    if (next <= n && _tree[next] <= remaining) {
      pos = next;
      remaining -= _tree[next];
    }
  }
  // An offset at or past the total leaves pos at n, which is clamped to the last item.
  return pos < n ? pos : n - 1;
}

}  // namespace engine
