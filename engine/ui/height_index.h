#pragma once
// Cumulative sizes of a long run of items (a binary indexed tree): the offset of any item,
// the item at any offset and a change of one size, each in O(log n), so a list of tens of
// thousands of items of varying height never walks all of them per frame.
#include <cstddef>
#include <vector>

namespace engine {

class HeightIndex {
 public:
  // `count` items of `size` each.
  void Reset(size_t count, double size);
  // Appends or drops items at the end, new ones of `size`.
  void Resize(size_t count, double size);
  size_t count() const { return _sizes.size(); }
  double SizeAt(size_t i) const { return _sizes[i]; }
  void Set(size_t i, double size);
  // Sum of the sizes of items [0, i).
  double Prefix(size_t i) const;
  double Total() const { return Prefix(_sizes.size()); }
  // The item whose span [Prefix(i), Prefix(i+1)) contains `offset` (clamped to the items).
  size_t IndexAt(double offset) const;

 private:
  void Rebuild();
  std::vector<double> _sizes;
  std::vector<double> _tree;  // 1-based
};

}  // namespace engine
