"""Outline caches (".wshp") and triangulated county outlines (".wcounty") from the TopoJSON of
the us-atlas (counties, states) and world-atlas (countries) packages."""
import ctypes
import ctypes.util
import json
import os
import struct

import numpy as np

from sources import InputError


class Topology:
    """A decoded TopoJSON topology: arcs as arrays of (longitude, latitude)."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            self.data = json.load(f)
        transform = self.data.get("transform")
        self.arcs = []
        for arc in self.data["arcs"]:
            points = np.asarray(arc, dtype=np.float64)
            if transform:
                points = np.cumsum(points, axis=0) * transform["scale"] + transform["translate"]
            self.arcs.append(points)

    def geometries(self, name):
        if name not in self.data["objects"]:
            raise InputError(f"TopoJSON object {name} is missing")
        return self.data["objects"][name]["geometries"]

    def ring(self, arc_indexes):
        parts = []
        for k, index in enumerate(arc_indexes):
            arc = self.arcs[index] if index >= 0 else self.arcs[~index][::-1]
            parts.append(arc if k == 0 else arc[1:])
        return np.concatenate(parts)

    def polygons(self, geometry):
        """Each polygon of a geometry as a list of rings, the outer ring first."""
        if geometry["type"] == "Polygon":
            return [[self.ring(r) for r in geometry["arcs"]]]
        if geometry["type"] == "MultiPolygon":
            return [[self.ring(r) for r in polygon] for polygon in geometry["arcs"]]
        return []

    def outer_rings(self, geometry):
        return [polygon[0] for polygon in self.polygons(geometry)]


def has_area(ring):
    """False for the rings that quantisation collapsed to a line or a point."""
    x, y = ring[:, 0], ring[:, 1]
    return abs(np.dot(x[:-1], y[1:]) - np.dot(x[1:], y[:-1])) > 1e-9


def thin(ring, tolerance):
    """Drops points closer than tolerance degrees to the last kept point; keeps both ends."""
    if tolerance <= 0 or len(ring) < 4:
        return ring
    kept = [ring[0]]
    for point in ring[1:-1]:
        if abs(point[0] - kept[-1][0]) + abs(point[1] - kept[-1][1]) >= tolerance:
            kept.append(point)
    kept.append(ring[-1])
    return np.asarray(kept) if len(kept) >= 4 else ring


def write_wshp(path, rings):
    """Shape count, then per shape its index, its point count and longitude/latitude lines."""
    lines = [str(len(rings))]
    for index, ring in enumerate(rings):
        lines.append(str(index))
        lines.append(str(len(ring)))
        for lon, lat in ring:
            lines.append(f"{lon:.5f}")
            lines.append(f"{lat:.5f}")
    with open(path, "w", encoding="ascii", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def county_rings(topology):
    """(FIPS code, outer ring) of every county polygon, counties in code order."""
    result = []
    counties = sorted(topology.geometries("counties"), key=lambda g: g["id"])
    for geometry in counties:
        code = int(geometry["id"])
        result += [(code, ring) for ring in topology.outer_rings(geometry) if has_area(ring)]
    if not result:
        raise InputError("the county topology holds no counties")
    return result


# --- triangulation with the GLU tessellator --------------------------------------------------

GLU_TESS_BEGIN_DATA = 100106
GLU_TESS_VERTEX_DATA = 100107
GLU_TESS_END_DATA = 100108
GLU_TESS_ERROR_DATA = 100109
GLU_TESS_COMBINE_DATA = 100111
GLU_TESS_WINDING_RULE = 100140
GLU_TESS_WINDING_ODD = 100130


class Tessellator:
    """Triangulates polygons with holes; parts are (primitive type, vertices), the GL
    primitive numbers 4 list, 5 strip and 6 fan matching the county file's numbering."""

    BEGIN = ctypes.CFUNCTYPE(None, ctypes.c_uint, ctypes.c_void_p)
    VERTEX = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p)
    END = ctypes.CFUNCTYPE(None, ctypes.c_void_p)
    ERROR = ctypes.CFUNCTYPE(None, ctypes.c_uint, ctypes.c_void_p)
    COMBINE = ctypes.CFUNCTYPE(None, ctypes.POINTER(ctypes.c_double * 3),
                               ctypes.POINTER(ctypes.c_void_p * 4),
                               ctypes.POINTER(ctypes.c_float * 4),
                               ctypes.POINTER(ctypes.c_void_p), ctypes.c_void_p)

    def __init__(self):
        name = ctypes.util.find_library("GLU")
        if not name:
            raise InputError("libGLU is missing (libglu1-mesa-dev)")
        self.glu = ctypes.CDLL(name)
        self.glu.gluNewTess.restype = ctypes.c_void_p
        self.glu.gluDeleteTess.argtypes = [ctypes.c_void_p]
        self.glu.gluTessCallback.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
        self.glu.gluTessProperty.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_double]
        self.glu.gluTessNormal.argtypes = [ctypes.c_void_p] + [ctypes.c_double] * 3
        self.glu.gluTessBeginPolygon.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.glu.gluTessVertex.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double),
                                           ctypes.c_void_p]
        for fn in ("gluTessBeginContour", "gluTessEndContour", "gluTessEndPolygon"):
            getattr(self.glu, fn).argtypes = [ctypes.c_void_p]
        self.tess = self.glu.gluNewTess()
        if not self.tess:
            raise InputError("gluNewTess failed")
        self.callbacks = [
            (GLU_TESS_BEGIN_DATA, self.BEGIN(self._begin)),
            (GLU_TESS_VERTEX_DATA, self.VERTEX(self._vertex)),
            (GLU_TESS_END_DATA, self.END(lambda data: None)),
            (GLU_TESS_ERROR_DATA, self.ERROR(self._error)),
            (GLU_TESS_COMBINE_DATA, self.COMBINE(self._combine)),
        ]
        for which, callback in self.callbacks:
            self.glu.gluTessCallback(self.tess, which, ctypes.cast(callback, ctypes.c_void_p))
        self.glu.gluTessProperty(self.tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD)
        self.glu.gluTessNormal(self.tess, 0.0, 0.0, 1.0)

    def __del__(self):
        if getattr(self, "tess", None):
            self.glu.gluDeleteTess(self.tess)

    def _begin(self, kind, data):
        self.parts.append((kind, []))

    def _vertex(self, vertex, data):
        self.parts[-1][1].append(self.points[vertex - 1])

    def _error(self, code, data):
        self.failed = code

    def _combine(self, coords, vertex_data, weights, out, data):
        self.points.append((coords.contents[0], coords.contents[1]))
        self.keep.append(ctypes.c_void_p(len(self.points)))
        out[0] = self.keep[-1].value

    def triangulate(self, rings):
        self.parts, self.points, self.keep, self.failed = [], [], [], 0
        arrays = []
        self.glu.gluTessBeginPolygon(self.tess, None)
        for ring in rings:
            self.glu.gluTessBeginContour(self.tess)
            for lon, lat in ring[:-1]:
                self.points.append((float(lon), float(lat)))
                coords = (ctypes.c_double * 3)(lon, lat, 0.0)
                arrays.append(coords)
                self.glu.gluTessVertex(self.tess, coords, len(self.points))
            self.glu.gluTessEndContour(self.tess)
        self.glu.gluTessEndPolygon(self.tess)
        if self.failed:
            raise InputError(f"the tessellator failed with error {self.failed}")
        return self.parts


