// The polygon side of the exclusions a text content keeps: an exclusion edge as a polygon with
// whole-number corners, the free region left in a rectangle beside them, that region cut into
// a chain of trapezoid bands, and the rectangle in it for a box with insets and an aspect.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "qz/graphics/Geometry.h"

namespace qz {

using ExclusionPoint = boost::geometry::model::d2::point_xy<float>;
// Rings run clockwise on the page (y downwards), which the polygon library, counting y
// upwards, sees as counter-clockwise.
using ExclusionPolygon = boost::geometry::model::polygon<ExclusionPoint, false>;
using ExclusionRegion = boost::geometry::model::multi_polygon<ExclusionPolygon>;

// The edge as one closed ring of five points, its corners rounded outwards to whole numbers.
ExclusionPolygon toPolygon(const ShapeEdge& edge);

// The free region of the target rectangle once every exclusion is taken out of it, cut into
// trapezoid bands from its top down: each band is the largest piece (by area) between two
// successive vertex heights whose top is at least leastTopWidth wide, inside the bottom opening
// of the band before it.
std::vector<ShapeEdge> freeBands(const Rectangle& target, std::span<const ShapeEdge> exclusions,
                                 float leastTopWidth);

// The rectangle beside the exclusions for a box with the insets (width, height) and the content
// aspect (width, height; zero without one), in the target; all zero when nothing fits.
Rectangle findFreeRectangle(const Rectangle& target, std::span<const ShapeEdge> exclusions,
                            float leastTopWidth, std::pair<float, float> aspect,
                            std::pair<float, float> insets);

}  // namespace qz
