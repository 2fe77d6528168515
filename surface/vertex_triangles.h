#pragma once
// The triangles round each vertex of a mesh. An operation that walks the mesh
// builds them afresh and drops them when it returns; a surface keeps no
// adjacency. Each vertex's triangles are listed in ascending order, a
// triangle naming a vertex twice once for each time.

#include "surface/surf_mesh.h"

#include <cstdint>
#include <span>
#include <vector>

class vertex_triangles {
public:
  explicit vertex_triangles(const surf_t &s);
  std::span<const int64_t> of(int64_t vertex) const {
    return {list_.data() + start_[vertex], static_cast<size_t>(start_[vertex + 1] - start_[vertex])};
  }

private:
  std::vector<int64_t> start_; // np + 1 offsets into list_
  std::vector<int64_t> list_;
};
