#pragma once
// The per-vertex measures a surface carries, in one list for whatever
// releases, replaces or fingerprints them all.

#include "surface/surface_interp.h"

#include <array>
#include <memory>

inline constexpr std::array<std::unique_ptr<double[]> surface_interp::*, 16> measure_arrays = {
    &surface_interp::vertex_thickness,
    &surface_interp::vertex_thickness_error,
    &surface_interp::vertex_density,
    &surface_interp::vertex_offset,
    &surface_interp::vertex_extra,
    &surface_interp::vertex_blur,
    &surface_interp::vertex_blur_error,
    &surface_interp::vertex_endocortical,
    &surface_interp::vertex_endocortical_error,
    &surface_interp::vertex_outer_gap,
    &surface_interp::vertex_outer_gap_error,
    &surface_interp::vertex_inner_gap,
    &surface_interp::vertex_inner_gap_error,
    &surface_interp::vertex_inner_density,
    &surface_interp::vertex_outer_density,
    &surface_interp::vertex_inner_density_error};