def write_wcounty(path, parts):
    """16-byte records (longitude, latitude); a record (0, type) ends each part."""
    with open(path, "wb") as f:
        for kind, vertices in parts:
            for lon, lat in vertices:
                f.write(struct.pack("<dd", lon, lat))
            f.write(struct.pack("<dd", 0.0, float(kind)))


def build(inputs, out_dir):
    """Writes the five outline caches and the county files; returns the county code of each
    shape of "dcounties.wshp"."""
    cache_dir = os.path.join(out_dir, "data", "map_cache")
    county_dir = os.path.join(cache_dir, "counties")
    os.makedirs(county_dir, exist_ok=True)

    us_counties = Topology(inputs.path("npm:us-atlas/counties-10m.json"))
    detailed = county_rings(us_counties)
    write_wshp(os.path.join(cache_dir, "dcounties.wshp"), [ring for _, ring in detailed])
    write_wshp(os.path.join(cache_dir, "counties.wshp"), [thin(ring, 0.05) for _, ring in detailed])

    states = [ring for geometry in us_counties.geometries("states")
              for ring in us_counties.outer_rings(geometry) if has_area(ring)]
    write_wshp(os.path.join(cache_dir, "fdstates.wshp"), states)

    world = Topology(inputs.path("npm:world-atlas/countries-50m.json"))
    countries = [ring for geometry in world.geometries("countries")
                 for ring in world.outer_rings(geometry) if has_area(ring)]
    write_wshp(os.path.join(cache_dir, "world.wshp"), countries)

    # No public road network is available offline here: an empty but valid cache.
    write_wshp(os.path.join(cache_dir, "roads.wshp"), [])

    tessellator = Tessellator()
    for geometry in us_counties.geometries("counties"):
        parts = []
        for polygon in us_counties.polygons(geometry):
            parts += tessellator.triangulate(polygon)
        if not parts:
            continue  # a county too small for the source's resolution has no outline
        write_wcounty(os.path.join(county_dir, f"{int(geometry['id']):05d}.wcounty"), parts)

    return [code for code, _ in detailed]
